// How a payroll program brings up its station and company context. The
// program initialisation (station configuration, message cache, working
// date, company, authorization, company record) belongs to control, above
// the programs; control registers its routines here at start-up.
#pragma once

#include <cstdint>

struct ProgramStart {
  // Brings the program's context up; see init_program.
  int16_t (*init)() = nullptr;
  // 0 when program number of module and company may run, else the code.
  int16_t (*check_authorization)(const char* module_code, const char* company_code,
                                 int16_t number) = nullptr;
};

void set_program_start(const ProgramStart& start);

// The registered initialisation; 0 when none is registered.
int16_t start_program();

// The registered authorization check; 0 (may run) when none is registered.
int16_t check_program_authorization(const char* module_code, const char* company_code,
                                    int16_t number);
