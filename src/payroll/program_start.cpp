/*
 * Forwards both calls through one shared pair of pointers, so registration must come before
 * begin_program, or start-up goes on with no context set up.
 */
#include "payroll/program_start.h"

namespace {
ProgramStart g_start;
}  // namespace

void set_program_start(const ProgramStart& start) { g_start = start; }

int16_t start_program() { return g_start.init != nullptr ? g_start.init() : 0; }

int16_t check_program_authorization(const char* module_code, const char* company_code,
                                    int16_t number) {
  if (g_start.check_authorization == nullptr) return 0;
  return g_start.check_authorization(module_code, company_code, number);
}
