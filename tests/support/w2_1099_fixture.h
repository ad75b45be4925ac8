// An installation for the tests of W-2's/1099's: the payroll fixture (the
// installation's own definitions, screens and W-2 and 1099 form layouts)
// with files of 60 records, typed helpers that put codes and employees
// (with their earnings and deduction chains and all three keys) into the
// files, printer 1 (QXPRINTER1) writing into a file of the test directory,
// and a reader of the printed forms that takes each figure from the place
// the installation's form layout gives its field.
//
//   W2Fixture w2;
//   w2.add_employee({"E1", "SMITH,JOHN", 'A', {{1, 1000.0}}, {{1, 100.0}}});
//   w2.vt().type(...);
//   w2.run();
//   std::vector<PrintedForm> forms = w2.forms(kFormW2);
//   forms[0].field(10);  // box 10, the wages
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "payroll/w2_1099.h"
#include "payroll_fixture.h"

struct W2Item {
  int16_t code = 0;     // record number of the earnings or deduction code
  double amount = 0.0;  // year to date
};

struct W2Employee {
  std::string number;   // the employee number, the key of index 1 (file 2)
  std::string name;     // the employee name, the key of index 2 (file 3)
  char status = 'A';
  std::vector<W2Item> earnings;
  std::vector<W2Item> deductions;
  char pension = ' ';   // the pension plan mark
  char printed = ' ';   // the printed mark
  int32_t receivables = 0;     // record of receivables file 9
  double supplementary = 0.0;  // of the year
};

struct W2Code {
  char flagged = ' ';             // earnings: the flagged-earnings mark
  std::vector<int16_t> exempt;    // earnings: up to ten deduction codes
  uint8_t state = 0;              // state tax code
  uint8_t local = 0;              // local tax code
  uint8_t type = 0;               // deductions: the deduction type
};

// One form as printed (section 1 the W-2, 2 the 1099): the text at the
// place the installation's form layout gives a field (a variable the
// program binds, or with file 1 an employee field), as wide as the place.
// Read while the installation is there.
class PrintedForm {
 public:
  PrintedForm(int16_t section, std::vector<std::string> lines)
      : section_(section), lines_(std::move(lines)) {}
  std::string field(uint16_t number, int file = 0) const;
  // The alignment pattern, its places filled with X (the name's tells).
  bool is_pattern() const;

 private:
  int16_t section_;
  std::vector<std::string> lines_;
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
  // Payroll defaults 330 (federal number) and 345 (state number).
  void set_defaults(const std::string& text_330, const std::string& text_345);

  // The receivables link to company 01 of the installation (default 337),
  // whose file 9 holds these receipts of the year, records 1, 2, ...
  void link_receivables(const std::vector<double>& receipts);
  double employee_number(int32_t record, uint16_t field);

  // Benefit list 1 in use with one entry.
  void set_benefit_list1(int16_t code, uint8_t flags);

  // Runs the program to its Quit and checks that it went to the module menu.
  void run();
  // The forms printer 1 received, the W-2 (kFormW2) or the 1099
  // (kForm1099), one after the other as the form's lines come. Read while
  // the installation is there (the form's length is its layout's).
  std::vector<PrintedForm> forms(int16_t form) const;
  // The printed mark of an employee.
  std::string printed_mark(int32_t record);
  std::string employee_name(int32_t record);

 private:
  PayrollFixture payroll_;
  std::string printer_path_;
};
