// The pay of a demo employee, worked out pay by pay over the pay dates of
// the year up to the office's as-of date: the earnings and deductions of
// each pay go into the month, the quarter and the year to date that the
// pay date falls in. Amounts are kept in cents and hours in hundredths, as
// whole numbers, so that the month's figures are part of the quarter's and
// the quarter's of the year's exactly.
//
//   const DemoCalendar calendar = demo_calendar(office.as_of);
//   const DemoPay pay = work_out_pay(office, calendar, office.employees[0]);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo_company.h"

// An amount of each period (month, quarter, year to date), in hundredths.
struct PeriodAmounts {
  std::array<int64_t, kPeriods> v{};

  // Adds amount to the periods of mask (bit 0 month, 1 quarter, 2 year).
  void add(int mask, int64_t amount) {
    for (int p = 0; p < kPeriods; ++p) {
      if (mask & (1 << p)) v[static_cast<size_t>(p)] += amount;
    }
  }
  void add(const PeriodAmounts& other) {
    for (size_t p = 0; p < v.size(); ++p) v[p] += other.v[p];
  }
  double value(int period) const { return static_cast<double>(v[static_cast<size_t>(period)]) / 100.0; }
};

struct DemoPayDate {
  int32_t day = 0;
  int32_t period_start = 0;  // the day after the pay date before
  int periods = 0;           // mask: bit 0 in the month, 1 the quarter, 2 the year to date
  bool month_end = false;
  int index = 0;             // 0 for the first pay of the year
};

struct DemoCalendar {
  int32_t as_of = 0;
  std::vector<DemoPayDate> pays;  // the 15th and the last day of each month, up to as_of
};

DemoCalendar demo_calendar(int32_t as_of);

struct DemoEarningsLine {
  int code = 0;
  double rate = 0;  // paid an hour, 0 for amounts not paid by the hour
  PeriodAmounts hours;
  PeriodAmounts quantity;  // weeks worked, on the employee's main earnings
  PeriodAmounts amount;
};

struct DemoDeductionLine {
  int code = 0;
  double employee_rate = 0;  // the employee's own percent or amount, 0 the code's
  PeriodAmounts amount;
  int64_t last_pay = 0;      // withheld on the as-of pay date
};

struct DemoCheck {
  int32_t day = 0;
  int64_t gross = 0;  // cents
  int64_t net = 0;
};

struct DemoPay {
  std::vector<DemoEarningsLine> earnings;      // in code order
  std::vector<DemoDeductionLine> deductions;   // in code order
  PeriodAmounts gross;
  PeriodAmounts regular_hours;
  PeriodAmounts overtime_hours;
  PeriodAmounts double_time_hours;
  PeriodAmounts leave_hours;    // holiday, vacation and sick hours paid
  PeriodAmounts hours_worked;
  PeriodAmounts weeks;
  PeriodAmounts tips;           // reported: the supplementary amounts
  std::vector<DemoCheck> checks;
  int32_t last_pay_day = 0;     // 0 when the employee was not paid this year
};

// The employee's pay. With every_code each earnings code up to
// earnings_codes and each deduction code up to deduction_codes gets its
// line, used or not (qxkit synth gives every employee chains of one length).
DemoPay work_out_pay(const DemoCompany& office, const DemoCalendar& calendar,
                     const DemoEmployee& employee, int earnings_codes = 0,
                     int deduction_codes = 0);

// Day numbers from and to the calendar: year (1900 to 2099), month, day.
int32_t demo_day(int year, int month, int day);
void demo_date_parts(int32_t day, int* year, int* month, int* day_of_month);
