/*
 * Prepares the data for a run of Tax Returns and reads the printed result back. TaxReturnsFixture
 * writes the payroll defaults and runs the program, TaxRecords adds the records it works on, and
 * PrintedReturn splits the report into lines and cuts fields out of them. The records refer to
 * each other by the numbers that the adding methods return, so codes go in first, then the
 * earnings and deductions, then the employee. PrintedReturn looks up its field places once, in the
 * constructor, and its later searches and conversions rest on that map.
 */
#include "tax_returns_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "control/program_table.h"
#include "payroll/tax_returns.h"

namespace {

namespace t = tax_returns;

constexpr int16_t kControl = 1;
constexpr int kProgram = 25;
constexpr int kReport = 1;
// The employee number, which the report's employee lines begin with.
uint16_t employee_number_field() {
  return dictionary_field("QXPR", t::kEmployeeFile, "employee_number");
}
// The label that begins the line of the employee count in every totals
// section of the return.
constexpr const char* kCountLabel = "Employees:";
// The highest variable number of any section of the return.
constexpr uint16_t kLastReturnField = 18;

// Module QXPR, this executable is group 09; the module menu lives elsewhere.
const ProgramEntry kTaxReturnsTable[] = {
    {"QXPR00", nullptr, "00"},
    {"QXPR25", run_tax_returns, "09"},
    {nullptr, nullptr, nullptr},
};

// Only the first character after the E is tested: "E001" passes, while "E" alone and "Employees:"
// do not.
bool is_employee_number(const std::string& text) {
  return text.size() >= 2 && text[0] == 'E' && text[1] >= '0' && text[1] <= '9';
}

// Columns count from 0. A line that ends before the column gives an empty text, and one that ends
// inside the field gives the part that is there. A negative column becomes huge in the cast and so
// gives an empty text too.
std::string place_text(const std::string& line, const ReportPlace& place) {
  if (place.line < 0 || static_cast<size_t>(place.column) >= line.size()) return std::string();
  return line.substr(static_cast<size_t>(place.column), static_cast<size_t>(place.width));
}

}  // namespace

TaxReturnsFixture::TaxReturnsFixture(int32_t capacity) : payroll_(capacity) {}

TaxReturnsFixture::~TaxReturnsFixture() = default;

std::string TaxReturnsFixture::report_text() const { return file_contents(report_path()); }

void TaxReturnsFixture::set_defaults(uint8_t class2_decimals, uint8_t hours_format,
                                     double minimum_rate, const std::string& receivables_code,
                                     const std::vector<std::pair<int16_t, uint8_t>>& benefits) {
  namespace d = t::defaults;
  PayrollFile employees(t::kEmployeeFile);
  // A failed ASSERT_EQ leaves this function at once, so a control record that could not be read is
  // not written back. The caller goes on running with the failure recorded.
  ASSERT_EQ(employees.read_control(), 0);
  employees.set_byte(kControl, d::kDecimals2, class2_decimals);
  employees.set_byte(kControl, d::kHoursFormat, hours_format);
  employees.set_double(kControl, d::kMinimumRate, minimum_rate);
  employees.set_text(kControl, d::kHeadingText, "Account 12-3456");
  employees.set_text(kControl, d::kReceivablesCompany, receivables_code);
  employees.set_text(kControl, d::kList1InUse, benefits.empty() ? "N" : "Y");
  // Entries beyond kBenefitEntries are dropped. Each entry takes two consecutive fields, a short
  // and then a byte: entry 1 uses kList1First + 2 and kList1First + 3. Fields after the last given
  // entry are not touched.
  for (size_t i = 0; i < benefits.size() && i < t::kBenefitEntries; ++i) {
    const auto code = static_cast<uint16_t>(d::kList1First + 2 * i);
    employees.set_short(kControl, code, benefits[i].first);
    employees.set_byte(kControl, static_cast<uint16_t>(code + 1), benefits[i].second);
  }
  ASSERT_EQ(employees.write_control(), 0);
}

std::string TaxReturnsFixture::run() { return payroll_.run(kTaxReturnsProgram, kTaxReturnsTable); }

TaxRecords::TaxRecords()
    : payroll_("QXPR", "01",
               {t::kEmployeeFile, t::kEarningsCodes, t::kDeductionCodes, t::kDeductionRecords,
                t::kEarningsRecords}),
      receivables_("QXAR", kReceivablesCompany, {t::kReceivablesFile}) {}

// Like the other builders here, this clears the record buffer of the file, puts the fields and
// adds the record. The clearing keeps values of the record added before from leaking into this
// one. The number returned is what deduction takes as its code.
int32_t TaxRecords::deduction_code(uint8_t type, uint8_t state_code, uint8_t local_code) {
  namespace c = t::deduction_code;
  payroll_.clear(t::kDeductionCodes);
  payroll_.put_byte(t::kDeductionCodes, c::kType, type);
  payroll_.put_byte(t::kDeductionCodes, c::kStateCode, state_code);
  payroll_.put_byte(t::kDeductionCodes, c::kLocalCode, local_code);
  return payroll_.add(t::kDeductionCodes);
}

int32_t TaxRecords::earnings_code(char minimum_test, const std::vector<int16_t>& excluded,
                                  uint8_t premium, uint8_t state_code, uint8_t local_code) {
  namespace c = t::earnings_code;
  payroll_.clear(t::kEarningsCodes);
  payroll_.put_byte(t::kEarningsCodes, c::kStateCode, state_code);
  payroll_.put_byte(t::kEarningsCodes, c::kLocalCode, local_code);
  payroll_.put_text(t::kEarningsCodes, c::kMinimumRateTest, std::string(1, minimum_test));
  // The excluded codes fill consecutive fields from kFirstExcluded; those beyond kExcludedCount
  // are dropped without a failure.
  for (size_t i = 0; i < excluded.size() && i < c::kExcludedCount; ++i) {
    payroll_.put_short(t::kEarningsCodes, static_cast<uint16_t>(c::kFirstExcluded + i),
                       excluded[i]);
  }
  payroll_.put_byte(t::kEarningsCodes, c::kPremium, premium);
  return payroll_.add(t::kEarningsCodes);
}

// A chain is built from its end: add the last record with next 0, pass the number returned as next
// of the record before it, and give the number of the record added last to employee as
// first_earnings. Deductions are chained the same way.
int32_t TaxRecords::earnings(int32_t next, int32_t code, Periods amount, Periods hours,
                             Periods quantity) {
  namespace e = t::earnings_record;
  payroll_.clear(t::kEarningsRecords);
  payroll_.put_long(t::kEarningsRecords, e::kNext, next);
  // Codes travel as the int32_t that add returns but are stored as a short, so a code number must
  // not exceed 32767.
  payroll_.put_short(t::kEarningsRecords, e::kCode, static_cast<int16_t>(code));
  for (int p = t::kMonth; p <= t::kYear; ++p) {
    payroll_.put_double(t::kEarningsRecords, e::hours(p), hours.of(p));
    payroll_.put_double(t::kEarningsRecords, e::quantity(p), quantity.of(p));
    payroll_.put_double(t::kEarningsRecords, e::amount(p), amount.of(p));
  }
  return payroll_.add(t::kEarningsRecords);
}

int32_t TaxRecords::deduction(int32_t next, int32_t code, Periods amount) {
  namespace d = t::deduction_record;
  payroll_.clear(t::kDeductionRecords);
  payroll_.put_long(t::kDeductionRecords, d::kNext, next);
  payroll_.put_short(t::kDeductionRecords, d::kCode, static_cast<int16_t>(code));
  for (int p = t::kMonth; p <= t::kYear; ++p) {
    payroll_.put_double(t::kDeductionRecords, d::amount(p), amount.of(p));
  }
  return payroll_.add(t::kDeductionRecords);
}

// Both chains must exist before this call, since the employee holds the numbers of their first
// records. The same holds for the receivables record, whose number comes from receivables.
int32_t TaxRecords::employee(const std::string& number, char status, int32_t first_earnings,
                             int32_t first_deduction, Periods supplementary,
                             int32_t receivables_record, Periods quantity) {
  namespace e = t::employee;
  payroll_.clear(t::kEmployeeFile);
  payroll_.put_text(t::kEmployeeFile, employee_number_field(), number);
  payroll_.put_long(t::kEmployeeFile, e::kFirstDeduction, first_deduction);
  payroll_.put_long(t::kEmployeeFile, e::kFirstEarnings, first_earnings);
  payroll_.put_long(t::kEmployeeFile, e::kReceivablesRecord, receivables_record);
  payroll_.put_text(t::kEmployeeFile, e::kStatus, std::string(1, status));
  for (int p = t::kMonth; p <= t::kYear; ++p) {
    payroll_.put_double(t::kEmployeeFile, e::supplementary(p), supplementary.of(p));
    payroll_.put_double(t::kEmployeeFile, e::quantity(p), quantity.of(p));
  }
  return payroll_.add(t::kEmployeeFile);
}

int32_t TaxRecords::receivables(double period, double year) {
  namespace r = t::receivables;
  const int16_t file = t::kReceivablesFile;
  receivables_.clear(file);
  // The salesperson code is the file's key: S001, S002, ...
  char code[16];
  // Counting up before formatting makes the first code S001. The count belongs to this object, so
  // another TaxRecords starts at S001 again.
  std::snprintf(code, sizeof code, "S%03d", ++salespeople_);
  receivables_.put_text(file, dictionary_field("QXAR", file, "salesperson_code"), code);
  receivables_.put_double(file, r::kPeriodReceipts, period);
  receivables_.put_double(file, r::kYearReceipts, year);
  return receivables_.add(file);
}

PrintedReturn::PrintedReturn(const std::string& text, const ReturnSections& sections)
    : text_(text), sections_(sections) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the '\n'. A '\r' left behind would show up in a field that reaches the
    // end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
  }
  for (int section : {sections.heading, sections.employee_line, sections.totals}) {
    for (uint16_t field = 1; field <= kLastReturnField; ++field) {
      const ReportPlace found = report_place(kProgram, kReport, section, field);
      // Only fields with a line of 1 or more are kept, so a field missing from places_ is one the
      // layout does not show in that section.
      if (found.line >= 1) places_[{section, field}] = found;
    }
  }
  // The employee number is looked up by its file and dictionary field, apart from the numbered
  // variables of the loop above.
  employee_number_ = report_place(kProgram, kReport, sections.employee_line,
                                  employee_number_field(), t::kEmployeeFile);
  // The number must stand on the first line of its section, because employee_lines passes the
  // index of the line where it was found as the section's first line.
  EXPECT_EQ(employee_number_.line, 1)
      << "section " << sections.employee_line << " shows no employee number";
}

ReportPlace PrintedReturn::place(int section, uint16_t field) const {
  const auto found = places_.find({section, field});
  if (found != places_.end()) return found->second;
  // ADD_FAILURE marks the test as failed but lets it continue, so the callers check the line of
  // the place they get before they use it.
  ADD_FAILURE() << "section " << section << " has no field " << field;
  return ReportPlace{};
}

std::string PrintedReturn::text(int section, uint16_t field, size_t first_line) const {
  const ReportPlace at = place(section, field);
  const size_t line = first_line + static_cast<size_t>(at.line - 1);
  if (at.line < 1 || line >= lines_.size()) return std::string();
  return place_text(lines_[line], at);
}

double PrintedReturn::number(int section, uint16_t field, size_t first_line) const {
  const std::string value = text(section, field, first_line);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // When strtod consumes nothing, as for a blank field, the result is NaN, so that a missing
  // figure cannot pass for a printed zero. NaN compares unequal even to itself.
  return end == value.c_str() ? std::nan("") : number;
}

std::vector<size_t> PrintedReturn::headings() const {
  const ReportPlace date = place(sections_.heading, 1);
  std::vector<size_t> first_lines;
  if (date.line < 1) return first_lines;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string text = place_text(lines_[i], date);
    // A date is known by its shape alone, eight characters with slashes at 2 and 5, as in
    // "12/31/99".
    const bool is_date = text.size() == 8 && text[2] == '/' && text[5] == '/';
    if (is_date && i + 1 >= static_cast<size_t>(date.line)) {
      first_lines.push_back(i + 1 - static_cast<size_t>(date.line));
    }
  }
  return first_lines;
}

std::vector<size_t> PrintedReturn::employee_line_indexes() const {
  std::vector<size_t> indexes;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (is_employee_number(place_text(lines_[i], employee_number_))) indexes.push_back(i);
  }
  return indexes;
}

std::vector<std::vector<double>> PrintedReturn::employee_lines(
    const std::vector<uint16_t>& fields) const {
  std::vector<std::vector<double>> rows;
  for (size_t i : employee_line_indexes()) {
    std::vector<double> row;
    for (uint16_t field : fields) row.push_back(number(sections_.employee_line, field, i));
    rows.push_back(row);
  }
  return rows;
}

bool PrintedReturn::totals_at(size_t* first_line) const {
  const ReportPlace count = place(sections_.totals, sections_.count_field);
  if (count.line < 1) return false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // rfind with position 0 tests only the start of the line. The first line with the label
    // decides, so later totals sections are not looked at.
    if (lines_[i].rfind(kCountLabel, 0) != 0) continue;
    if (i + 1 < static_cast<size_t>(count.line)) return false;
    *first_line = i + 1 - static_cast<size_t>(count.line);
    return true;
  }
  return false;
}

// *value is left untouched when there is no totals section; when there is one, a blank field still
// returns true, with NaN.
bool PrintedReturn::total(uint16_t field, double* value) const {
  size_t first_line = 0;
  if (!totals_at(&first_line)) return false;
  *value = number(sections_.totals, field, first_line);
  return true;
}
