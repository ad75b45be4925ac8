// Where the value of a 'V' field lives: the first 'V' field of the screen
// (or report section) with the variable number, or, while a report format
// is read from its file, the report's variable bindings.
#include <cstring>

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

// A field that can answer for variable in section: a 'V' field of it with
// a value slot.
bool answers(const ScreenEntry& entry, int16_t section, uint16_t variable) {
  return entry.screen() == section && is_variable_field(entry, variable) && entry_slot(entry) != 0;
}

// A printed report section shows each of its 'V' fields on every line it
// prints, and the search for a field's value scans the section from its
// start: so the fields of the sections asked for last are noted, variable
// by variable. What was noted is used only while the table and its cell
// area are where they were, the section starts where it was with its first
// entry as it was (a table loaded anew is noted anew, as the report lines
// note their sections), and the field noted still answers for the
// variable; otherwise the section is noted again. A variable noted as not
// there is searched for.
constexpr int kNotedSections = 4;
constexpr uint16_t kNotedVariables = 128;

struct NotedSection {
  const ScreenEntry* first = nullptr;  // nullptr: nothing noted
  const ScreenEntry* table = nullptr;
  uint32_t cells = 0;                  // the report block's cell area
  ScreenEntry header{};                // the first entry as it was noted
  uint16_t field_of[kNotedVariables] = {};  // entry index + 1 from first, 0: none
};

NotedSection g_noted[kNotedSections];
int g_next_noted = 0;

bool still_noted(const NotedSection& noted, const ScreenEntry* table, const ScreenEntry* first) {
  return noted.first == first && noted.table == table &&
         noted.cells == format_state().report.cells &&
         std::memcmp(&noted.header, first, sizeof noted.header) == 0;
}

NotedSection& note_section(const ScreenEntry* table, const ScreenEntry* first) {
  NotedSection& noted = g_noted[g_next_noted];
  g_next_noted = (g_next_noted + 1) % kNotedSections;
  noted = NotedSection{};
  noted.first = first;
  noted.table = table;
  noted.cells = format_state().report.cells;
  noted.header = *first;
  for (uint16_t i = 0; first[i].screen() == first->screen() && i < UINT16_MAX - 1; ++i) {
    const ScreenEntry& entry = first[i];
    if (entry.kind() != kEntryField || entry.bytes[screen_entry::kSource] != kSourceVariable ||
        entry_slot(entry) == 0) {
      continue;
    }
    const uint16_t variable = get_be16(entry.bytes + screen_entry::kFieldNumber);
    if (variable < kNotedVariables && noted.field_of[variable] == 0) noted.field_of[variable] = i + 1;
  }
  return noted;
}

// The report field of variable as noted, or nullptr: search the section.
ScreenEntry* noted_field(ScreenEntry* table, ScreenEntry* first, uint16_t variable) {
  if (variable >= kNotedVariables) return nullptr;
  const int16_t section = first->screen();
  NotedSection* noted = nullptr;
  for (NotedSection& candidate : g_noted) {
    if (still_noted(candidate, table, first)) noted = &candidate;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (noted == nullptr) noted = &note_section(table, first);
    const uint16_t index = noted->field_of[variable];
    if (index == 0) return nullptr;
    ScreenEntry* entry = first + (index - 1);
    if (answers(*entry, section, variable)) return entry;
    noted = nullptr;
  }
  return nullptr;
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
  if (source == 'R') {
    ScreenEntry* noted = noted_field(report_table(), first, variable);
    if (noted != nullptr) return noted;
  }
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
