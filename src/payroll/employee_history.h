// Employee History (program 22 of the payroll module): a dated list of
// free-text history entries per employee, kept as a doubly linked chain of
// records of the history file (file 18) that starts and ends in fields 12
// and 13 of the employee's record (file 1) and runs in ascending date
// order. The operator adds, changes, deletes and pages through the entries
// of one employee at a time; the employee is locked while its chain is
// changed, so two stations never re-link the same chain.
#pragma once

#include <cstdint>

#include "payroll/program_files.h"

// What the program shows of itself in its header (and --version lists).
inline constexpr PayrollProgram kEmployeeHistoryIdentity = {"Employee History", "02.00", 22};

// The entry routine of the program table: no arguments; it leaves through
// the Quit choice of its menu and never returns.
int16_t run_employee_history();

// Field numbers the program uses.
namespace history_field {
constexpr uint16_t kFirstEntry = 12;     // employee: first history record, 0 none
constexpr uint16_t kLastEntry = 13;      // employee: last history record, 0 none
constexpr uint16_t kEmployeeNumber = 16; // employee: 6 characters
constexpr uint16_t kEmployeeName = 17;   // employee: 25 characters
constexpr uint16_t kOwner = 5;           // history: the employee's record number
constexpr uint16_t kNext = 6;            // history: next entry, 0 last
constexpr uint16_t kPrevious = 7;        // history: previous entry, 0 first
constexpr uint16_t kDate = 325;          // history: day number
constexpr uint16_t kDescription = 326;   // history: up to 31 characters
}  // namespace history_field

// Payroll file numbers of the program.
constexpr int16_t kHistoryEmployeeFile = 1;
constexpr int16_t kHistoryKey1File = 2;
constexpr int16_t kHistoryKey2File = 3;
constexpr int16_t kHistoryKey3File = 4;
constexpr int16_t kHistoryFile = 18;

// The program's screens (the screen formats of program 22).
namespace history_screen {
constexpr int16_t kFrame = 1;         // the labels of the whole program
constexpr int16_t kReportList = 2;    // Print: the reports to choose from
constexpr int16_t kReportChoice = 3;  // Print: the report chosen
constexpr int16_t kByNumber = 4;      // the look-up by employee number (look-up key 1)
constexpr int16_t kByName = 5;        // the look-up by name (look-up key 2)
constexpr int16_t kLine = 6;          // the line answer: 1 to 8, or R
constexpr int16_t kEntry = 7;         // an entry's date and description
constexpr int16_t kEntryList = 8;     // the entries of a page, one a line
constexpr int16_t kSequence = 9;      // Print: the sequence
constexpr int16_t kNumberRange = 10;  // Print: the employee numbers and the dates
constexpr int16_t kNameRange = 11;    // Print: the employee names
}  // namespace history_screen

// The variables of the screens ('S' fields), by screen.
namespace history_entry {
constexpr uint16_t kFirst = 1;  // the one variable of screens 4, 5, 6 and 9
// Screen 7.
constexpr uint16_t kDate = 1;
constexpr uint16_t kDescription = 2;
// Screen 10.
constexpr uint16_t kFirstNumber = 1;
constexpr uint16_t kLastNumber = 2;
constexpr uint16_t kFirstDate = 3;
constexpr uint16_t kLastDate = 4;
// Screen 11.
constexpr uint16_t kFirstName = 1;
constexpr uint16_t kLastName = 2;
}  // namespace history_entry

// The sections of the print and the variables of its page heading.
namespace history_section {
constexpr int16_t kPageHeading = 1;
constexpr int16_t kEmployee = 2;  // the employee, before its first entry printed
constexpr int16_t kEntry = 3;
// Section 1.
constexpr uint16_t kWorkingDate = 1;
constexpr uint16_t kPageNumber = 2;
constexpr uint16_t kCompanyCode = 3;
constexpr uint16_t kCompanyName = 4;
}  // namespace history_section

// Messages of the program.
constexpr int16_t kMessageNoNextEmployee = 5;   // blank look-up found nothing after the last key
constexpr int16_t kMessageNoEmployee = 33;      // typed look-up found nothing
constexpr int16_t kMessageBadLine = 62;         // line answer outside 1 to 8 or empty line
constexpr int16_t kDeleteAuthorization = 102;   // the function "Delete"

