// An installation for the Employee History tests: the payroll fixture with
// an employee file (fields 12, 13, 16 and 17) whose three key indexes are
// files 2 (employee number), 3 (name) and 4 (name, number), a history file
// 18 (fields 5, 6, 7, 325 and 326), and the program's screens:
//
//   4  key 1 (3,20)     5  key 2 (4,20)      6  line answer (20,20)
//   7  date (18,2), description (18,12)
//   8  eight lines, rows 6 to 13: date (col 2), description (col 12)
//   9  sequence (15,40)   10  numbers (16,20) (16,30), dates (16,40) (16,50)
//   11 names (17,20) (17,50)
//
// Employees are added before the program runs; the chain of an employee is
// read back afterwards and checked link by link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payroll_fixture.h"

struct HistoryEntry {
  int32_t day = 0;
  std::string description;
  int32_t record = 0;
  bool operator==(const HistoryEntry& other) const {
    return day == other.day && description == other.description;
  }
};

class EmployeeHistoryFixture {
 public:
  EmployeeHistoryFixture();

  ScreenshotTerminal& vt() { return payroll.terminal(); }
  // Runs the program through a program table of its own; the name handed on.
  std::string run();
  std::string module_menu() const { return payroll.module_menu(); }

  // Adds an employee (and its keys); its record number.
  int32_t add_employee(const std::string& number, const std::string& name);
  // The employee's entries from field 12 along field 6. Every link is
  // checked on the way (owner, back link, field 13 at the end, no cycle);
  // *broken receives what was wrong, empty when the chain is sound.
  std::vector<HistoryEntry> chain(int32_t employee, std::string* broken);
  // Records of the history file in use.
  int history_records_in_use();
  // Whether message number of site 0 reached the message line.
  bool message_shown(int number);

  // Locks the employee's record through a handle of its own, as another
  // station would, for the rest of the test.
  void hold_employee_lock(int32_t employee);

  PayrollFixture payroll{20};

 private:
  std::vector<FileListEntry> held_;
  int16_t held_handle_ = -1;
};

// The day number of a date text.
int32_t day_of(const char* date);
