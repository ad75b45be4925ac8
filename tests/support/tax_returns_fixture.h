// The payroll installation for the tests of Tax Returns: the payroll
// fixture (the installation's own definitions, screens and report layout
// of program 25) with the receivables company 01 of the installation,
// typed access to put records into the files the program reads, and a
// reader of the printed return that takes each figure from the place the
// installation's report layout gives its field.
//
//   TaxReturnsFixture tax;
//   {
//     TaxRecords records;
//     int32_t code = records.earnings_code(' ', {});
//     int32_t first = records.earnings(0, code, {0, 0, 12000.0});
//     records.employee("E001", 'A', first, 0);
//   }
//   tax.terminal().type(...);
//   tax.run();
//   PrintedReturn printed(tax.report_text(), kType1Sections);
//   printed.total(4, &wages);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "payroll_fixture.h"
#include "payroll_records.h"

constexpr const char* kTaxReturnsProgram = "QXPR2502.OVR";
// The receivables company of the installation.
constexpr const char* kReceivablesCompany = "01";

// The sections of the return (program 25, report 1) by report type.
struct ReturnSections {
  int heading;
  int employee_line;
  int totals;
  // The field of the totals section that counts the employees: its line
  // starts with the count's label.
  uint16_t count_field;
};
constexpr ReturnSections kType1Sections{1, 12, 3, 3};
constexpr ReturnSections kTaxCodeSections{4, 13, 6, 1};  // types 2 and 3
constexpr ReturnSections kType4Sections{7, 14, 9, 1};
constexpr ReturnSections kType5Sections{10, 15, 11, 1};

class TaxReturnsFixture {
 public:
  // capacity: records of each payroll data file.
  explicit TaxReturnsFixture(int32_t capacity = 10);
  ~TaxReturnsFixture();

  PayrollFixture& payroll() { return payroll_; }
  ScreenshotTerminal& terminal() { return payroll_.terminal(); }
  // Where the report goes (destination F).
  std::string report_path() const { return payroll_.directory() + "REPORT.TXT"; }
  std::string report_text() const;

  // The payroll defaults in the control record of file 1: decimals class 2,
  // hours format, minimum rate, receivables company code, benefit list 1;
  // the heading text (default 330) is "Account 12-3456".
  void set_defaults(uint8_t class2_decimals, uint8_t hours_format, double minimum_rate,
                    const std::string& receivables_code,
                    const std::vector<std::pair<int16_t, uint8_t>>& benefits = {});

  // Runs Tax Returns through a program table of its own; returns the name
  // it handed on.
  std::string run();

 private:
  PayrollFixture payroll_;
};

// Amounts for month, quarter and year (period 1 to 3).
struct TaxPeriods {
  double month = 0.0;
  double quarter = 0.0;
  double year = 0.0;
  double of(int p) const { return p == 1 ? month : p == 2 ? quarter : year; }
};

// The files of the program opened shared for putting records in: the
// employees with their three key indexes, the codes, the employees'
// deduction and earnings records, and receivables file 9 with its index.
class TaxRecords {
 public:
  TaxRecords();

  using Periods = TaxPeriods;

  // Codes with their state and local tax codes.
  int32_t deduction_code(uint8_t type, uint8_t state_code = 0, uint8_t local_code = 0);
  int32_t earnings_code(char minimum_test, const std::vector<int16_t>& excluded,
                        uint8_t premium = 0, uint8_t state_code = 0, uint8_t local_code = 0);
  // An earnings record before next (0 = last).
  int32_t earnings(int32_t next, int32_t code, Periods amount, Periods hours = Periods(),
                   Periods quantity = Periods());
  int32_t deduction(int32_t next, int32_t code, Periods amount);
  // An employee numbered E followed by digits (what PrintedReturn takes
  // for an employee line).
  int32_t employee(const std::string& number, char status, int32_t first_earnings,
                   int32_t first_deduction, Periods supplementary = Periods(),
                   int32_t receivables_record = 0, Periods quantity = Periods());
  // A record of receivables file 9: receipts of the period and of the year.
  int32_t receivables(double period, double year);

 private:
  RecordFiles payroll_;
  RecordFiles receivables_;
  int salespeople_ = 0;
};

// A printed return of one report type read line by line, each figure at
// the place of its field in the installation's report layout (program 25,
// report 1). The places are read when it is made: make it while the
// installation is there.
class PrintedReturn {
 public:
  PrintedReturn(const std::string& text, const ReturnSections& sections);

  const std::string& report() const { return text_; }
  const std::vector<std::string>& lines() const { return lines_; }
  // The lines where the heading begins, one for each page: its working
  // date (field 1) printed.
  std::vector<size_t> headings() const;
  // The employee lines, in the order printed: the lines whose employee
  // number is E followed by digits; and the fields of each.
  std::vector<size_t> employee_line_indexes() const;
  std::vector<std::vector<double>> employee_lines(const std::vector<uint16_t>& fields) const;
  // Where the totals section begins, and a field of it; false when the
  // return has none.
  bool totals_at(size_t* first_line) const;
  bool total(uint16_t field, double* value) const;
  // A field of one of the sections of the return (heading, employee line,
  // totals) when the section begins at first_line.
  std::string text(int section, uint16_t field, size_t first_line) const;
  double number(int section, uint16_t field, size_t first_line) const;

 private:
  ReportPlace place(int section, uint16_t field) const;

  std::string text_;
  std::vector<std::string> lines_;
  ReturnSections sections_;
  std::map<std::pair<int, uint16_t>, ReportPlace> places_;
  ReportPlace employee_number_;
};
