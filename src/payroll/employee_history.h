// Employee History (program 22 of the payroll module): a dated list of
// free-text history entries per employee, kept as a doubly linked chain of
// records of the history file (file 18) that starts and ends in fields 12
// and 13 of the employee's record (file 1) and runs in ascending date
// order. The operator adds, changes, deletes and pages through the entries
// of one employee at a time; the employee is locked while its chain is
// changed, so two stations never re-link the same chain.
#pragma once

#include <cstdint>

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

// Messages of the program.
constexpr int16_t kMessageNoNextEmployee = 5;   // blank look-up found nothing after the last key
constexpr int16_t kMessageNoEmployee = 33;      // typed look-up found nothing
constexpr int16_t kMessageBadLine = 62;         // line answer outside 1 to 8 or empty line
constexpr int16_t kDeleteAuthorization = 102;   // the function "Delete"
