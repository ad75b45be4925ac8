// Tax Returns: the passes over an employee's earnings and deduction
// records, and report type 1, the return of wages, withholding and the two
// percentage taxes on wages up to the wage limit.
#include <cstdint>
#include <cstring>

#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "payroll/tax_returns.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"

namespace tax_returns {
namespace {

constexpr int16_t kHeading = section::kWagesHeading;
constexpr int16_t kColumnHeading = section::kWagesColumns;
constexpr int16_t kTotalsSection = section::kWagesTotals;
constexpr int16_t kEmployeeLine = section::kWagesLine;
// The heading's own fields, after those of every heading.
constexpr uint16_t kPeriodHeadingField = 5;
constexpr uint16_t kDefaultsHeadingField = 6;

// Deduction types.
constexpr int kWithholding = 1;
constexpr int kNotTaxed = 2;

// Benefit list 1 flags.
constexpr uint8_t kReducesWages = 0x82;
// Bit 0x80 is in this mask and in the one for wages, so an entry carrying it lowers both figures;
// 0x02 alone lowers the wages and 0x04 alone the taxable wages.
constexpr uint8_t kReducesTaxable = 0x84;

constexpr uint8_t kTimeAndAHalf = 1;
constexpr uint8_t kDoubleTime = 2;

// The hours of an earnings record as decimal hours.
double decimal_hours(double hours) {
  // With a nonzero hours format the digits after the point are minutes: 7.30 becomes 7 + 100 *
  // 0.30 / 60 = 7.5 hours. Format 0 already holds decimal hours.
  if (state().hours_format == 0) return hours;
  double whole = hours;
  round_value(&whole, 0, 'T');
  return whole + 100.0 * (hours - whole) / 60.0;
}

// Whether an earnings code (in the buffer of file 5) lists a deduction
// code of type 2, whose taxes do not apply to its earnings.
bool lists_untaxed_deduction() {
  return listed_deduction_that([](int16_t deductions) {
    return static_cast<int>(fetch_number(2, deduction_code::kType, deductions)) == kNotTaxed;
  });
}

// Sums the employee's earnings into wages and taxable wages, then applies the wage limit and adds
// the result to the report total. It clears the wages and taxable wages itself but not the
// year-to-date taxable amount, so minimum_rate_pass must run first, or year_taxable would start
// from an old sum. The supplementary amount must also be set beforehand.
void wage_pass() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  const int16_t records = program_file(kEarningsRecords);
  const int16_t codes = program_file(kEarningsCodes);
  e.wages = 0.0;
  e.taxable = 0.0;
  walk_chain(fetch_long(2, employee::kFirstEarnings, program_file(kEmployeeFile)), records,
             earnings_record::kNext, [&] {
               const double amount = fetch_number(2, earnings_record::amount(s.period), records);
               const double year = fetch_number(2, earnings_record::kYearAmount, records);
               const int32_t code = fetch_long(2, earnings_record::kCode, records);
               e.wages += amount;
               e.taxable += amount;
               e.year_taxable += year;
               const bool read = read_record(code, codes) == 0;
               // Exempt earnings stay in the wages; only the taxable amounts of the period and the
               // year are taken back.
               if (code_exemption(code, read, lists_untaxed_deduction)) {
                 e.taxable -= amount;
                 e.year_taxable -= year;
               }
             });
  if (s.supplementary_included[0] == 'N') {
    e.taxable -= e.supplementary;
    e.year_taxable -= fetch_number(2, employee::kYearSupplementary, program_file(kEmployeeFile));
  }
  if (e.taxable < 0.0) e.taxable = 0.0;
  // For a month or quarter, the part of the year to date above the limit comes out of the period.
  // With a limit of 7000, a year to date of 7500 and 2000 in the period, 1500 remains taxable; at
  // a year to date of 10000 the result would be -1000 and becomes 0. Other periods are simply
  // capped at the limit.
  if (s.period == kMonth || s.period == kQuarter) {
    const double excess = e.year_taxable - s.wage_limit;
    if (excess > 0.0) {
      e.taxable -= excess;
      if (e.taxable < 0.0) e.taxable = 0.0;
    }
  } else if (e.taxable > s.wage_limit) {
    e.taxable = s.wage_limit;
  }
  s.totals.taxable += e.taxable;
}

// Runs after wage_pass, because it lowers the wages and taxable wages found there. The report's
// taxable total already includes this employee, so each reduction is made in both places.
void deduction_pass() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  Totals& t = s.totals;
  const int16_t codes = program_file(kDeductionCodes);
  each_deduction(s.period, [&](int32_t code, double amount) {
    const int type = static_cast<int>(fetch_number(2, deduction_code::kType, codes));
    if (type == kWithholding) {
      e.withholding = round_class(e.withholding + amount, 2);
      t.withholding = round_class(t.withholding + amount, 2);
    }
    const int entry = benefit_entry(code);
    if (entry < 0) return;
    const uint8_t flags = s.list1_flags[entry];
    if ((flags & kReducesWages) != 0) e.wages -= amount;
    if ((flags & kReducesTaxable) != 0) {
      // The total loses no more than the employee still has: with 100 taxable and a deduction of
      // 150, both drop by 100 and the employee ends at 0.
      if (e.taxable - amount >= 0.0) {
        e.taxable -= amount;
        t.taxable -= amount;
      } else {
        t.taxable -= e.taxable;
        e.taxable = 0.0;
      }
    }
  });
}

void bind_report_type1() {
  TaxReturnsState& s = state();
  Totals& t = s.totals;
  EmployeeValues& e = s.employee;
  bind_variable('R', kHeading, kPeriodHeadingField, s.period_heading);
  bind_variable('R', kHeading, kDefaultsHeadingField, s.defaults_heading);
  double* totals_fields[] = {&s.rate1,
                             &s.rate2,
                             &t.employee_count,
                             &t.wages,
                             &t.withholding,
                             &t.taxable,
                             &t.tax1,
                             &t.tax2,
                             &t.wage_taxes,
                             &t.supplementary,
                             &t.supplementary_tax1,
                             &t.shortfall,
                             &t.shortfall_tax2,
                             &t.combined1,
                             &t.combined2,
                             &t.combined,
                             &t.withholding_again,
                             &t.grand};
  // Field numbers follow the order of the array, starting at 1, so moving an entry changes which
  // field of the section shows it.
  uint16_t field = 1;
  for (double* value : totals_fields) bind_variable('R', kTotalsSection, field++, value);
  double* line_fields[] = {&e.wages,         &e.withholding, &e.taxable,
                           &e.supplementary, &e.shortfall,   &e.allocation};
  field = 1;
  for (double* value : line_fields) bind_variable('R', kEmployeeLine, field++, value);
}

bool allocation_asked() {
  const TaxReturnsState& s = state();
  return s.allocation_wanted[0] == 'Y' && s.receivables_link;
}

// The figures of the totals page from the totals of the employee loop.
void close_totals() {
  TaxReturnsState& s = state();
  Totals& t = s.totals;
  t.tax1 = round_class(t.tax1, 2);
  t.tax2 = round_class(t.tax2, 2);
  t.wage_taxes = t.tax1 + t.tax2;
  // Kept before the next line can zero the total, since basis F reports the whole supplementary
  // amount as shortfall even when that amount is not included in the return.
  const double supplementary = t.supplementary;
  if (s.supplementary_included[0] != 'Y') t.supplementary = 0.0;
  if (s.shortfall_reported[0] != 'Y') {
    t.shortfall = 0.0;
  } else if (s.shortfall_basis[0] == 'F') {
    t.shortfall = supplementary;
  }
  t.supplementary_tax1 = s.rate1 / 100.0 * t.supplementary;
  t.shortfall_tax2 = s.rate2 / 100.0 * t.shortfall;
  t.combined1 = round_class(t.tax1 + t.supplementary_tax1, 2);
  t.combined2 = round_class(t.tax2 + t.shortfall_tax2, 2);
  t.combined = round_class(t.combined1 + t.combined2, 2);
  t.withholding_again = t.withholding;
  t.grand = t.combined + t.withholding;
}

}  // namespace

// Gives the index of the first entry of benefit list 1 with this code, or -1 when the list is not
// in use or has no match. Entries holding 0 are skipped, so code 0 never matches.
int benefit_entry(int32_t code) {
  const TaxReturnsState& s = state();
  if (!s.list1_in_use) return -1;
  for (int i = 0; i < kBenefitEntries; ++i) {
    if (s.list1_code[i] != 0 && s.list1_code[i] == code) return i;
  }
  return -1;
}

// The sums below build up record by record, so this must run before each pass. A caller that needs
// the figures of one pass after starting another has to copy them first, as the wage-base returns
// do with the year's amounts.
void clear_minimum_rate_pass() {
  EmployeeValues& e = state().employee;
  e.taxable_earnings = 0.0;
  e.year_taxable = 0.0;
  e.exempt_earnings = 0.0;
  e.paid_below_minimum = 0.0;
  e.minimum_due = 0.0;
  e.minimum_rate = false;
}

// Expects the earnings record and its earnings code to be in their buffers already. One code
// marked Y sets the flag for the whole employee, while the two sums also take in records whose
// code is not marked.
void minimum_rate_test(int period) {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  const int16_t records = program_file(kEarningsRecords);
  const int16_t codes = program_file(kEarningsCodes);
  if (fetch_byte_value(2, earnings_code::kMinimumRateTest, codes) == 'Y') e.minimum_rate = true;
  const double hours = fetch_number(2, earnings_record::hours(period), records);
  if (hours == 0.0) return;
  const double amount = fetch_number(2, earnings_record::amount(period), records);
  const double decimal = decimal_hours(hours);
  const double rate = decimal == 0.0 ? 0.0 : amount / decimal;
  double minimum = s.minimum_rate;
  const uint8_t premium = static_cast<uint8_t>(fetch_number(2, earnings_code::kPremium, codes));
  if (premium == kTimeAndAHalf) {
    minimum *= 1.5;
  } else if (premium == kDoubleTime) {
    minimum *= 2.0;
  }
  // For example, 10 hours paid 50.00 against a minimum of 7.25 give a rate of 5.00, so 50.00 is
  // added as paid and 72.50 as due. At time and a half the minimum would be 10.875 and the amount
  // due 108.75.
  if (rate < minimum) {
    e.paid_below_minimum += amount;
    e.minimum_due += decimal * minimum;
  }
}

void minimum_rate_pass() {
  TaxReturnsState& s = state();
  clear_minimum_rate_pass();
  const int16_t records = program_file(kEarningsRecords);
  const int16_t codes = program_file(kEarningsCodes);
  walk_chain(fetch_long(2, employee::kFirstEarnings, program_file(kEmployeeFile)), records,
             earnings_record::kNext, [&] {
               read_record(fetch_long(2, earnings_record::kCode, records), codes);
               minimum_rate_test(s.period);
             });
}

// The shortfall is what is missing to the minimum, but never more than a positive supplementary
// amount: with 50.00 paid and 72.50 due, a supplementary amount of 30.00 gives 22.50 and one of
// 15.00 gives 15.00.
double shortfall_of(double supplementary, double paid_below_minimum, double minimum_due) {
  if (supplementary == 0.0) return 0.0;
  if (paid_below_minimum >= minimum_due) return 0.0;
  double shortfall = minimum_due - paid_below_minimum;
  if (supplementary < shortfall) shortfall = supplementary;
  round_value(&shortfall, 2, 'N');
  return shortfall;
}

// Adds to the report total on every call, so call it once per employee, after the supplementary
// amount and the minimum-rate sums are set.
void compute_shortfall() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  e.shortfall = shortfall_of(e.supplementary, e.paid_below_minimum, e.minimum_due);
  s.totals.shortfall += e.shortfall;
}

void run_report_type1() {
  TaxReturnsState& s = state();
  Totals& t = s.totals;
  EmployeeValues& e = s.employee;
  const int16_t sections[] = {kHeading, kColumnHeading, kTotalsSection, kEmployeeLine};
  if (prepare_report(kHeading, sections, 4) != 0) return;
  bind_report_type1();

  uint8_t key[80] = {};
  const int16_t employees = program_file(kEmployeeFile);
  clear_fields(2, employees);
  format_to_buffer(std::span<char>(s.period_heading, kTextSize), "%s", kPeriodHeadings[s.period]);
  // The totals and employee values are reset in place, so the addresses bound above stay valid.
  t = Totals{};
  e = EmployeeValues{};
  if (allocation_asked()) allocation_start();

  bool first = true;
  while (next_employee(key)) {
    const char status = static_cast<char>(fetch_byte_value(2, employee::kStatus, employees));
    if (status != 'A' && status != 'I') continue;
    if (first) {
      page_check(kHeading, kColumnHeading);
      print_report_section(kColumnHeading);
      first = false;
    }
    // The order matters: this pass clears the year-to-date amount that wage_pass adds to, and its
    // sums feed the shortfall.
    minimum_rate_pass();
    e.supplementary = fetch_number(2, employee::supplementary(s.period), employees);
    t.supplementary += e.supplementary;
    if (e.minimum_rate) compute_shortfall();
    wage_pass();
    deduction_pass();

    t.wages += e.wages;
    // When included, the supplementary amount is taxed on its own in close_totals, so it leaves
    // the taxable total here and is not charged twice.
    if (s.supplementary_included[0] == 'Y' && e.taxable != 0.0) t.taxable -= e.supplementary;
    // Worked out afresh from the running total, not added up per employee; close_totals rounds the
    // last values.
    t.tax1 = s.rate1 / 100.0 * t.taxable;
    t.tax2 = s.rate2 / 100.0 * t.taxable;
    e.allocation = 0.0;
    if (allocation_asked()) compute_allocation();

    // An employee with none of these above 0 gets no line and is not counted, though the amounts
    // stay in the totals.
    if (e.wages > 0.0 || e.taxable > 0.0 || e.withholding > 0.0) {
      page_check(kHeading, kEmployeeLine);
      print_report_section(kEmployeeLine);
      t.employee_count += 1.0;
    }
    e = EmployeeValues{};
  }

  close_totals();
  // A page number still at 0 leaves out the totals page.
  if (s.page_number != 0.0) {
    s.page_number += 1.0;
    new_page();
    print_report_section(kHeading);
    page_check(kHeading, kTotalsSection);
    print_report_section(kTotalsSection);
  }
  t.tax1 = 0.0;
  t.tax2 = 0.0;
}

}  // namespace tax_returns
