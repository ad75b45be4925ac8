// The identity of the program now running. Every entry routine fills the
// module code, version, title and program number first; program
// initialisation fills the company code.
#pragma once

#include <cstdint>

struct ProgramIdentity {
  char module_code[5] = "";   // "" means no module is current
  char company_code[3] = "00";
  char version[6] = "";
  uint8_t program_number = 0;
  char title[24] = "";
};

ProgramIdentity& program_identity();
