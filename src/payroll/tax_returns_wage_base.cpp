// Tax Returns: the wage-base returns, report type 4 over all employees and
// report type 5 for one state tax code (field 331 of the earnings and
// deduction codes). A wage-base tax is charged on each employee's wages up
// to a yearly wage limit: the return shows the wages, the wages above the
// limit (excess), the exempt wages, and the taxable wages on which the two
// rates are charged. Taxable total 1 carries tax 1; taxable total 2 carries
// tax 2 and is where the minimum-rate shortfall basis decides how much of an
// employee's supplementary amount counts.
#include <cstdint>

#include "datafiles/definitions.h"
#include "payroll/tax_returns.h"
#include "reports/report_lines.h"
#include "system/format.h"

namespace tax_returns {
namespace {

// Report sections.
constexpr int16_t kAllHeading = section::kWageBaseHeading;
constexpr int16_t kColumnHeading = section::kWageBaseColumns;  // printed by both returns
constexpr int16_t kAllTotals = section::kWageBaseTotals;
constexpr int16_t kAllLine = section::kWageBaseLine;
constexpr int16_t kStateHeading = section::kStateWageBaseHeading;
constexpr int16_t kStateTotals = section::kStateWageBaseTotals;
constexpr int16_t kStateLine = section::kStateWageBaseLine;

// The headings' own fields, after those of every heading, and the rates
// the totals show.
namespace all_field {
constexpr uint16_t kPeriodHeading = 5;
constexpr uint16_t kWageLimit = 6;
constexpr uint16_t kDefaultsHeading = 7;
constexpr uint16_t kRate1 = 8;  // of the totals
constexpr uint16_t kRate2 = 9;
}  // namespace all_field
namespace state_field {
constexpr uint16_t kHeadingText = 5;
constexpr uint16_t kPeriodHeading = 6;
constexpr uint16_t kWageLimit = 7;
constexpr uint16_t kTaxCodeName = 8;
constexpr uint16_t kRate2 = 8;  // of the totals
constexpr uint16_t kRate1 = 9;
}  // namespace state_field

// Deduction types.
constexpr int kBenefitDeduction = 0;
constexpr int kExemptFromAll = 3;  // earnings that list it are exempt from type 4
constexpr int kStateWageBase = 4;  // the employee's share, and exempt earnings, of type 5

// Benefit list 1 flags.
constexpr uint8_t kReducesWageBase = 0x08;
constexpr uint8_t kReducesStateWageBase = 0x10;

struct WageBaseReport {
  bool by_state = false;  // type 5
  int32_t number = 0;     // the state tax code of type 5

  // Totals.
  double count = 0.0;
  double wages_total = 0.0;
  double excess_total = 0.0;
  double taxable_total1 = 0.0;
  double taxable_total2 = 0.0;
  double tax1 = 0.0;
  double tax2 = 0.0;
  double combined = 0.0;
  double exempt_total = 0.0;
  double exempt_and_excess = 0.0;
  double deduction_total = 0.0;

  // The employee (the rest is in the shared EmployeeValues).
  double quantity = 0.0;
  double excess = 0.0;
  double deduction = 0.0;
  double year_paid_below_minimum = 0.0;
  double year_minimum_due = 0.0;
  bool concerned = false;
};

bool active(char status) { return status == 'A' || status == 'I'; }

void clear_employee(WageBaseReport& r) {
  state().employee = EmployeeValues{};
  r.quantity = 0.0;
  r.excess = 0.0;
  r.deduction = 0.0;
  r.year_paid_below_minimum = 0.0;
  r.year_minimum_due = 0.0;
  r.concerned = false;
}

int32_t earnings_tax_code() {
  return fetch_long(2, earnings_code::kStateCode, program_file(kEarningsCodes));
}

// Whether the earnings code in the buffer of file 5 lists a deduction code
// that makes its earnings exempt from the return: one of type 3 for type 4,
// one of type 4 under the reported state tax code for type 5.
bool earnings_exempt(const WageBaseReport& r) {
  return listed_deduction_that([&](int16_t deductions) {
    const int type = static_cast<int>(fetch_long(2, deduction_code::kType, deductions));
    if (!r.by_state) return type == kExemptFromAll;
    return type == kStateWageBase &&
           fetch_long(2, deduction_code::kStateCode, deductions) == r.number;
  });
}

// One run of the minimum-rate pass with the wage-base exemption part, over
// the amounts of period: the counted earnings go to the exempt or to the
// taxable earnings (with their year-to-date amount), and the deductions
// that benefit list 1 marks take their amount out of the taxable earnings.
void wage_base_pass(const WageBaseReport& r, int period) {
  EmployeeValues& e = state().employee;
  const int16_t employees = program_file(kEmployeeFile);
  const int16_t records = program_file(kEarningsRecords);
  const int16_t codes = program_file(kEarningsCodes);
  clear_minimum_rate_pass();
  walk_chain(fetch_long(2, employee::kFirstEarnings, employees), records, earnings_record::kNext,
             [&] {
               const double amount = fetch_number(2, earnings_record::amount(period), records);
               const double year = fetch_number(2, earnings_record::kYearAmount, records);
               const int32_t code = fetch_long(2, earnings_record::kCode, records);
               const bool read = read_record(code, codes) == 0;
               minimum_rate_test(period);
               if (r.by_state && earnings_tax_code() != r.number) return;
               if (code_exemption(code, read, [&r] { return earnings_exempt(r); })) {
                 e.exempt_earnings += amount;
               } else {
                 e.taxable_earnings += amount;
                 e.year_taxable += year;
               }
             });

  const TaxReturnsState& s = state();
  const int16_t deduction_codes = program_file(kDeductionCodes);
  each_deduction(period, [&](int32_t code, double amount) {
    uint8_t flag = kReducesWageBase;
    if (r.by_state && fetch_long(2, deduction_code::kType, deduction_codes) == kBenefitDeduction) {
      const int32_t tax_code = fetch_long(2, deduction_code::kStateCode, deduction_codes);
      if (tax_code == r.number || tax_code == 0) flag = kReducesStateWageBase;
    }
    const int entry = benefit_entry(code);
    if (entry >= 0 && (s.list1_flags[entry] & flag) != 0) {
      e.taxable_earnings -= amount;
    }
  });
}

// The passes of both returns: the year first, whose amount paid below the
// minimum and minimum due are kept, then the chosen period.
void both_passes(WageBaseReport& r) {
  const EmployeeValues& e = state().employee;
  wage_base_pass(r, kYear);
  r.year_paid_below_minimum = e.paid_below_minimum;
  r.year_minimum_due = e.minimum_due;
  wage_base_pass(r, state().period);
}

// The part of taxable earnings p that lies below wage limit l, given the
// year-to-date taxable earnings y that include them.
double limited_wages(double y, double l, double p) {
  double limited = y > l ? p - (y - l) : (p < y ? p : y);
  // Taxable wages are never negative: a negative share would take tax off
  // the other employees' wages in the total.
  if (limited < 0.0) limited = 0.0;
  return limited;
}

// The employee's taxable wages of the period, their share in taxable
// total 2 and the excess wages, from the wages of the return; the excess
// of type 4 is taken from all the employee's wages, that of type 5 from
// the earnings under the tax code.
void period_taxable_wages(WageBaseReport& r, char status, double wages) {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  const int16_t employees = program_file(kEmployeeFile);
  const bool supplementary_out = s.supplementary_included[0] == 'N';
  const double year_supplementary = fetch_number(2, employee::kYearSupplementary, employees);
  const double limit = s.wage_limit;

  e.supplementary = fetch_number(2, employee::supplementary(s.period), employees);
  if (e.minimum_rate) compute_shortfall();

  double taxable = e.taxable_earnings;
  if (supplementary_out) taxable -= e.supplementary;
  double y = e.year_taxable;
  const double w = supplementary_out ? y - year_supplementary : y;
  if (w > limit) {
    taxable -= w - limit;
  } else if (w < taxable) {
    taxable = w;
  }
  // As in report type 1, an employee's taxable wages do not go below 0.
  if (taxable < 0.0) taxable = 0.0;
  e.taxable = taxable;

  if (active(status)) {
    double p = e.taxable_earnings;
    const char basis = s.shortfall_basis[0];
    if (!e.minimum_rate) {
      r.taxable_total2 += e.taxable;
    } else if (s.shortfall_reported[0] == 'Y') {
      if (basis == 'F') {
        // The whole supplementary amount counts.
        r.taxable_total2 += limited_wages(y, limit, p);
      } else if (basis == 'D') {
        // Only what was short of the minimum counts: the period's shortfall
        // in the period, the year's shortfall in the year to date.
        const double year_shortfall = shortfall_of(year_supplementary, r.year_paid_below_minimum,
                                                   r.year_minimum_due);
        y = y - year_supplementary + year_shortfall;
        p = p - e.supplementary + e.shortfall;
        r.taxable_total2 += limited_wages(y, limit, p);
      }
      // Any other basis letter adds nothing.
    } else {
      // No supplementary amount counts.
      y -= year_supplementary;
      p -= e.supplementary;
      r.taxable_total2 += limited_wages(y, limit, p);
    }
  }

  r.excess = wages - e.taxable - e.exempt_earnings;
  if (r.excess < 0.0) r.excess = 0.0;
  if (active(status)) r.excess_total += r.excess;
}

// The sum of the period amounts of all the employee's earnings records.
double all_wages() {
  const TaxReturnsState& s = state();
  const int16_t records = program_file(kEarningsRecords);
  double sum = 0.0;
  walk_chain(fetch_long(2, employee::kFirstEarnings, program_file(kEmployeeFile)), records,
             earnings_record::kNext,
             [&] { sum += fetch_number(2, earnings_record::amount(s.period), records); });
  return sum;
}

// The earnings under the state tax code: the period amounts (of employees
// with status A or I, each added to the wages total) or the period
// quantities. A matching record makes the employee concerned.
double matching_sum(WageBaseReport& r, bool amounts, char status) {
  return matching_earnings(amounts, active(status),
                           [&r] { return earnings_tax_code() == r.number; }, &r.concerned,
                           &r.wages_total);
}

// The employee's deductions of type 4 under the state tax code: the
// employee's share of the state's wage-base tax.
void state_deductions(WageBaseReport& r, char status) {
  const TaxReturnsState& s = state();
  const int16_t codes = program_file(kDeductionCodes);
  each_deduction(s.period, [&](int32_t, double amount) {
    if (fetch_long(2, deduction_code::kType, codes) != kStateWageBase) return;
    if (fetch_long(2, deduction_code::kStateCode, codes) != r.number) return;
    r.concerned = true;
    r.deduction += amount;
    // Only employees with status A or I count towards the totals.
    if (active(status)) r.deduction_total += amount;
  });
}

void close_totals(WageBaseReport& r) {
  const TaxReturnsState& s = state();
  r.tax1 = round_class(s.rate1 / 100.0 * r.taxable_total1, 2);
  r.tax2 = round_class(s.rate2 / 100.0 * r.taxable_total2, 2);
  r.exempt_and_excess = r.exempt_total + r.excess_total;
  r.combined = round_class(r.tax1 + r.tax2, 2);
}

void set_period_heading() {
  TaxReturnsState& s = state();
  format_to_buffer(std::span<char>(s.period_heading, kTextSize), "%s", kPeriodHeadings[s.period]);
}

// The fields of an employee line, the same in both returns but for the
// deduction amount (field 7), which only type 5 has.
void bind_employee_line(WageBaseReport& r, int16_t section) {
  EmployeeValues& e = state().employee;
  bind_variable('R', section, 1, &r.quantity);
  bind_variable('R', section, 2, &e.wages);
  bind_variable('R', section, 3, &e.supplementary);
  bind_variable('R', section, 4, &e.shortfall);
  bind_variable('R', section, 5, &e.taxable);
  bind_variable('R', section, 6, &r.excess);
  if (r.by_state) bind_variable('R', section, 7, &r.deduction);
  bind_variable('R', section, 8, &e.exempt_earnings);
}

struct TotalsField {
  uint16_t field;
  double WageBaseReport::*value;
};

// The totals sections; the two returns number a few fields differently.
constexpr TotalsField kAllTotalsFields[] = {
    {1, &WageBaseReport::count},           {2, &WageBaseReport::wages_total},
    {3, &WageBaseReport::excess_total},    {4, &WageBaseReport::taxable_total1},
    {5, &WageBaseReport::tax1},            {6, &WageBaseReport::tax2},
    {7, &WageBaseReport::combined},        {10, &WageBaseReport::taxable_total2},
    {12, &WageBaseReport::exempt_total},   {13, &WageBaseReport::exempt_and_excess},
};
constexpr TotalsField kStateTotalsFields[] = {
    {1, &WageBaseReport::count},           {2, &WageBaseReport::wages_total},
    {3, &WageBaseReport::excess_total},    {4, &WageBaseReport::taxable_total1},
    {5, &WageBaseReport::deduction_total}, {6, &WageBaseReport::tax2},
    {7, &WageBaseReport::combined},        {10, &WageBaseReport::taxable_total2},
    {11, &WageBaseReport::tax1},           {12, &WageBaseReport::exempt_total},
    {13, &WageBaseReport::exempt_and_excess},
};

template <size_t N>
void bind_totals(WageBaseReport& r, int16_t section, const TotalsField (&fields)[N]) {
  for (const TotalsField& f : fields) bind_variable('R', section, f.field, &(r.*f.value));
}

// Whether anything of the employee is worth a line: type 4 also prints an
// employee with exempt earnings only, type 5 one with a deduction only.
bool worth_a_line(const WageBaseReport& r) {
  const EmployeeValues& e = state().employee;
  if (e.wages > 0.0 || e.supplementary > 0.0 || e.shortfall > 0.0 || e.taxable > 0.0 ||
      r.excess > 0.0) {
    return true;
  }
  return r.by_state ? r.deduction > 0.0 : e.exempt_earnings > 0.0;
}

}  // namespace

void run_report_type4() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  WageBaseReport r;
  const int16_t sections[] = {kAllHeading, kColumnHeading, kAllTotals, kAllLine};
  if (prepare_report(kAllHeading, sections, 4) != 0) return;
  bind_variable('R', kAllHeading, all_field::kPeriodHeading, s.period_heading);
  bind_variable('R', kAllHeading, all_field::kWageLimit, &s.wage_limit);
  bind_variable('R', kAllHeading, all_field::kDefaultsHeading, s.defaults_heading);
  bind_totals(r, kAllTotals, kAllTotalsFields);
  bind_variable('R', kAllTotals, all_field::kRate1, &s.rate1);
  bind_variable('R', kAllTotals, all_field::kRate2, &s.rate2);
  bind_employee_line(r, kAllLine);

  const int16_t employees = program_file(kEmployeeFile);
  clear_fields(2, employees);
  set_period_heading();
  page_check(kAllHeading, kColumnHeading);
  print_report_section(kColumnHeading);
  clear_employee(r);
  uint8_t key[80] = {};

  while (next_employee(key)) {
    const char status = static_cast<char>(fetch_byte_value(2, employee::kStatus, employees));
    both_passes(r);
    r.quantity = fetch_number(2, employee::quantity(s.period), employees);
    e.wages = all_wages();
    if (active(status)) {
      r.wages_total += e.wages;
      r.exempt_total += e.exempt_earnings;
    }
    period_taxable_wages(r, status, e.wages);
    if (active(status)) {
      r.taxable_total1 += e.taxable;
      if (worth_a_line(r)) {
        r.count += 1.0;
        r.quantity = round_quantity(r.quantity);
        page_check(kAllHeading, kAllLine);
        print_report_section(kAllLine);
      }
    }
    clear_employee(r);
  }

  s.page_number += 1.0;
  new_page();
  print_report_section(kAllHeading);
  close_totals(r);
  page_check(kAllHeading, kAllTotals);
  print_report_section(kAllTotals);
}

void run_report_type5() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  WageBaseReport r;
  r.by_state = true;
  r.number = static_cast<int32_t>(s.tax_code);
  const int16_t sections[] = {kStateHeading, kStateTotals, kStateLine};
  if (prepare_report(kStateHeading, sections, 3) != 0) return;
  bind_variable('R', kStateHeading, state_field::kHeadingText, s.heading_text);
  bind_variable('R', kStateHeading, state_field::kPeriodHeading, s.period_heading);
  bind_variable('R', kStateHeading, state_field::kWageLimit, &s.wage_limit);
  bind_variable('R', kStateHeading, state_field::kTaxCodeName, s.tax_code_name);
  bind_totals(r, kStateTotals, kStateTotalsFields);
  bind_variable('R', kStateTotals, state_field::kRate2, &s.rate2);
  bind_variable('R', kStateTotals, state_field::kRate1, &s.rate1);
  bind_employee_line(r, kStateLine);

  const int16_t employees = program_file(kEmployeeFile);
  clear_fields(2, employees);
  set_period_heading();
  page_check(kStateHeading, kColumnHeading);
  print_report_section(kColumnHeading);
  clear_employee(r);
  uint8_t key[80] = {};

  while (next_employee(key)) {
    const char status = static_cast<char>(fetch_byte_value(2, employee::kStatus, employees));
    state_deductions(r, status);
    both_passes(r);
    r.quantity = matching_sum(r, false, status);
    if (!r.concerned) {
      clear_employee(r);
      continue;
    }
    if (active(status)) r.exempt_total += e.exempt_earnings;
    // The wages of the state are the earnings under its code as the passes
    // counted them, taken before the minimum-rate basis adjusts its own
    // copies for taxable total 2.
    period_taxable_wages(r, status, e.taxable_earnings + e.exempt_earnings);
    e.wages = matching_sum(r, true, status);
    if (active(status)) {
      r.taxable_total1 += e.taxable;
      if (worth_a_line(r)) {
        r.count += 1.0;
        r.quantity = round_quantity(r.quantity);
        page_check(kStateHeading, kStateLine);
        print_report_section(kStateLine);
      }
    }
    clear_employee(r);
  }

  close_totals(r);
  s.page_number += 1.0;
  new_page();
  print_report_section(kStateHeading);
  page_check(kStateHeading, kStateTotals);
  print_report_section(kStateTotals);
}

}  // namespace tax_returns
