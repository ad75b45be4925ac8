// The keyboard watch of a print: keys typed while the lines go out are
// looked at without waiting; S pauses the print (Continue, Abort print,
// Module menu), '!' twice stops the watching for the rest of the report.
#include <cstring>
#include <span>

#include "datafiles/work_files.h"
#include "forms/navigation_prompt.h"
#include "reports/output_destination.h"
#include "reports/report_lines_internal.h"
#include "system/format.h"
#include "system/process_context.h"
#include "system/program_navigator.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kCtrlZ = 26;
constexpr const char* kUtilityModule = "UTIL";

}  // namespace

void discard_typed_keys() {
  while (get_key(-1) != 0) get_key(0);
}

void wait_for_report_key() {
  if (get_key(0) == kCtrlZ) navigation_prompt(0);
  discard_typed_keys();
}

namespace {

// Abort or module menu from the pause: the report ends, the program's
// files are closed and another program runs.
void abandon_report(bool module_menu) {
  finish_report();
  release_output();
  report_state().across_counter = 0;
  for (int16_t handle = 0; handle < kHandleCount; ++handle) sys_close(handle);
  const ProgramIdentity& identity = program_identity();
  if (std::strcmp(identity.module_code, kUtilityModule) != 0) delete_work_file();
  char name[16];
  if (module_menu) {
    format_to_buffer(std::span<char>(name), "P00");
  } else {
    format_to_buffer(std::span<char>(name), "P%s%02d", identity.module_code, identity.program_number);
  }
  leave_for_program(name);
}

// S typed during a print: Continue, Abort print or Module menu.
void pause_report() {
  const char destination = output_destination();
  if (destination == kDestinationFile) {
    write_report_file();
    if (output_file_open()) sys_close(output_file_handle());
    set_output_file_handle(kOutputFileChosen);
  } else if (destination == kDestinationAux) {
    finish_report();
  }
  for (;;) {
    format_to_console("\rSelect- Continue,Abort Print,Module Menu:%c", station_byte(station::kFillChar));
    const int16_t key = get_key(1);
    switch (key) {
      case 'C':
      case 'c':
        format_to_console("\r%43r\r", ' ');
        if (destination == kDestinationFile || destination == kDestinationAux) begin_output();
        return;
      case 'A':
      case 'a':
      case 'M':
      case 'm':
        abandon_report(key == 'M' || key == 'm');
        return;
      default:
        format_to_console("\r%50s\rInvalid Entry - Try Again.\n", " ");
        break;
    }
  }
}

}  // namespace

void start_report_watch() {
  ReportState& report = report_state();
  report.watch_enabled = 1;
  report.bang_count = 0;
  report.keyboard_due = 1;
  // The report's sections are found afresh in the formats it prints with.
  forget_table_sections();
  // Lines of an output file closed without finish_report (the program
  // was left in the middle of a report) do not belong to the next file.
  if (!output_file_open()) report.file_block_used = 0;
}

void check_report_keyboard() {
  ReportState& report = report_state();
  while (report.watch_enabled && get_key(-1) != 0) {
    const int16_t key = get_key(0);
    if (key == '!') {
      if (++report.bang_count >= 2) report.watch_enabled = 0;
      continue;
    }
    report.bang_count = 0;
    report.watch_enabled = 1;
    if (key == 'S' || key == 's') pause_report();
  }
}
