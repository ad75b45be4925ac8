// Entry routines of the resident programs. A program whose dialog is not
// part of this build yet still identifies itself as the program table
// promises, says so on one line, waits for a key and hands the dispatcher
// an empty name, which leads to the product menu.
#include "payroll/program_entries.h"

#include <cstring>

#include "control/dispatcher.h"
#include "control/program_identity.h"
#include "payroll/employee_history.h"
#include "payroll/system_defaults.h"
#include "payroll/tax_returns.h"
#include "system/format.h"
#include "system/screen.h"

namespace {

struct ResidentProgram {
  uint8_t number;
  const char* version;
  const char* title;
};

int16_t announce_missing_program(const ResidentProgram& program) {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.module_code), "%s", "QXPR");
  format_to_buffer(std::span<char>(identity.version), "%s", program.version);
  identity.program_number = program.number;
  format_to_buffer(std::span<char>(identity.title), "%s", program.title);

  format_to_console("\n%s (%s%02d %s) is not in this build.  Touch any key to continue:",
                    identity.title, identity.module_code, identity.program_number,
                    identity.version);
  get_key(0);
  next_program_name()[0] = 0;
  return 0;
}

}  // namespace

int16_t employee_history_entry() { return run_employee_history(); }

int16_t tax_returns_entry() { return run_tax_returns(); }

int16_t w2_1099_entry() { return announce_missing_program({26, "02.03", "W-2's/1099's"}); }

int16_t system_defaults_entry() { return run_system_defaults(); }
