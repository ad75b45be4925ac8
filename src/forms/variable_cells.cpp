// Where the value of a 'V' field lives: the first 'V' field of the screen
// (or report section) with the variable number, or, while a report format
// is read from its file, the report's variable bindings.
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "system/bytes.h"

namespace {

// The first entry of a report section, of any kind.
ScreenEntry* section_start(ScreenEntry* table, int16_t section) {
  if (table == nullptr || section < 0 || section >= kTerminatorScreen) return nullptr;
  for (ScreenEntry* entry = table; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->screen() == section) return entry;
  }
  return nullptr;
}

bool is_variable_field(const ScreenEntry& entry, uint16_t variable) {
  return entry.kind() == kEntryField && entry.bytes[screen_entry::kSource] == kSourceVariable &&
         get_be16(entry.bytes + screen_entry::kFieldNumber) == variable;
}

}  // namespace

bool report_read_from_file() { return format_state().report.file_handle != -1; }

uint8_t* find_report_binding(int16_t section, uint16_t variable, int16_t* message) {
  *message = kMessageNoSection;
  uint8_t* binding = report_bindings();
  if (binding == nullptr) return nullptr;
  for (; binding[report_binding::kMarker] == kSourceVariable; binding += kReportBindingSize) {
    if (binding[report_binding::kSection] != section) {
      // The section's entries are together: past them it has no more.
      if (*message == kMessageNoBinding) return nullptr;
      continue;
    }
    *message = kMessageNoBinding;
    if (get_be16(binding + report_binding::kVariable) == variable) return binding;
  }
  return nullptr;
}

ScreenEntry* find_variable_field(char source, int16_t screen, uint16_t variable, int16_t* message) {
  ScreenEntry* first = source == 'R' ? section_start(report_table(), screen)
                                     : find_screen_entry(screen, kEntryField);
  *message = kMessageNoField;
  if (first == nullptr) return nullptr;
  *message = kMessageNoVariable;
  for (ScreenEntry* entry = first; entry->screen() == first->screen(); ++entry) {
    // Only a field that was given a value slot can hold a value.
    if (is_variable_field(*entry, variable) && entry_slot(*entry) != 0) return entry;
  }
  return nullptr;
}

int16_t find_variable_storage(char source, int16_t screen, uint16_t variable, void** pointer,
                              int* capacity) {
  *pointer = nullptr;
  *capacity = 0;
  int16_t message = 0;
  uint32_t slot = 0;
  if (source == 'R' && report_read_from_file()) {
    const uint8_t* binding = find_report_binding(screen, variable, &message);
    if (binding == nullptr) {
      report_message(kSiteBindings, message, "");
      return 1;
    }
    slot = get_be32(binding + report_binding::kValue);
  } else {
    const ScreenEntry* entry = find_variable_field(source, screen, variable, &message);
    if (entry == nullptr) return report_message(kSiteVariable, message, "");
    slot = entry_slot(*entry);
  }
  void* storage = slot_value(slot);
  if (storage == nullptr) return report_message(kSiteVariable, kMessageNoVariable, "");
  *pointer = storage;
  *capacity = slot_capacity(slot);
  return 0;
}

int16_t find_variable_cell(char source, int16_t screen, uint16_t variable, void** pointer) {
  int capacity = 0;
  return find_variable_storage(source, screen, variable, pointer, &capacity);
}
