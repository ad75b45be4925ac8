// The payroll installation for the tests of Tax Returns: the payroll
// fixture with the files the program reads (employees and their key
// index, earnings and deduction codes, the employees' earnings and
// deduction records) defined with the fields it uses, a receivables
// company "AR" with its file 9, the program's screens and its report 1
// (the sections of every report type), and typed access to put records
// into the files.
//
//   TaxReturnsFixture tax;
//   {
//     TaxRecords records;
//     int32_t code = records.earnings_code(' ', {});
//     int32_t first = records.earnings(0, code, 3, 1000.0, 40.0, 12000.0);
//     records.employee("E001", 'A', first, 0);
//   }
//   tax.terminal().type(...);
//   tax.run();
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "payroll_fixture.h"

constexpr const char* kTaxReturnsProgram = "QXPR2502.OVR";
constexpr const char* kReceivablesCompany = "AR";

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
  // hours format, minimum rate, receivables company code, benefit list 1.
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

// The files of the program opened shared for putting records in.
class TaxRecords {
 public:
  TaxRecords();
  ~TaxRecords();

  using Periods = TaxPeriods;

  // Codes with their state and local tax codes.
  int32_t deduction_code(uint8_t type, uint8_t state_code = 0, uint8_t local_code = 0);
  int32_t earnings_code(char minimum_test, const std::vector<int16_t>& excluded,
                        uint8_t premium = 0, uint8_t state_code = 0, uint8_t local_code = 0);
  // An earnings record before next (0 = last).
  int32_t earnings(int32_t next, int32_t code, Periods amount, Periods hours = Periods(),
                   Periods quantity = Periods());
  int32_t deduction(int32_t next, int32_t code, Periods amount);
  int32_t employee(const std::string& number, char status, int32_t first_earnings,
                   int32_t first_deduction, Periods supplementary = Periods(),
                   int32_t receivables_record = 0, Periods quantity = Periods());
  // A record of receivables file 9: receipts of the period and of the year.
  int32_t receivables(double period, double year);

 private:
  int16_t handle(int16_t file) const;
  void put_double(int16_t file, uint16_t field, double value);
  void put_long(int16_t file, uint16_t field, int32_t value);
  void put_short(int16_t file, uint16_t field, int16_t value);
  void put_byte(int16_t file, uint16_t field, uint8_t value);
  void put_text(int16_t file, uint16_t field, const std::string& text);
  int32_t add(int16_t file);

  int16_t handles_[7] = {-1, -1, -1, -1, -1, -1, -1};
  int16_t receivables_ = -1;
  FileListEntry list_[7];
  FileListEntry receivables_list_[2];
};
