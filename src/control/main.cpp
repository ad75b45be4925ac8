// The group executable: start-up and the dispatcher loop. The process ends
// only through fatal_exit.
#include <cstring>
#include <span>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "control/startup.h"
#include "control/usage.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

void set_next_program(const char* name) {
  format_to_buffer(std::span<char>(next_program_name(), kProgramNameSize), "%s", name);
}

}  // namespace

int main(int argc, char** argv) {
  answer_usage_request(argc, argv, UsageOf::GroupExecutable);
  set_next_program(own_program_name);
  if (argc > 1) set_next_program(argv[1]);

  clear_station_config();

  // This executable belongs to its module from the start, so a first
  // program that cannot be run falls back to the module menu before the
  // product menu.
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.module_code), "%.4s", own_program_name);

  connect_layers();
  setup_station();

  char* next = next_program_name();
  for (;;) {
    if (next[0] == 0) set_next_program(product_menu_name);
    int16_t status = 0;
    run_program(next, &status);
    if (status == 0) continue;

    format_to_console("\nError in loading overlay -%s, code: x'%04x' errno:%d:", next, status,
                      library_error_number());
    if (std::strcmp(next, product_menu_name) == 0) {
      format_to_console(" status -%d.\n", status);
      fatal_exit(0);
    }
    format_to_console("\nTouch any key to continue:");
    get_key(0);

    if (identity.module_code[0] == 0) {
      set_next_program(product_menu_name);
    } else {
      format_to_buffer(std::span<char>(next, kProgramNameSize), "%s00%02d.OVR",
                       identity.module_code, program_level());
      identity.module_code[0] = 0;
    }
  }
}
