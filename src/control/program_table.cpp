/*
 * Maps program names to the routines this executable can run. A name is first cut to its
 * six-character key by program_key, then find_program looks that key up in the table, and the sign
 * of the row number tells whether the program is held here or elsewhere.
 */
#include "control/program_table.h"

#include <cstring>

#include "payroll/employee_history.h"
#include "payroll/system_defaults.h"
#include "payroll/tax_returns.h"
#include "payroll/w2_1099.h"

// An entry routine is present exactly in the rows of group "09", the group in own_program_name, so
// a positive find_program result leads to a callable entry. Change both columns together.
const ProgramEntry ProgramTable[kProgramTableRows + 1] = {
    {"QXPR00", nullptr, "00"},
    {"QXPR01", nullptr, "00"},
    {"QXPR02", nullptr, "00"},
    {"QXPR03", nullptr, "00"},
    {"QXPR04", nullptr, "00"},
    {"QXPR05", nullptr, "00"},
    {"QXPR06", nullptr, "01"},
    {"QXPR07", nullptr, "01"},
    {"QXPR08", nullptr, "01"},
    {"QXPR09", nullptr, "01"},
    {"QXPR10", nullptr, "02"},
    {"QXPR11", nullptr, "02"},
    {"QXPR12", nullptr, "04"},
    {"QXPR13", nullptr, "03"},
    {"QXPR14", nullptr, "03"},
    {"QXPR15", nullptr, "05"},
    {"QXPR16", nullptr, "04"},
    {"QXPR17", nullptr, "06"},
    {"QXPR18", nullptr, "07"},
    {"QXPR19", nullptr, "08"},
    {"QXPR20", nullptr, "08"},
    {"QXPR21", nullptr, "08"},
    {"QXPR22", run_employee_history, "09"},
    {"QXPR23", nullptr, "07"},
    {"QXPR24", nullptr, "07"},
    {"QXPR25", run_tax_returns, "09"},
    {"QXPR26", run_w2_1099, "09"},
    {"QXPR27", nullptr, "11"},
    {"QXPR50", run_system_defaults, "09"},
    {"QXPR51", nullptr, "06"},
    {"QXPR52", nullptr, "10"},
    {"QXPR53", nullptr, "10"},
    {"QXPR54", nullptr, "10"},
    {"QXPR55", nullptr, "10"},
    {"QXPR56", nullptr, "11"},
    {"QXPR57", nullptr, "10"},
    {"QXPR58", nullptr, "11"},
    {nullptr, nullptr, nullptr},
};

int find_program(const char* key, const ProgramEntry* table) {
  for (int i = 0; table[i].name != nullptr; ++i) {
    if (std::strcmp(table[i].name, key) != 0) continue;
    const int row = i + 1;
    // The executable's group code is characters 5 and 6 of its own name.
    const bool own_group = table[i].group[0] == own_program_name[4] &&
                           table[i].group[1] == own_program_name[5];
    // "QXPR22" is at index 22 with group "09" and gives 23; "QXPR00" gives -1. Counting from 1
    // keeps 0 free for "not found".
    return own_group ? row : -row;
  }
  return 0;
}

bool program_key(const char* name, char* key) {
  const size_t length = std::strlen(name);
  if (length < 12) {
    key[0] = 0;
    return false;
  }
  // Counting from the end skips any directory: "X/QXPR2202.OVR" has 14 characters, so copying
  // starts at 2 and yields "QXPR22".
  std::memcpy(key, name + length - 12, 6);
  key[6] = 0;
  return true;
}
