// The program's one orderly exit, and the wiring of the layers.
#include "control/startup.h"

#include "control/navigation.h"
#include "control/program_init.h"
#include "datafiles/file_reporter.h"
#include "forms/messages.h"
#include "payroll/program_start.h"
#include "system/program_navigator.h"

void fatal_exit(int signal_number) { end_station(signal_number); }

// Runs before anything that may fail or report, since the lower layers reach these routines only
// through what is registered here.
void connect_layers() {
  set_fatal_handler(fatal_exit);
  set_program_navigator(goto_program);
  FileReporter reporter;
  reporter.report = report_message;
  reporter.pending = [] { return message_pending(); };
  reporter.notice = show_waiting_notice;
  set_file_reporter(reporter);
  // Gives the payroll programs their initialisation and authorization check without their having
  // to include the control layer.
  ProgramStart start;
  start.init = init_program;
  start.check_authorization = check_authorization;
  set_program_start(start);
}
