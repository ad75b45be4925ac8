// Tax Returns (program 25 of the payroll module): the figures that payroll
// tax returns ask for, over the month, quarter or year to date that the
// employee records hold. Report type 1 is the return of wages, withholding
// and two percentage taxes on wages up to a wage limit, with an optional
// allocation of receipts taken from the receivables module. The program
// only reads payroll data: every file is opened shared, without old values.
//
// The parts: the entry routine and the menu in tax_returns.cpp; the files,
// the payroll defaults and the reading of records in
// tax_returns_files.cpp; the report dialog, step by step, in
// tax_returns_dialog.cpp; the page headings and the page breaks in
// tax_returns_printing.cpp; the figures: the employee passes and report
// type 1 in tax_returns_wages.cpp, the allocation of receipts in
// tax_returns_allocation.cpp, the returns for one state or local tax code
// in tax_returns_tax_code.cpp and the wage-base returns in
// tax_returns_wage_base.cpp.
#pragma once

#include <cstdint>

#include "datafiles/definitions.h"
#include "forms/decimals.h"
#include "forms/screen_formats.h"
#include "payroll/program_files.h"

// What the program shows of itself in its header (and --version lists).
inline constexpr PayrollProgram kTaxReturnsIdentity = {"Tax Returns", "02.02", 25};

// The entry routine of the program table: no arguments; it leaves through
// the Quit choice of its menu and never returns.
int16_t run_tax_returns();

// What the parts of the program share.
namespace tax_returns {

// Field numbers of the payroll defaults (record type 1 of payroll file 1).
namespace defaults {
constexpr uint16_t kDecimals1 = 18;
constexpr uint16_t kDecimals3 = 19;
constexpr uint16_t kDecimals5 = 20;
constexpr uint16_t kDecimals2 = 29;
constexpr uint16_t kHoursFormat = 26;
constexpr uint16_t kMinimumRate = 28;
constexpr uint16_t kHeadingText = 330;
constexpr uint16_t kReceivablesCompany = 337;
constexpr uint16_t kStateName = 345;
constexpr uint16_t kLocalName = 346;
constexpr uint16_t kList1InUse = 370;
constexpr uint16_t kList1First = 371;  // entry i: code 371 + 2i, flags 372 + 2i
}  // namespace defaults

// Fields of the data records.
namespace employee {
constexpr uint16_t kFirstDeduction = 8;
constexpr uint16_t kFirstEarnings = 10;
constexpr uint16_t kReceivablesRecord = 42;
constexpr uint16_t kStatus = 43;
constexpr uint16_t kYearSupplementary = 106;
// Period p (1 month, 2 quarter, 3 year).
constexpr uint16_t supplementary(int p) { return static_cast<uint16_t>(85 + 7 * p); }
constexpr uint16_t quantity(int p) { return static_cast<uint16_t>(82 + 7 * p); }
}  // namespace employee
namespace deduction_record {
constexpr uint16_t kNext = 6;
constexpr uint16_t kCode = 294;
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(293 + 2 * p); }
}  // namespace deduction_record
namespace earnings_record {
constexpr uint16_t kNext = 6;
constexpr uint16_t kCode = 309;
constexpr uint16_t kYearAmount = 323;
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(305 + 5 * p); }
constexpr uint16_t quantity(int p) { return static_cast<uint16_t>(307 + 5 * p); }
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(308 + 5 * p); }
}  // namespace earnings_record
namespace earnings_code {
constexpr uint16_t kMinimumRateTest = 116;
constexpr uint16_t kStateCode = 331;
constexpr uint16_t kLocalCode = 332;
constexpr uint16_t kFirstExcluded = 121;  // to 130
constexpr int kExcludedCount = 10;
constexpr uint16_t kPremium = 358;
}  // namespace earnings_code
namespace deduction_code {
constexpr uint16_t kStateCode = 331;
constexpr uint16_t kLocalCode = 332;
constexpr uint16_t kType = 333;
}  // namespace deduction_code
namespace receivables {
constexpr uint16_t kPeriodReceipts = 28;
constexpr uint16_t kYearReceipts = 33;
}  // namespace receivables

// Payroll file numbers.
constexpr int16_t kEmployeeFile = 1;
constexpr int16_t kEmployeeIndex = 2;
constexpr int16_t kEarningsCodes = 5;
constexpr int16_t kDeductionCodes = 6;
constexpr int16_t kDeductionRecords = 16;
constexpr int16_t kEarningsRecords = 17;
constexpr int16_t kReceivablesFile = 9;  // of module QXAR
constexpr int kProgramFileCount = 6;
// The files the program opens, all shared and without old values.
inline constexpr int16_t kProgramFiles[kProgramFileCount] = {
    kEmployeeFile, kEmployeeIndex, kEarningsCodes, kDeductionCodes, kDeductionRecords,
    kEarningsRecords};

constexpr int kBenefitEntries = 10;
constexpr int kDecimalsCount = kDecimalsClasses;

// The screens of the program (screen formats file, program 25).
namespace screen {
constexpr int16_t kMain = 1;         // the frame the dialog's fields are drawn in
constexpr int16_t kReportList = 2;   // the reports to choose from
constexpr int16_t kReportChoice = 3;
constexpr int16_t kType = 4;
constexpr int16_t kTaxCode = 5;
constexpr int16_t kRates = 6;
constexpr int16_t kPeriod = 7;
constexpr int16_t kLocalLabels = 8;
constexpr int16_t kStateLabels = 9;
constexpr int16_t kAllocation = 10;
constexpr int16_t kPercent = 11;
constexpr int16_t kPercentLabel = 12;
constexpr int16_t kBasis = 13;
}  // namespace screen

// The sections of the program's report (report formats file, program 25):
// each type prints its heading, column heading, a line per employee and
// the totals.
namespace section {
constexpr int16_t kWagesHeading = 1;  // type 1
constexpr int16_t kWagesColumns = 2;
constexpr int16_t kWagesTotals = 3;
constexpr int16_t kWagesLine = 12;
constexpr int16_t kTaxCodeHeading = 4;  // types 2 and 3
constexpr int16_t kTaxCodeColumns = 5;
constexpr int16_t kTaxCodeTotals = 6;
constexpr int16_t kTaxCodeLine = 13;
constexpr int16_t kWageBaseHeading = 7;  // type 4
constexpr int16_t kWageBaseColumns = 8;  // also type 5's
constexpr int16_t kWageBaseTotals = 9;
constexpr int16_t kWageBaseLine = 14;
constexpr int16_t kStateWageBaseHeading = 10;  // type 5
constexpr int16_t kStateWageBaseTotals = 11;
constexpr int16_t kStateWageBaseLine = 15;
// Section numbers below this have their line counts kept.
constexpr int kSectionCount = 16;
}  // namespace section

// The fields every report heading has; each type adds its own from 5 on.
namespace heading_field {
constexpr uint16_t kWorkingDate = 1;
constexpr uint16_t kPage = 2;
constexpr uint16_t kCompanyCode = 3;
constexpr uint16_t kCompanyName = 4;
}  // namespace heading_field

// Report types (screen 4).
constexpr int kWagesReturn = 1;
constexpr int kStateReturn = 2;
constexpr int kLocalReturn = 3;
constexpr int kWageBaseReturn = 4;
constexpr int kStateWageBaseReturn = 5;

// Earnings codes below this number have their exemption remembered for a
// report (see code_exemption).
constexpr int kRememberedCodes = 128;

// Periods.
constexpr int kMonth = 1;
constexpr int kQuarter = 2;
constexpr int kYear = 3;

// A text bound to a screen or report field.
constexpr int kTextSize = kFieldTextSize;

struct Totals {
  double wages = 0.0;
  double withholding = 0.0;
  double taxable = 0.0;
  double tax1 = 0.0;
  double tax2 = 0.0;
  double wage_taxes = 0.0;
  double supplementary = 0.0;
  double supplementary_tax1 = 0.0;
  double shortfall = 0.0;
  double shortfall_tax2 = 0.0;
  double combined1 = 0.0;
  double combined2 = 0.0;
  double combined = 0.0;
  double withholding_again = 0.0;  // the totals page shows it twice
  double grand = 0.0;
  double employee_count = 0.0;
};

// One employee's values, and the totals of the minimum-rate pass.
struct EmployeeValues {
  double wages = 0.0;
  double withholding = 0.0;
  double taxable = 0.0;
  double supplementary = 0.0;
  double shortfall = 0.0;
  double allocation = 0.0;
  // Minimum-rate pass.
  double taxable_earnings = 0.0;
  double year_taxable = 0.0;
  double exempt_earnings = 0.0;
  double paid_below_minimum = 0.0;
  double minimum_due = 0.0;
  bool minimum_rate = false;
};

struct TaxReturnsState {
  ProgramFiles files;
  ProgramFiles receivables_files;
  int16_t receivables_handle = -1;
  bool receivables_link = false;

  // Payroll defaults.
  uint8_t decimals[kDecimalsCount] = {};
  uint8_t hours_format = 0;
  double minimum_rate = 0.0;
  bool list1_in_use = false;
  int16_t list1_code[kBenefitEntries] = {};
  uint8_t list1_flags[kBenefitEntries] = {};
  // The employer's state and local numbers (fields 345 and 346), shown for
  // the state and local returns. Read with the other defaults: once a
  // report has run, the employee file's buffer holds an employee record,
  // not the control record.
  alignas(8) char state_name[kTextSize] = {};
  alignas(8) char local_name[kTextSize] = {};

  // Dialog values.
  int16_t position = 0;
  int16_t report_cursor = -1;
  double report_type = 1.0;
  double tax_code = 1.0;
  double wage_limit = 0.0;
  double rate1 = 0.0;
  double rate2 = 0.0;
  double allocation_percent = kDefaultAllocationPercent;
  alignas(8) char heading_text[kTextSize] = {};
  alignas(8) char tax_code_name[kTextSize] = {};
  alignas(8) char supplementary_included[kTextSize] = {};
  alignas(8) char shortfall_reported[kTextSize] = {};
  alignas(8) char shortfall_basis[kTextSize] = {};
  alignas(8) char period_text[kTextSize] = {};
  alignas(8) char allocation_wanted[kTextSize] = {};
  int period = kYear;

  // Report heading.
  alignas(8) char date_text[kTextSize] = {};
  alignas(8) char company_code[kTextSize] = {};
  alignas(8) char company_name[kTextSize] = {};
  alignas(8) char period_heading[kTextSize] = {};
  alignas(8) char defaults_heading[kTextSize] = {};
  double page_number = 0.0;
  int16_t usable_lines = 0;
  int16_t section_lines[section::kSectionCount] = {};

  // The report's figures.
  Totals totals;
  EmployeeValues employee;

  // Allocation.
  double total_receipts = 0.0;
  double total_supplementary = 0.0;
  double allocation_base = 0.0;

  // For each earnings code, whether the deduction codes it lists exempt its
  // earnings from the report running: -1 not known yet, 0 no, 1 yes.
  int8_t exemption[kRememberedCodes] = {};
};

TaxReturnsState& state();

// The program's files and the payroll defaults it reads once: the decimals
// string, the hours format, the minimum rate, the heading text, benefit
// list 1 and the receivables link (file 9 of the receivables company that
// default 337 names, when it opens).
int16_t open_program_files();
void read_payroll_defaults();

// The report dialog: its variables bound to the screens once per run, and
// the dialog from the choice of a report to the report printed.
void bind_dialog();
void report_dialog();

// The handle of payroll file number (-1 when it is not open).
int16_t program_file(int16_t file_number);

// A field of the current record of a file as a number, whatever its
// storage: doubles as they are, 16- and 32-bit integers converted, any
// other form its first byte. 0 when the field cannot be fetched.
double fetch_number(int16_t record_type, uint16_t field, int16_t handle);
// A field as text, into a bound text of kTextSize bytes.
void fetch_text(int16_t record_type, uint16_t field, int16_t handle, char* text);
// value into a bound text of kTextSize bytes, cut to fit.
void set_text(char* text, const char* value);

// value rounded to the decimals of decimals class n (mode 'N').
double round_class(double value, int n);

// Reads data record number of the file into its record buffer. The
// report's snapshot (payroll/report_snapshot.h) keeps the code records for
// the whole report and the chained records for the employee in hand.
int16_t read_record(int32_t number, int16_t handle);

// A record number or a count held in a field, as a 32-bit integer.
inline int32_t fetch_long(int16_t record_type, uint16_t field, int16_t handle) {
  return static_cast<int32_t>(fetch_number(record_type, field, handle));
}

// The records of a chain: from the first record number along the next
// field (0 = last), each read into its file's buffer before visit runs. A
// damaged chain that comes back on itself ends after kLongestChain records
// instead of going round for ever.
constexpr int32_t kLongestChain = 32767;

template <typename Visit>
void walk_chain(int32_t first, int16_t handle, uint16_t next_field, Visit visit) {
  int32_t number = first;
  for (int32_t count = 0; number > 0 && count < kLongestChain; ++count) {
    if (read_record(number, handle) != 0) return;
    const int32_t next = fetch_long(2, next_field, handle);
    visit();
    number = next;
  }
}

// The employee's deduction records (the employee in the buffer of file 1),
// each with its deduction code read into the buffer of file 6 before
// visit(code, amount) gets the code and the record's amount of period.
template <typename Visit>
void each_deduction(int period, Visit visit) {
  const int16_t records = program_file(kDeductionRecords);
  const int16_t codes = program_file(kDeductionCodes);
  walk_chain(fetch_long(2, employee::kFirstDeduction, program_file(kEmployeeFile)), records,
             deduction_record::kNext, [&] {
               const int32_t code = fetch_long(2, deduction_record::kCode, records);
               const double amount = fetch_number(2, deduction_record::amount(period), records);
               read_record(code, codes);
               visit(code, amount);
             });
}

// The sum over the employee's earnings records whose earnings code (read
// into the buffer of file 5) matches, of their amounts of the period or,
// without amounts, their quantities. A match makes the employee concerned;
// amounts count only for an active employee, each added to *wages_total.
template <typename Matches>
double matching_earnings(bool amounts, bool active, Matches matches, bool* concerned,
                         double* wages_total) {
  const int16_t records = program_file(kEarningsRecords);
  const int period = state().period;
  const uint16_t field =
      amounts ? earnings_record::amount(period) : earnings_record::quantity(period);
  double sum = 0.0;
  walk_chain(fetch_long(2, employee::kFirstEarnings, program_file(kEmployeeFile)), records,
             earnings_record::kNext, [&] {
               const double value = fetch_number(2, field, records);
               read_record(fetch_long(2, earnings_record::kCode, records),
                           program_file(kEarningsCodes));
               if (!matches()) return;
               *concerned = true;
               if (amounts) {
                 if (!active) return;
                 *wages_total += value;
               }
               sum += value;
             });
  return sum;
}

// Whether the earnings code just read into the buffer of file 5 (read:
// read_record succeeded) exempts its earnings from the report: work looks
// at the deduction codes it lists. The answer depends on the code records
// alone, and a report is one snapshot of them, so it is worked out once
// and remembered until the next report (prepare_report) instead of being
// looked up again for every earnings record of every employee.
template <typename Work>
bool code_exemption(int32_t code, bool read, Work work) {
  int8_t* known = read && code > 0 && code < kRememberedCodes ? &state().exemption[code] : nullptr;
  if (known != nullptr && *known >= 0) return *known == 1;
  const bool exempt = work();
  if (known != nullptr) *known = exempt ? 1 : 0;
  return exempt;
}

// Whether one of the deduction codes that the earnings code in the buffer
// of file 5 lists (fields 121 to 130; 0 lists none) passes test, each
// read into the buffer of file 6 before test runs on it.
template <typename Test>
bool listed_deduction_that(Test test) {
  const int16_t codes = program_file(kEarningsCodes);
  const int16_t deductions = program_file(kDeductionCodes);
  int32_t listed[earnings_code::kExcludedCount] = {};
  for (int i = 0; i < earnings_code::kExcludedCount; ++i) {
    listed[i] = fetch_long(2, static_cast<uint16_t>(earnings_code::kFirstExcluded + i), codes);
  }
  for (int32_t code : listed) {
    if (code <= 0) continue;
    read_record(code, deductions);
    if (test(deductions)) return true;
  }
  return false;
}

// The headings of the three periods (1 month, 2 quarter, 3 year to date).
inline constexpr const char* kPeriodHeadings[] = {"", "Month to Date", "Quarter to Date",
                                                  "Year to Date"};

// The employee loop over key index 1: the next employee after key (80
// bytes), read into the record buffer of file 1; the chained records kept
// for the employee before are let go. Returns false at the end.
bool next_employee(uint8_t* key);

// The shared procedures of the reports.
void page_check(int16_t heading, int16_t section);
void print_report_section(int16_t section);
// begin_output, a fresh snapshot of the files (no code exemption known),
// the heading's fields, page number 0 and the layout of the sections.
int16_t prepare_report(int16_t heading, const int16_t* sections, int count);

// The minimum-rate pass over the employee's earnings records, and the
// shortfall it gives. A report with a pass of its own clears the pass
// totals and, for each earnings record (read into the buffer of file 17,
// its earnings code into that of file 5), runs the minimum-rate test over
// the hours and amount of period.
void minimum_rate_pass();
void clear_minimum_rate_pass();
void minimum_rate_test(int period);
void compute_shortfall();
// The shortfall of a supplementary amount against what was paid below the
// minimum and what the minimum asked for, rounded to 2 decimals.
double shortfall_of(double supplementary, double paid_below_minimum, double minimum_due);

// The first entry of benefit list 1 that holds the deduction code (-1 when
// the list is not in use or does not hold it).
int benefit_entry(int32_t code);

// The allocation of receipts.
void allocation_start();
void compute_allocation();

// Report type 1.
void run_report_type1();

// Report types 2 and 3 (state or local tax code), and the rounding up of
// a quantity to a whole number (2, then 1, then 0 decimals, mode 'U').
void run_report_tax_code();
double round_quantity(double quantity);

// Report type 4 (the wage-base return over all employees) and type 5 (the
// wage-base return for one state tax code).
void run_report_type4();
void run_report_type5();

}  // namespace tax_returns
