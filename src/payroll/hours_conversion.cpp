// The conversion of every stored hours amount when the hours format of the
// payroll defaults changes: decimal hours (7.50) become hours and minutes
// (7.30) or back. The program's files are closed meanwhile and each file
// of hours is opened alone, exclusively; screen 9 shows which one is being
// converted.
#include "datafiles/record_file.h"
#include "forms/header.h"
#include "payroll/system_defaults_internal.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/screen.h"

namespace {

void convert_record(const HoursFile& file, int16_t handle, uint8_t new_format) {
  for (int i = 0; i < file.count; ++i) {
    double amount = 0.0;
    if (fetch_value(2, file.fields[i], &amount, sizeof amount, handle) != 0) continue;
    const double converted = convert_hours_amount(amount, new_format);
    store_value(2, file.fields[i], &converted, sizeof converted, handle);
  }
}

void convert_file(const HoursFile& file, uint8_t new_format) {
  SystemDefaultsState& s = system_defaults_state();
  ProgramFiles files;
  const int16_t numbers[] = {file.file_number};
  list_files(&files, numbers, 0, kOpenExclusive);
  // A file that cannot be opened ends the program (the module menu).
  if (open_listed_files(&files) != 0) return;
  const int16_t handle = files.handles[0];
  s.file_shown = file.file_number;
  show_fields(defaults_screen::kConverting, 0);

  int32_t control = 0;
  if (record_io(1, &control, handle, kModeGet) == 0) {
    const int32_t highest = highest_record(handle);
    for (int32_t number = 1; number <= highest; ++number) {
      const int16_t in_use = record_in_use(number, handle);
      // Past the end of the file no record can hold data.
      if (in_use == status::kShortTransfer) break;
      if (in_use != record_status::kRecordInUse) continue;
      int32_t record = number;
      if (record_io(2, &record, handle, kModeGet) != 0) continue;
      convert_record(file, handle, new_format);
      record_io(2, &record, handle, kModePut);
    }
  }
  close_listed_files(&files);
}

}  // namespace

double convert_hours_amount(double amount, uint8_t new_format) {
  double whole = amount;
  round_value(&whole, 0, 'T');
  const double fraction = amount - whole;
  if (new_format != kDecimalHours) {
    // Hundredths of an hour become minutes.
    double result = whole + fraction * 60.0 / 100.0;
    round_value(&result, 2, 'N');
    return result;
  }
  return whole + fraction * 100.0 / 60.0;
}

void convert_hours() {
  SystemDefaultsState& s = system_defaults_state();
  bind_variable('S', defaults_screen::kConverting, kFirstVariable, &s.file_shown);
  paint_screen(defaults_screen::kConverting);
  move_cursor(0, 0);
  const uint8_t new_format = defaults_byte(defaults_field::kHoursFormat);

  close_program_files();
  for (const HoursFile& file : kHoursFiles) convert_file(file, new_format);
  draw_header(defaults_screen::kConverting);
  open_program_files();
}
