// Tax Returns: report types 2 and 3, the return for one state tax code
// (type 2, field 331 of the earnings and deduction codes) or one local tax
// code (type 3, field 332): the wages, taxable wages and withholding of
// every employee with earnings or deductions under that code.
#include <cstdint>

#include "datafiles/definitions.h"
#include "payroll/tax_returns.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"

namespace tax_returns {
namespace {

constexpr int16_t kHeading = section::kTaxCodeHeading;
constexpr int16_t kColumnHeading = section::kTaxCodeColumns;
constexpr int16_t kTotalsSection = section::kTaxCodeTotals;
constexpr int16_t kEmployeeLine = section::kTaxCodeLine;
// The heading's own fields, after those of every heading.
constexpr uint16_t kHeadingTextField = 5;
constexpr uint16_t kPeriodHeadingField = 6;
constexpr uint16_t kTaxCodeNameField = 7;

// The earnings and deduction codes name their tax codes in the same fields.
constexpr uint16_t kStateCode = earnings_code::kStateCode;
constexpr uint16_t kLocalCode = earnings_code::kLocalCode;
static_assert(kStateCode == deduction_code::kStateCode && kLocalCode == deduction_code::kLocalCode);
constexpr uint8_t kReducesStateWages = 0x20;
constexpr uint8_t kReducesLocalWages = 0x40;
constexpr int kBenefitDeduction = 0;

struct TaxCodeReport {
  int32_t number = 0;      // the tax code reported
  uint16_t code_field = kStateCode;
  uint8_t wages_flag = kReducesStateWages;
  double count = 0.0;
  double wages_total = 0.0;
  double taxable_total = 0.0;
  double withholding_total = 0.0;
  double quantity = 0.0;
  double wages = 0.0;
  double taxable = 0.0;
  double withholding = 0.0;
  bool concerned = false;
};

bool active(char status) { return status == 'A' || status == 'I'; }

// The tax code of the earnings code in the buffer of file 5 matches, and
// whether one of the deduction codes it lists has the matching tax code.
bool earnings_code_matches(const TaxCodeReport& r) {
  return fetch_long(2, r.code_field, program_file(kEarningsCodes)) == r.number;
}
bool earnings_exempt(const TaxCodeReport& r) {
  return listed_deduction_that(
      [&](int16_t deductions) { return fetch_long(2, r.code_field, deductions) == r.number; });
}

// The matching earnings sum: amounts (counted for status A and I, each
// added to the wages total) or quantities of the period.
double matching_sum(TaxCodeReport& r, bool amounts, char status) {
  return matching_earnings(amounts, active(status), [&r] { return earnings_code_matches(r); },
                           &r.concerned, &r.wages_total);
}

void taxable_earnings(TaxCodeReport& r, char status) {
  const TaxReturnsState& s = state();
  const int16_t records = program_file(kEarningsRecords);
  walk_chain(fetch_long(2, employee::kFirstEarnings, program_file(kEmployeeFile)), records,
             earnings_record::kNext, [&] {
               const double amount = fetch_number(2, earnings_record::amount(s.period), records);
               const int32_t code = fetch_long(2, earnings_record::kCode, records);
               const bool read = read_record(code, program_file(kEarningsCodes)) == 0;
               if (!earnings_code_matches(r)) return;
               const bool exempt = code_exemption(code, read, [&r] { return earnings_exempt(r); });
               if (!active(status)) return;
               r.concerned = true;
               if (exempt) return;
               r.taxable += amount;
               r.taxable_total += amount;
             });
}

void tax_code_deductions(TaxCodeReport& r, char status) {
  const TaxReturnsState& s = state();
  const int16_t codes = program_file(kDeductionCodes);
  each_deduction(s.period, [&](int32_t code, double amount) {
    if (fetch_long(2, deduction_code::kType, codes) != kBenefitDeduction) return;
    const int32_t tax_code = fetch_long(2, r.code_field, codes);
    if (tax_code != r.number && tax_code != 0) return;
    if (tax_code != 0) {
      r.concerned = true;
      r.withholding += amount;
      if (active(status)) r.withholding_total += amount;
    }
    const int entry = benefit_entry(code);
    if (entry < 0) return;
    if ((s.list1_flags[entry] & r.wages_flag) != 0) {
      if (amount <= r.taxable) {
        r.taxable -= amount;
        r.taxable_total -= amount;
      } else {
        r.taxable_total -= r.taxable;
        r.taxable = 0.0;
      }
    }
    if (tax_code != 0) {
      r.withholding -= amount;
      if (active(status)) r.withholding_total -= amount;
    }
  });
}

}  // namespace

double round_quantity(double quantity) {
  round_value(&quantity, 2, 'U');
  round_value(&quantity, 1, 'U');
  round_value(&quantity, 0, 'U');
  return quantity;
}

void run_report_tax_code() {
  TaxReturnsState& s = state();
  TaxCodeReport r;
  r.number = static_cast<int32_t>(s.tax_code);
  if (static_cast<int>(s.report_type) == kLocalReturn) {
    r.code_field = kLocalCode;
    r.wages_flag = kReducesLocalWages;
  }
  const int16_t sections[] = {kHeading, kColumnHeading, kTotalsSection, kEmployeeLine};
  if (prepare_report(kHeading, sections, 4) != 0) return;
  bind_variable('R', kHeading, kHeadingTextField, s.heading_text);
  bind_variable('R', kHeading, kPeriodHeadingField, s.period_heading);
  bind_variable('R', kHeading, kTaxCodeNameField, s.tax_code_name);
  double* totals[] = {&r.count, &r.wages_total, &r.taxable_total, &r.withholding_total};
  double* line[] = {&r.quantity, &r.wages, &r.taxable, &r.withholding};
  for (uint16_t i = 0; i < 4; ++i) {
    bind_variable('R', kTotalsSection, static_cast<uint16_t>(i + 1), totals[i]);
    bind_variable('R', kEmployeeLine, static_cast<uint16_t>(i + 1), line[i]);
  }

  uint8_t key[80] = {};
  const int16_t employees = program_file(kEmployeeFile);
  clear_fields(2, employees);
  format_to_buffer(std::span<char>(s.period_heading, kTextSize), "%s", kPeriodHeadings[s.period]);
  page_check(kHeading, kColumnHeading);
  print_report_section(kColumnHeading);

  while (next_employee(key)) {
    const char status = static_cast<char>(fetch_byte_value(2, employee::kStatus, employees));
    taxable_earnings(r, status);
    r.wages = matching_sum(r, true, status);
    tax_code_deductions(r, status);
    if (active(status) && r.concerned && (r.wages > 0.0 || r.withholding > 0.0)) {
      r.quantity = matching_sum(r, false, status);
      r.count += 1.0;
      r.quantity = round_quantity(r.quantity);
      page_check(kHeading, kEmployeeLine);
      print_report_section(kEmployeeLine);
    }
    r.taxable = 0.0;
    r.wages = 0.0;
    r.withholding = 0.0;
    r.quantity = 0.0;
    r.concerned = false;
  }

  s.page_number += 1.0;
  new_page();
  print_report_section(kHeading);
  page_check(kHeading, kTotalsSection);
  print_report_section(kTotalsSection);
}

}  // namespace tax_returns
