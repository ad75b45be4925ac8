// An installation for the Employee History tests: the payroll fixture (the
// installation's own definitions, screens and report layouts) with data
// files of 20 records. Employees are added before the program runs (with
// their three keys: number, name, department and name); the chain of an
// employee is read back afterwards and checked link by link. Places on the
// screen come from the installation's screens of program 22: the entry list
// is screen 8, eight lines of date and description.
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
  // The description on line n (1 to 8) of the entry list in screenshot i,
  // trailing spaces left out.
  std::string listed(size_t shot, int line);
  // The Delete choice of the menu and the company's Delete code.
  std::string delete_choice() const;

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
