// The programs of the payroll module that this executable knows: those it
// holds (with an entry routine) and those that live in the module's other
// executables (group code only). Program names have the form
// [directory]MMMMNNLL.OVR: module code, program number, program level 02.
#pragma once

#include <cstdint>
#include <span>

using EntryRoutine = int16_t (*)();

struct ProgramEntry {
  const char* name;     // the program key, module code + program number ("QXPR22")
  EntryRoutine entry;   // nullptr when the program lives in another executable
  const char* group;    // two-digit group code of the executable that holds it
};

// The default first program and the identity of this executable: module
// code in characters 1 to 4, the executable's group code in 5 and 6.
inline constexpr char own_program_name[] = "QXPR0902.OVR";
// The suite's product menu; never looked up in a program table.
inline constexpr char product_menu_name[] = "QXALL.OVR";

constexpr int kProgramTableRows = 37;

// The 37 rows, ended by a row whose name is nullptr.
extern const ProgramEntry ProgramTable[kProgramTableRows + 1];

// Row number r (from 1) of the row whose key equals key: +r when the row's
// group is this executable's group, -r when it is another, 0 when no row has
// the key. The table is ProgramTable unless a test gives its own.
int find_program(const char* key, const ProgramEntry* table = ProgramTable);

// The program key of a program name: the name less its last six characters
// (level and ".OVR"), and of that the last six characters. False for a name
// shorter than 12 characters, which has no key. key holds 7 characters.
bool program_key(const char* name, char* key);
