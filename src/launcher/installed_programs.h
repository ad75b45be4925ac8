// What this installation holds of the suite: the four payroll programs of
// the group executable QXPR0902.EXE. The payroll menu and the plain
// stand-in screen both offer them from this list.
#pragma once

#include <cstdint>

inline constexpr char kGroupExecutable[] = "QXPR0902.EXE";
inline constexpr char kPayrollModule[] = "QXPR";

struct InstalledProgram {
  char key;             // typed on the menus
  int16_t number;       // program number in the payroll module
  const char* title;    // as the program's own header shows it
  const char* summary;  // one line of the payroll menu
};

inline constexpr InstalledProgram kInstalledPrograms[] = {
    {'1', 22, "Employee History", "dated history entries of each employee"},
    {'2', 25, "Tax Returns", "month, quarter or year-to-date returns"},
    {'3', 26, "W-2's/1099's", "year-end wage and tax forms"},
    {'4', 50, "System Defaults", "decimals, links, hours, benefit lists"},
};

// The report types Tax Returns offers, listed under it on the payroll menu.
inline constexpr const char* kTaxReturnTypes[] = {
    "wages, withholding and percentage taxes",
    "one state tax code",
    "one local tax code",
    "wage base, all employees",
    "wage base, one state tax code",
};
