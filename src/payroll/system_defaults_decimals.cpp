// System Defaults: the decimals string, the Decimals choice that changes
// it, and the decimals it gives the fields of the screens and reports.
#include <cstring>

#include "forms/field_entry.h"
#include "forms/prompts.h"
#include "payroll/system_defaults_internal.h"

void load_decimals(bool clear, bool all_classes) {
  uint8_t* decimals = system_defaults_state().decimals;
  if (clear) std::memset(decimals, 0, kDecimalsClasses);
  read_payroll_decimals(program_file(kEmployeeFile), decimals, all_classes);
}

int16_t apply_decimals(const uint8_t* decimals) {
  ScreenEntry* entry = screen_table();
  if (entry == nullptr) return 0;
  for (; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->kind() != kEntryField) continue;
    class_decimals(entry->bytes[screen_entry::kDecimalsClass], decimals,
                   &entry->bytes[screen_entry::kDecimals]);
  }
  return 0;
}

void enter_decimals() {
  SystemDefaultsState& s = system_defaults_state();
  read_defaults();
  show_fields(defaults_screen::kDecimals, 0);
  if (!enter_defaults_screen(defaults_screen::kDecimals)) {
    blank_fields(defaults_screen::kDecimals, 0);
    return;
  }
  if (confirm_sure() == 1) {
    write_defaults();
    load_decimals(true, true);
    // The report formats carry the same decimals as the screens.
    apply_report_decimals(reinterpret_cast<const char*>(s.decimals));
    apply_decimals(s.decimals);
  } else {
    // Nothing is written and nothing applied; the string takes the values
    // of the record buffer over what it held.
    load_decimals(false, true);
  }
  blank_fields(defaults_screen::kDecimals, 0);
}
