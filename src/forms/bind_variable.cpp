// Binding a program variable to a 'V' field of a screen or a report
// section: the field's value slot is pointed at the variable, so that the
// display and entry routines read and write the variable itself.
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "system/bytes.h"

int16_t bind_variable(char kind, int16_t form, uint16_t field_number, void* variable) {
  int16_t message = 0;
  if (kind == 'R' && report_read_from_file()) {
    const uint8_t* binding = find_report_binding(form, field_number, &message);
    if (binding == nullptr) {
      report_message(kSiteBindings, message, "");
      return 1;
    }
    set_slot_value(get_be32(binding + report_binding::kValue), variable);
    return 0;
  }
  ScreenEntry* entry = find_variable_field(kind == 'R' ? 'R' : 'S', form, field_number, &message);
  if (entry == nullptr) return report_message(kSiteVariable, message, "");
  set_entry_value(*entry, variable);
  return 0;
}
