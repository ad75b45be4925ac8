/*
 * Turns an employee's facts into a year of pays, held in cents and hundredths of an hour.
 * demo_calendar lists the pay dates up to the as-of day with the periods each falls in.
 * work_out_pay sets up the deduction lines and the leave plan, then runs pay_one over the dates
 * from first to last. That order matters because PayWork carries the wages so far from pay to pay,
 * and the wage limits depend on them. Earnings lines may appear as they are first needed, so they
 * are sorted and missing rates filled in at the end.
 */
#include "demo_pay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "forms/dates.h"

namespace {

// How busy each pay of the year is, in tenths: a hardware store and lumber
// yard work most from April to August. Overtime and commission follow it.
constexpr int kSeason[24] = {5,  5,  5,  5,  10, 10, 15, 15, 15, 15, 15, 15,
                             15, 15, 10, 10, 10, 10, 10, 10, 5,  5,  5,  5};

// Where leave is taken: blocks of vacation go to these pays first (summer,
// then the last pay of the year), sick leave to the winter.
constexpr int kVacationPays[] = {13, 15, 23, 9, 5, 17, 11, 19};
// Entries are pay indexes counted from 0, so 2 is the 15 February pay and 21 the one at the end of
// November.
constexpr int kSickPays[] = {2, 3, 20, 1, 21, 4, 18, 7};

constexpr int64_t kHolidayHours = 800;       // hundredths
constexpr int64_t kSalariedHours = 8667;     // a half month of 2080 hours a year
constexpr int64_t kWeeksOfPay = 217;         // 52 weeks / 24 pays, hundredths
constexpr double kSalariedHoursAYear = 2080.0;
constexpr int kPaysAYear = 24;
constexpr int64_t kFullTimeHours = 8000;     // those who work this much get holidays

// Halves round away from zero. Sums are then done on whole cents, so period totals agree exactly.
int64_t cents(double dollars) { return std::llround(dollars * 100.0); }

// Hours to the half hour, in hundredths.
int64_t half_hours(double hours) { return std::llround(hours * 2.0) * 50; }

// In tenths, so callers divide by 10. The 24 entries add up to 240, which makes the factor average
// one over a full year. An index outside the table gets 10, the neutral factor.
int season(int index) { return index >= 0 && index < kPaysAYear ? kSeason[index] : 10; }

// The working state of one employee's year. It refers to the office and the employee without
// copying them, so both must outlive it. The vectors looked up by code have one slot more than
// there are codes, because codes start at 1 and slot 0 stays unused.
struct PayWork {
  const DemoCompany& office;
  const DemoEmployee& employee;
  DemoPay pay;
  std::vector<int> earnings_at;    // code -> index into pay.earnings, -1 none
  std::vector<int> deductions_at;  // code -> index into pay.deductions, -1 none
  // Counts wages in full, including the part above the limit.
  std::vector<int64_t> wage_base;  // code -> the year's wages so far, for wage limits
  std::vector<int64_t> vacation_at;  // pay index -> hours (hundredths)
  std::vector<int64_t> sick_at;
  int pays = 0;  // of the calendar: the last is the pay whose withholding is still owed

  // Finds the line of a code or makes it on first use. The rate is stored only when the line is
  // made; later calls ignore it. The returned reference points into pay.earnings, so it must not
  // be kept across another call, which may grow the vector.
  DemoEarningsLine& earnings_line(int code, double rate) {
    int& at = earnings_at[static_cast<size_t>(code)];
    if (at < 0) {
      at = static_cast<int>(pay.earnings.size());
      DemoEarningsLine line;
      line.code = code;
      line.rate = rate;
      pay.earnings.push_back(line);
    }
    return pay.earnings[static_cast<size_t>(at)];
  }
};

// The share of the pay period the employee was employed: days / period days.
double employed_share(const DemoEmployee& e, const DemoPayDate& pay) {
  // Both end days count. In a period from the 16th to the 31st, someone hired on the 24th has 8 of
  // 16 days, a share of 0.5. An ended of 0 means still employed.
  const int32_t first = std::max(pay.period_start, e.hired);
  const int32_t last = e.ended != 0 ? std::min(pay.day, e.ended) : pay.day;
  if (last < first) return 0.0;
  return static_cast<double>(last - first + 1) / static_cast<double>(pay.day - pay.period_start + 1);
}

// Spreads hours of leave over the pays of the list, block by block, to pays
// the employee works in full.
void schedule_leave(const DemoCalendar& calendar, const DemoEmployee& e, double total_hours,
                    int64_t block, const int* order, size_t order_size, std::vector<int64_t>* at) {
  // Filled before the block check, so the plan has a slot for each pay even when no leave is
  // placed.
  at->assign(calendar.pays.size(), 0);
  int64_t left = std::llround(total_hours * 100.0);
  if (block <= 0) return;
  for (size_t i = 0; i < order_size && left > 0; ++i) {
    const size_t index = static_cast<size_t>(order[i]);
    if (index >= calendar.pays.size()) continue;
    // A full period divides equal day counts, which gives exactly 1.0, so the comparison is
    // reliable.
    if (employed_share(e, calendar.pays[index]) < 1.0) continue;
    // With 80 hours and a block of 40, the first two usable pays of the list get 4000 each. Hours
    // still left when the list runs out are not placed.
    const int64_t hours = std::min(block, left);
    (*at)[index] += hours;
    left -= hours;
  }
}

// Taxes each slice of the wages at its own bracket's percent, so the brackets must be in rising
// order of over. With 10 percent over 0 and 20 percent over 100, wages of 150 give 10 + 10 = 20.
// An empty table gives no tax.
int64_t withholding_tax(const DemoWithholding& table, char marital, int64_t taxable_cents) {
  const std::vector<DemoBracket>& brackets = marital == 'M' ? table.married : table.single;
  const double taxable = static_cast<double>(taxable_cents) / 100.0;
  double tax = 0;
  for (size_t i = 0; i < brackets.size(); ++i) {
    if (taxable <= brackets[i].over) break;
    const double top = i + 1 < brackets.size() ? std::min(taxable, brackets[i + 1].over) : taxable;
    tax += (top - brackets[i].over) * brackets[i].percent / 100.0;
  }
  return cents(tax);
}

// Decides who gets a deduction line without being asked for one, and which taxes pay_one works
// out. Contractors have none.
bool has_deduction(const DemoEmployee& e, const DemoDeductionCode& code) {
  if (e.status == 'C') return false;
  switch (code.type) {
    case kDeductionStateLocal:
    case kDeductionFederal:
    case kDeductionSocialSecurity:
    case kDeductionStateUnemployment:
      return true;
    case kDeductionOther:
      if (code.role == "deferral") return e.deferral > 0;
      if (code.role == "health") return e.health > 0;
      if (code.role == "uniform") return e.uniform;
      return false;
    default:
      return false;  // federal unemployment is the employer's
  }
}

// One pay: the earnings, then the deductions, into the periods of the pay.
void pay_one(PayWork& w, const DemoPayDate& date) {
  const DemoEmployee& e = w.employee;
  const DemoCompany& office = w.office;
  // Pays wholly outside the employment stop here, before any total or wage base changes.
  const double share = employed_share(e, date);
  if (share <= 0.0) return;
  const int mask = date.periods;
  int64_t gross = 0;
  int64_t vehicle = 0;
  int64_t tips = 0;
  // Books one kind of earnings and adds it to gross. A role that no code has, or an entry without
  // hours and amount, leaves everything unchanged, so callers need not test for zero first.
  const auto earn = [&](const char* role, double rate, int64_t hours, int64_t amount,
                        int64_t weeks = 0) {
    const int code = office.earnings_role(role);
    if (code == 0 || (hours == 0 && amount == 0)) return;
    DemoEarningsLine& line = w.earnings_line(code, rate);
    line.hours.add(mask, hours);
    line.amount.add(mask, amount);
    line.quantity.add(mask, weeks);
    gross += amount;
  };
  const int64_t weeks = std::llround(static_cast<double>(kWeeksOfPay) * share);

  // A contractor gets the monthly fee whole on the month-end pay, with no share taken. The
  // mid-month pay has no gross and so no check.
  if (e.status == 'C') {
    if (date.month_end) earn("contract", e.fee, 0, cents(e.fee));
  } else {
    const bool hourly = e.pay_type == 'H';
    const double hourly_rate = hourly ? e.rate : e.salary / kSalariedHoursAYear;
    // Holiday pay is judged on the full schedule, not the shortened one, so a full-time worker
    // hired in mid-period still qualifies.
    const int64_t regular_full = hourly ? std::llround(e.hours * 100.0) : kSalariedHours;
    int64_t regular = hourly ? half_hours(e.hours * share) : std::llround(kSalariedHours * share);
    int64_t holiday = 0;
    if (hourly && regular_full >= kFullTimeHours) {
      for (int32_t day : office.holidays) {
        const bool employed = day >= e.hired && (e.ended == 0 || day <= e.ended);
        if (day >= date.period_start && day <= date.day && employed) holiday += kHolidayHours;
      }
    }
    const size_t index = static_cast<size_t>(date.index);
    int64_t vacation = index < w.vacation_at.size() ? w.vacation_at[index] : 0;
    int64_t sick = index < w.sick_at.size() ? w.sick_at[index] : 0;
    // Leave replaces regular hours, and the order of these limits sets who goes first: holiday,
    // then vacation, then sick. From 8000 hours with 800 holiday, 4000 vacation and 800 sick, 2400
    // regular remain. Each limit uses what the one before left, so the total cannot exceed the
    // scheduled hours.
    holiday = std::min(holiday, regular);
    vacation = std::min(vacation, regular - holiday);
    sick = std::min(sick, regular - holiday - vacation);
    regular -= holiday + vacation + sick;
    // Hundredths of an hour times dollars an hour is already cents: 8000 at 5.25 gives 42000, or
    // 420 dollars.
    const auto at_rate = [&](int64_t hours, double rate) {
      return std::llround(rate * static_cast<double>(hours));
    };
    const int64_t vacation_amount = at_rate(vacation, hourly_rate);
    const int64_t sick_amount = at_rate(sick, hourly_rate);
    if (hourly) {
      earn(e.tipped ? "driver" : "regular", e.rate, regular, at_rate(regular, e.rate), weeks);
    } else {
      // A salaried employee's leave is paid out of the salary.
      const int64_t salary = std::llround(static_cast<double>(cents(e.salary / kPaysAYear)) * share);
      // Taking the leave amounts off as whole cents makes the lines add up to the salary exactly.
      earn("regular", hourly_rate, regular, salary - vacation_amount - sick_amount, weeks);
    }
    // Rounded after season and share: 3 hours in a July pay become 3 * 15 / 10 = 4.5, kept as 450.
    const int64_t overtime = half_hours(e.overtime * season(date.index) / 10.0 * share);
    if (overtime > 0) {
      const int code = office.earnings_role("overtime");
      const double factor = code != 0 && office.earnings[static_cast<size_t>(code - 1)].premium == 2
                                ? 2.0
                                : office.defaults.overtime_factor;
      earn("overtime", hourly_rate * factor, overtime, at_rate(overtime, hourly_rate * factor));
    }
    earn("holiday", hourly_rate, holiday, at_rate(holiday, hourly_rate));
    earn("vacation", hourly_rate, vacation, vacation_amount);
    earn("sick", hourly_rate, sick, sick_amount);
    // The commission is a yearly figure. With 2400, a January pay gets 100 * 5 / 10 = 50 and a
    // July pay 150.
    earn("commission", 0, 0, std::llround(e.commission * 100.0 / kPaysAYear * season(date.index) / 10.0 * share));
    // Index 22 is the 15 December pay.
    if (date.index == kPaysAYear - 2) earn("bonus", 0, 0, cents(e.bonus));
    if (e.vehicle > 0) {
      vehicle = cents(e.vehicle);
      earn("vehicle", 0, 0, vehicle);
    }
    // Tips stay out of gross, but join the wage bases of some taxes below.
    tips = std::llround(e.tips * 100.0 * share);

    w.pay.regular_hours.add(mask, regular);
    w.pay.overtime_hours.add(mask, overtime);
    w.pay.leave_hours.add(mask, holiday + vacation + sick);
    w.pay.hours_worked.add(mask, regular + overtime);
    w.pay.weeks.add(mask, weeks);
    w.pay.tips.add(mask, tips);
  }

  // Deductions: the deferred pay and the health insurance first, as the
  // taxes are worked out on the wages without them.
  std::vector<int64_t> amount(office.deductions.size() + 1, 0);
  int64_t deferred = 0;
  int64_t health = 0;
  for (size_t c = 1; c <= office.deductions.size(); ++c) {
    const DemoDeductionCode& code = office.deductions[c - 1];
    if (code.type != kDeductionOther || w.deductions_at[c] < 0) continue;
    if (code.role == "deferral") {
      // The vehicle amount is not cash pay, so no percentage is deferred from it.
      amount[c] = std::llround(static_cast<double>(gross - vehicle) * e.deferral / 100.0);
      deferred += amount[c];
    } else if (code.role == "health") {
      amount[c] = cents(e.health);
      health += amount[c];
    } else {
      amount[c] = code.calculation == 'A' ? cents(code.rate)
                                          : std::llround(static_cast<double>(gross - vehicle) * code.rate / 100.0);
    }
  }
  for (size_t c = 1; c <= office.deductions.size(); ++c) {
    const DemoDeductionCode& code = office.deductions[c - 1];
    // A line may exist just because its code was asked for; the amount then stays 0.
    if (code.type == kDeductionOther || w.deductions_at[c] < 0 || !has_deduction(e, code)) continue;
    int64_t base = 0;
    switch (code.type) {
      case kDeductionFederal:
        // Wages of 1000 with 50 deferred, 35 of health insurance and two allowances of 100 leave
        // 715 for the table. Allowances can push the base below zero, hence the floor. The extra
        // withholding is added after the table, and continue skips the rate and wage limit below.
        base = gross + tips - deferred - health -
               cents(office.withholding.allowance * e.allowances);
        amount[c] = withholding_tax(office.withholding, e.marital, std::max<int64_t>(base, 0)) +
                    cents(e.extra_withholding);
        continue;
      // Deferred pay is still in this base, unlike the federal one.
      case kDeductionSocialSecurity: base = gross + tips - health; break;
      case kDeductionStateLocal: base = gross + tips; break;
      default: base = gross; break;
    }
    // Room is measured before this pay is added. With a limit of 7000 and 6800 so far, a pay of
    // 500 is charged on 200; the next finds 7300 and is charged on nothing.
    if (code.wage_limit > 0) {
      int64_t& so_far = w.wage_base[c];
      const int64_t room = std::max<int64_t>(cents(code.wage_limit) - so_far, 0);
      so_far += base;
      base = std::min(base, room);
    }
    amount[c] = code.calculation == 'A' ? cents(code.rate)
                                        : std::llround(static_cast<double>(base) * code.rate / 100.0);
  }
  int64_t withheld = 0;
  for (size_t c = 1; c <= office.deductions.size(); ++c) {
    const int at = w.deductions_at[c];
    if (at < 0) continue;
    DemoDeductionLine& line = w.pay.deductions[static_cast<size_t>(at)];
    line.amount.add(mask, amount[c]);
    if (date.index + 1 == w.pays) line.last_pay = amount[c];
    withheld += amount[c];
  }

  w.pay.gross.add(mask, gross);
  if (gross > 0) {
    // The vehicle amount counted as gross for the taxes, but is not paid out, so it comes off the
    // net.
    w.pay.checks.push_back(DemoCheck{date.day, gross, gross - vehicle - withheld});
    w.pay.last_pay_day = date.day;
  }
}

}  // namespace

// The separator carries the century: a dot for 2000 and later, a slash before. demo_date_parts
// relies on the same rule.
int32_t demo_day(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", month, year >= 2000 ? '.' : '/', day,
                year >= 2000 ? '.' : '/', year % 100);
  return parse_date(text);
}

// Reads the fields at fixed places: month at 0, day at 3, year at 6. "07.15.03" gives 15 July
// 2003.
void demo_date_parts(int32_t day, int* year, int* month, int* day_of_month) {
  const char* text = format_date(day);
  *month = std::atoi(text);
  *day_of_month = std::atoi(text + 3);
  *year = (text[2] == '.' ? 2000 : 1900) + std::atoi(text + 6);
}

DemoCalendar demo_calendar(int32_t as_of) {
  DemoCalendar calendar;
  calendar.as_of = as_of;
  int year = 0, month = 0, day = 0;
  demo_date_parts(as_of, &year, &month, &day);
  // Starting from 31 December makes the first period begin on 1 January.
  int32_t previous = demo_day(year, 1, 1) - 1;
  for (int m = 1; m <= 12; ++m) {
    // The day before the next month's first, which needs no month lengths or leap-year rule.
    const int32_t last = (m == 12 ? demo_day(year + 1, 1, 1) : demo_day(year, m + 1, 1)) - 1;
    for (const int32_t pay_day : {demo_day(year, m, 15), last}) {
      // Dates only rise, so the first one past as_of ends the list. An as_of before 15 January
      // gives no pays.
      if (pay_day > as_of) return calendar;
      DemoPayDate pay;
      pay.day = pay_day;
      pay.period_start = previous + 1;
      pay.month_end = pay_day == last;
      pay.index = static_cast<int>(calendar.pays.size());
      pay.periods = 1 << kYear;
      // Whole-number division groups the months by three. For an as_of at the end of August, July
      // pays get the quarter and year, and August pays all three periods.
      if ((m - 1) / 3 == (month - 1) / 3) pay.periods |= 1 << kQuarter;
      if (m == month) pay.periods |= 1 << kMonth;
      calendar.pays.push_back(pay);
      previous = pay_day;
    }
  }
  return calendar;
}

DemoPay work_out_pay(const DemoCompany& office, const DemoCalendar& calendar,
                     const DemoEmployee& employee, int earnings_codes, int deduction_codes) {
  PayWork w{office, employee, {}, {}, {}, {}, {}, {}, static_cast<int>(calendar.pays.size())};
  w.earnings_at.assign(office.earnings.size() + 1, -1);
  w.deductions_at.assign(office.deductions.size() + 1, -1);
  w.wage_base.assign(office.deductions.size() + 1, 0);
  // Lines in code order: every code asked for, then the deductions the
  // employee has (earnings lines come with the first pay that uses them).
  for (int c = 1; c <= earnings_codes && c <= static_cast<int>(office.earnings.size()); ++c) {
    w.earnings_line(c, 0);
  }
  // pay_one never adds deduction lines, so all are made here, already in code order.
  for (size_t c = 1; c <= office.deductions.size(); ++c) {
    const bool asked = static_cast<int>(c) <= deduction_codes;
    if (!asked && !has_deduction(employee, office.deductions[c - 1])) continue;
    w.deductions_at[c] = static_cast<int>(w.pay.deductions.size());
    DemoDeductionLine line;
    line.code = static_cast<int>(c);
    const DemoDeductionCode& code = office.deductions[c - 1];
    if (code.role == "deferral") line.employee_rate = employee.deferral;
    if (code.role == "health") line.employee_rate = employee.health;
    w.pay.deductions.push_back(line);
  }

  // A vacation block is half a pay's hours, at most 40: 64 hours a pay give blocks of 32. Without
  // hours the block is 0 and no vacation is planned.
  const int64_t block = employee.pay_type == 'H'
                            ? std::min<int64_t>(4000, std::llround(employee.hours * 100.0) / 2)
                            : 4000;
  schedule_leave(calendar, employee, employee.vacation, block, kVacationPays,
                 std::size(kVacationPays), &w.vacation_at);
  schedule_leave(calendar, employee, employee.sick, 800, kSickPays, std::size(kSickPays),
                 &w.sick_at);

  // Must run in date order for the wage limits. It must also finish before the sort, which moves
  // the lines that earnings_at points to.
  for (const DemoPayDate& date : calendar.pays) pay_one(w, date);

  // Earnings lines in code order, as the chain is written.
  std::sort(w.pay.earnings.begin(), w.pay.earnings.end(),
            [](const DemoEarningsLine& a, const DemoEarningsLine& b) { return a.code < b.code; });
  // Rates of lines made ahead of their first use.
  for (DemoEarningsLine& line : w.pay.earnings) {
    // Lines made up front were stored with rate 0, and later use did not change it. Roles not paid
    // by the hour, such as commission, keep 0.
    if (line.rate != 0 || employee.status == 'C') continue;
    const std::string& role = office.earnings[static_cast<size_t>(line.code - 1)].role;
    const double hourly = employee.pay_type == 'H' ? employee.rate : employee.salary / kSalariedHoursAYear;
    if (role == "regular" || role == "driver" || role == "holiday" || role == "vacation" || role == "sick") {
      line.rate = hourly;
    } else if (role == "overtime") {
      line.rate = hourly * office.defaults.overtime_factor;
    } else if (role == "double_time") {
      line.rate = hourly * 2.0;
    }
  }
  return w.pay;
}
