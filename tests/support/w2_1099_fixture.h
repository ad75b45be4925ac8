// An installation for the tests of W-2's/1099's, on the payroll fixture:
// its own definitions of the payroll files the program reads (employees
// with three key indexes, earnings and deduction codes, the employees'
// earnings and deduction records), the program's screens, the W-2 and 1099
// form layouts, and printer 1 (QXPRINTER1) writing into a file of the test
// directory.
//
//   W2Fixture w2;
//   w2.add_employee({"E1", "SMITH,JOHN", 'A', {{1, 1000.0}}, {{1, 100.0}}});
//   w2.vt().type(...);
//   w2.run();
//   w2.printed();
#pragma once

#include <string>
#include <vector>

#include "payroll_fixture.h"

struct W2Item {
  int16_t code = 0;     // record number of the earnings or deduction code
  double amount = 0.0;  // year to date
};

struct W2Employee {
  std::string number;   // field 1, the key of index 1 (file 2)
  std::string name;     // field 17, the key of index 2 (file 3)
  char status = 'A';
  std::vector<W2Item> earnings;
  std::vector<W2Item> deductions;
  char pension = ' ';   // field 39
  char printed = ' ';   // field 336
  int32_t receivables = 0;     // field 42: record of receivables file 9
  double supplementary = 0.0;  // field 106
};

struct W2Code {
  char flagged = ' ';             // earnings field 116
  std::vector<int16_t> exempt;    // earnings fields 121 to 130
  uint8_t state = 0;              // 331
  uint8_t local = 0;              // 332
  uint8_t type = 0;               // deduction field 333
};

class W2Fixture {
 public:
  explicit W2Fixture(int32_t capacity = 60);
  ~W2Fixture();

  ScreenshotTerminal& vt() { return payroll_.terminal(); }
  PayrollFixture& payroll() { return payroll_; }

  // Codes are added in order: record numbers 1, 2, ...
  void add_earnings_code(const W2Code& code);
  void add_deduction_code(const W2Code& code);
  // Returns the employee's record number.
  int32_t add_employee(const W2Employee& employee);
  // Payroll defaults 330 and 345.
  void set_defaults(const std::string& text_330, const std::string& text_345);

  // Receivables company 02 (default 337) with file 9 holding these
  // receipts of the year (field 33), records 1, 2, ...
  void link_receivables(const std::vector<double>& receipts);
  double employee_number(int32_t record, uint16_t field);

  // Benefit list 1 in use with one entry.
  void set_benefit_list1(int16_t code, uint8_t flags);

  // Runs the program to its Quit and checks that it went to the module menu.
  void run();
  // What printer 1 received, by lines (line ends taken off, trailing
  // spaces too).
  std::vector<std::string> printed() const;
  // The printed mark of an employee.
  std::string printed_mark(int32_t record);
  std::string employee_name(int32_t record);

 private:
  PayrollFixture payroll_;
  std::string printer_path_;
};
