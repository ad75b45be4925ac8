/*
 * Turns the demo's office, employees, pay and sums into the fields of the system's records. Each
 * fill function hands field numbers and values to a DemoRecord and leaves adding or writing the
 * record to its caller. The field numbers stand in one namespace per record kind, as the same
 * number can mean different fields in different kinds. DemoTotals gathers sums as each employee's
 * pay is added; the earnings code, department and class records and the ledger balances read them,
 * so the employees must all have been added before those are filled.
 */
#include "demo_records.h"

#include <cmath>

namespace {

// Employee file, data record.
namespace employee {
// The six chain ends are written by fill_chains, once the chain records have numbers; the rest of
// this namespace is written by fill_employee.
constexpr uint16_t kFirstDeduction = 8;
constexpr uint16_t kLastDeduction = 9;
constexpr uint16_t kFirstEarnings = 10;
constexpr uint16_t kLastEarnings = 11;
constexpr uint16_t kFirstHistory = 12;
constexpr uint16_t kLastHistory = 13;
constexpr uint16_t kSocialSecurity = 14;
constexpr uint16_t kNumber = 16;
constexpr uint16_t kName = 17;
constexpr uint16_t kAddress1 = 18;
constexpr uint16_t kAddress2 = 19;
constexpr uint16_t kCity = 20;
constexpr uint16_t kState = 21;
constexpr uint16_t kZip = 22;
constexpr uint16_t kPhone = 23;
constexpr uint16_t kDepartment = 24;
constexpr uint16_t kPayType = 25;
constexpr uint16_t kPayFrequency = 26;
constexpr uint16_t kPayRate = 27;
constexpr uint16_t kHireDate = 28;
constexpr uint16_t kTerminationDate = 29;
constexpr uint16_t kBirthDate = 30;
constexpr uint16_t kMarital = 31;
constexpr uint16_t kFederalAllowances = 32;
constexpr uint16_t kStateAllowances = 33;
constexpr uint16_t kExtraWithholding = 34;
constexpr uint16_t kLastPayDate = 37;
constexpr uint16_t kPensionPlan = 39;
constexpr uint16_t kReceivablesRecord = 42;
constexpr uint16_t kStatus = 43;
// Month, quarter and year of: gross pay 52 + 5p, regular hours 53 + 5p,
// overtime 54 + 5p, double time 55 + 5p, leave 56 + 5p (p = 0, 1, 2).
constexpr uint16_t kGross = 52;
constexpr uint16_t kVacationHours = 76;
constexpr uint16_t kSickHours = 79;
constexpr uint16_t kPersonalHours = 82;
// Hours worked 80 + 7p, quantity 82 + 7p, supplementary 85 + 7p (p = 1, 2, 3).
constexpr uint16_t hours_worked(int p) { return static_cast<uint16_t>(87 + 7 * p); }
// With p counted from 0 the quantities are in 89, 96 and 103, between the hours worked (87, 94,
// 101) and the supplementary amounts (92, 99, 106).
constexpr uint16_t quantity(int p) { return static_cast<uint16_t>(89 + 7 * p); }
constexpr uint16_t supplementary(int p) { return static_cast<uint16_t>(92 + 7 * p); }
constexpr uint16_t kAllocation = 108;  // 108, 109, 110
constexpr uint16_t kW2Printed = 336;
}  // namespace employee

// Employee file, control record: the payroll defaults.
namespace defaults {
constexpr uint16_t kPayrollAccount = 15;
// The four decimals settings are not in one run: fields 18, 29, 19 and 20 take entries 0, 1, 2 and
// 3 of the defaults' array.
constexpr uint16_t kDecimals1 = 18;
constexpr uint16_t kDecimals3 = 19;
constexpr uint16_t kDecimals5 = 20;
constexpr uint16_t kHoursFormat = 26;
constexpr uint16_t kStandardHours = 27;
constexpr uint16_t kMinimumRate = 28;
constexpr uint16_t kDecimals2 = 29;
constexpr uint16_t kSetUpMark = 30;
constexpr uint16_t kOvertimeFactor = 31;
constexpr uint16_t kNoticeFlag = 32;
constexpr uint16_t kPayFrequency = 33;
constexpr uint16_t kPeriodEndDate = 34;
constexpr uint16_t kLastCheckNumber = 35;
constexpr uint16_t kFederalId = 330;
constexpr uint16_t kLedgerCompany = 336;
constexpr uint16_t kReceivablesCompany = 337;
constexpr uint16_t kNoticeSwitch = 338;
constexpr uint16_t kStateId = 345;
constexpr uint16_t kLocalId = 346;
constexpr uint16_t kList1InUse = 370;
constexpr uint16_t kList1First = 371;  // code 371 + 2i, flags 372 + 2i
constexpr uint16_t kList2InUse = 391;
constexpr uint16_t kList2First = 392;  // code 392 + i
// The field numbers bound both lists: ten pairs from 371 end at 390, and 391 is already the second
// list's mark. Twelve single codes from 392 end at 403.
constexpr int kList1Entries = 10;
constexpr int kList2Entries = 12;
}  // namespace defaults

// Chain records (files 16, 17 and 18).
constexpr uint16_t kOwner = 5;
// add_to_chain in demo_store.cpp sets this field by the literal 6, so the two must change
// together.
constexpr uint16_t kNext = 6;
constexpr uint16_t kPrevious = 7;

namespace deduction_record {
constexpr uint16_t kCode = 294;
constexpr uint16_t kEmployeeRate = 300;
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(295 + 2 * p); }  // p = 0, 1, 2
}  // namespace deduction_record

namespace earnings_record {
constexpr uint16_t kRate = 304;
constexpr uint16_t kCode = 309;
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(310 + 5 * p); }
constexpr uint16_t quantity(int p) { return static_cast<uint16_t>(312 + 5 * p); }
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(313 + 5 * p); }
}  // namespace earnings_record

namespace history {
constexpr uint16_t kDate = 325;
constexpr uint16_t kDescription = 326;
}  // namespace history

namespace earnings_code {
constexpr uint16_t kDescription = 112;
constexpr uint16_t kAccount = 114;
constexpr uint16_t kMinimumRateTest = 116;
constexpr uint16_t kFirstExcluded = 121;  // to 130
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(131 + 5 * p); }
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(132 + 5 * p); }
constexpr uint16_t kStateCode = 331;
constexpr uint16_t kLocalCode = 332;
constexpr uint16_t kPremium = 358;
}  // namespace earnings_code

namespace deduction_code {
constexpr uint16_t kDescription = 201;
constexpr uint16_t kCalculation = 202;
constexpr uint16_t kRate = 203;
constexpr uint16_t kWageLimit = 204;
constexpr uint16_t kAccount = 205;
constexpr uint16_t kStateCode = 331;
constexpr uint16_t kLocalCode = 332;
constexpr uint16_t kType = 333;
}  // namespace deduction_code

namespace department {
constexpr uint16_t kCode = 241;
constexpr uint16_t kDescription = 242;
constexpr uint16_t kAccount = 243;
// Each period takes four numbers, of which the first and the last are used here: 244 and 247, 248
// and 251, 252 and 255.
constexpr uint16_t wages(int p) { return static_cast<uint16_t>(244 + 4 * p); }
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(247 + 4 * p); }
}  // namespace department

namespace check {
constexpr uint16_t kNumber = 256;
constexpr uint16_t kDate = 257;
constexpr uint16_t kGross = 258;
constexpr uint16_t kNet = 259;
constexpr uint16_t kVoid = 260;
}  // namespace check

namespace compensation {
constexpr uint16_t kCode = 261;
constexpr uint16_t kDescription = 262;
constexpr uint16_t kRate = 263;
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(264 + p); }
constexpr uint16_t wages(int p) { return static_cast<uint16_t>(267 + p); }
}  // namespace compensation

namespace job {
constexpr uint16_t kNumber = 280;
constexpr uint16_t kDescription = 281;
constexpr uint16_t kAccount = 282;
constexpr uint16_t hours(int p) { return static_cast<uint16_t>(283 + p); }
constexpr uint16_t amount(int p) { return static_cast<uint16_t>(286 + p); }
}  // namespace job

namespace ledger_account {
constexpr uint16_t kNumber = 10;
constexpr uint16_t kDescription = 11;
constexpr uint16_t kType = 12;
constexpr uint16_t kBalance = 13;
}  // namespace ledger_account

namespace salesperson {
constexpr uint16_t kCode = 20;
constexpr uint16_t kName = 21;
constexpr uint16_t kBalance = 22;
constexpr uint16_t kReceiptsPeriod = 28;
constexpr uint16_t kReceiptsYear = 33;
}  // namespace salesperson

std::string letter(bool yes) { return yes ? "Y" : "N"; }

// A department's sums, zero for a department no employee works in.
PeriodAmounts department_sums(const std::map<std::string, PeriodAmounts>& sums,
                              const std::string& code) {
  // find is used because the map is const, and indexing with [] would add an entry for a missing
  // code.
  const auto found = sums.find(code);
  return found != sums.end() ? found->second : PeriodAmounts();
}

}  // namespace

// Fills the employee fields except the chain ends, from three sources: the person, the office's
// pay frequency and the sums by period, which come ready from pay. The pay rate, the termination
// date and the pension letter depend on a test made here.
void fill_employee(DemoRecord& r, const DemoCompany& office, const DemoEmployee& e,
                   const DemoPay& pay, int32_t salesperson_record) {
  using namespace employee;
  r.text(kNumber, e.number);
  r.text(kName, e.name);
  r.text(kDepartment, e.department);
  r.text(kStatus, std::string(1, e.status));
  r.text(kSocialSecurity, e.ssn);
  r.text(kAddress1, e.address[0]);
  r.text(kAddress2, e.address[1]);
  r.text(kCity, e.city);
  r.text(kState, e.state);
  r.text(kZip, e.zip);
  r.text(kPhone, e.phone);
  r.text(kPayType, std::string(1, e.pay_type));
  r.text(kPayFrequency, office.defaults.pay_frequency);
  // The hourly rate, or the salary (a contractor's fee) of one pay.
  double rate = e.rate;
  // The status is tested before the pay type, so a contractor gets the fee even when the pay type
  // is S.
  if (e.status == 'C') {
    rate = e.fee;
  } else if (e.pay_type == 'S') {
    // One of 24 equal pays, rounded to the cent: a salary of 50000 gives 5000000 / 24 = 208333.33,
    // rounded to 208333 cents, so the rate is 2083.33.
    rate = static_cast<double>(std::llround(e.salary * 100.0 / 24.0)) / 100.0;
  }
  r.number(kPayRate, rate);
  r.number(kHireDate, e.hired);
  // An end date is written only with status T; otherwise the field is 0, even if e.ended holds a
  // day.
  r.number(kTerminationDate, e.status == 'T' ? e.ended : 0);
  r.number(kBirthDate, e.born);
  r.text(kMarital, std::string(1, e.marital));
  r.number(kFederalAllowances, e.allowances);
  r.number(kStateAllowances, e.allowances);
  r.number(kExtraWithholding, e.extra_withholding);
  r.number(kLastPayDate, pay.last_pay_day);
  r.text(kPensionPlan, letter(e.deferral > 0));
  r.number(kReceivablesRecord, salesperson_record);
  for (int p = 0; p < kPeriods; ++p) {
    // Five fields per period follow each other from base: 52 to 56, 57 to 61 and 62 to 66. The
    // offsets 1 to 4 below rely on that order.
    const uint16_t base = static_cast<uint16_t>(kGross + 5 * p);
    r.number(base, pay.gross.value(p));
    r.number(static_cast<uint16_t>(base + 1), pay.regular_hours.value(p));
    r.number(static_cast<uint16_t>(base + 2), pay.overtime_hours.value(p));
    r.number(static_cast<uint16_t>(base + 3), pay.double_time_hours.value(p));
    r.number(static_cast<uint16_t>(base + 4), pay.leave_hours.value(p));
    r.number(hours_worked(p), pay.hours_worked.value(p));
    r.number(quantity(p), pay.weeks.value(p));
    r.number(supplementary(p), pay.tips.value(p));
    r.number(static_cast<uint16_t>(kAllocation + p), 0.0);
  }
  r.number(kVacationHours, e.vacation_left);
  r.number(kSickHours, e.sick_left);
  r.number(kPersonalHours, 0.0);
  r.text(kW2Printed, "");
}

// Writes the six chain ends and nothing else, so it can be applied to a record read back from the
// file without touching the rest. An empty chain has 0 at both ends.
void fill_chains(DemoRecord& r, const DemoChains& c) {
  using namespace employee;
  r.number(kFirstDeduction, c.first_deduction);
  r.number(kLastDeduction, c.last_deduction);
  r.number(kFirstEarnings, c.first_earnings);
  r.number(kLastEarnings, c.last_earnings);
  r.number(kFirstHistory, c.first_history);
  r.number(kLastHistory, c.last_history);
}

// Fills one link of an employee's earnings chain. employee is the owner's record number and next
// that of the following link, or 0 at the end. A link being added has no follower yet, so
// demo_store.cpp passes 0 and sets the field when the next link is added.
void fill_earnings_record(DemoRecord& r, int32_t employee, int32_t next,
                          const DemoEarningsLine& line) {
  using namespace earnings_record;
  r.number(kOwner, employee);
  r.number(kNext, next);
  r.number(kCode, line.code);
  r.number(kRate, line.rate);
  for (int p = 0; p < kPeriods; ++p) {
    r.number(hours(p), line.hours.value(p));
    r.number(quantity(p), line.quantity.value(p));
    r.number(amount(p), line.amount.value(p));
  }
}

// Linked forward only, like the earnings record, but with just an amount for each period.
void fill_deduction_record(DemoRecord& r, int32_t employee, int32_t next,
                           const DemoDeductionLine& line) {
  using namespace deduction_record;
  r.number(kOwner, employee);
  r.number(kNext, next);
  r.number(kCode, line.code);
  r.number(kEmployeeRate, line.employee_rate);
  for (int p = 0; p < kPeriods; ++p) r.number(amount(p), line.amount.value(p));
}

// History is the one chain linked both ways. previous is known when the entry is added, as the
// entry before it already has a record number (0 for the first entry), while next is known only
// once a later entry exists.
void fill_history_record(DemoRecord& r, int32_t employee, int32_t next, int32_t previous,
                         const DemoHistoryEntry& entry) {
  r.number(kOwner, employee);
  r.number(kNext, next);
  r.number(kPrevious, previous);
  r.number(history::kDate, entry.day);
  r.text(history::kDescription, entry.text);
}

// One slot more than there are codes, so that a code numbered from 1 is its own index: five
// earnings codes give slots 0 to 5.
DemoTotals::DemoTotals(const DemoCompany& office)
    : code_hours(office.earnings.size() + 1),
      code_amounts(office.earnings.size() + 1),
      withheld_last_pay(office.deductions.size() + 1, 0) {}

void DemoTotals::add(const DemoEmployee& e, const DemoPay& pay) {
  for (const DemoEarningsLine& line : pay.earnings) {
    // A code without a slot is left out of the sums: with five codes the size is 6, so 5 counts
    // and 6 is skipped. The sign is tested first because the cast would turn a negative code into
    // a huge index.
    if (line.code <= 0 || static_cast<size_t>(line.code) >= code_hours.size()) continue;
    code_hours[static_cast<size_t>(line.code)].add(line.hours);
    code_amounts[static_cast<size_t>(line.code)].add(line.amount);
  }
  for (const DemoDeductionLine& line : pay.deductions) {
    if (line.code <= 0 || static_cast<size_t>(line.code) >= withheld_last_pay.size()) continue;
    // Only the last pay's withholding is summed, in cents, because that is what account_balance
    // shows for a liability.
    withheld_last_pay[static_cast<size_t>(line.code)] += line.last_pay;
  }
  // [] starts a department at zero with its first employee; departments without employees stay out
  // of the map, which department_sums allows for.
  department_wages[e.department].add(pay.gross);
  // Department hours count work and leave together: 150 worked and 8 on leave make 158. The sum is
  // made in a copy because pay must stay as it is.
  PeriodAmounts hours = pay.hours_worked;
  hours.add(pay.leave_hours);
  department_hours[e.department].add(hours);
  checks += static_cast<int32_t>(pay.checks.size());
}

// Fills the one control record of the employee file, not a new data record. The caller reads that
// record before this and writes it back afterwards.
void fill_defaults(DemoRecord& r, const DemoCompany& office, int32_t last_check) {
  using namespace defaults;
  const DemoDefaults& d = office.defaults;
  r.text(kFederalId, d.federal_id);
  r.text(kStateId, d.state_id);
  r.text(kLocalId, d.local_id);
  r.number(kDecimals1, d.decimals[0]);
  r.number(kDecimals2, d.decimals[1]);
  r.number(kDecimals3, d.decimals[2]);
  r.number(kDecimals5, d.decimals[3]);
  r.number(kHoursFormat, d.hours_format);
  r.number(kStandardHours, d.standard_hours);
  r.number(kMinimumRate, d.minimum_hourly_rate);
  r.number(kOvertimeFactor, d.overtime_factor);
  r.text(kPayFrequency, d.pay_frequency);
  r.number(kPeriodEndDate, office.as_of);
  r.number(kLastCheckNumber, last_check);
  // The defaults have been set up once: a change of the hours format
  // converts the hours from now on.
  r.number(kSetUpMark, 1);
  r.text(kNoticeFlag, d.notice_flag);
  r.text(kNoticeSwitch, d.notice_switch);
  r.text(kLedgerCompany, d.ledger_company);
  r.text(kPayrollAccount, d.ledger_payroll_account);
  r.text(kReceivablesCompany, d.receivables_company);
  r.text(kList1InUse, letter(!d.benefits_1.empty()));
  // All ten pairs are written, used or not, because the record came from the file and an old entry
  // could otherwise stay behind. With three benefits, 371 to 376 get codes and flags and 377 to
  // 390 get 0.
  for (int i = 0; i < kList1Entries; ++i) {
    const bool used = static_cast<size_t>(i) < d.benefits_1.size();
    r.number(static_cast<uint16_t>(kList1First + 2 * i), used ? d.benefits_1[static_cast<size_t>(i)].deduction : 0);
    r.number(static_cast<uint16_t>(kList1First + 2 * i + 1), used ? d.benefits_1[static_cast<size_t>(i)].flags : 0);
  }
  r.text(kList2InUse, letter(!d.benefits_2.empty()));
  // Padded in the same way, with single codes: five entries fill 392 to 396, and 397 to 403 get 0.
  for (int i = 0; i < kList2Entries; ++i) {
    const bool used = static_cast<size_t>(i) < d.benefits_2.size();
    r.number(static_cast<uint16_t>(kList2First + i), used ? d.benefits_2[static_cast<size_t>(i)] : 0);
  }
}

// number is the code's own number, counted from 1, and picks its sums in totals.
void fill_earnings_code(DemoRecord& r, const DemoEarningsCode& code, const DemoTotals& totals,
                        int number) {
  using namespace earnings_code;
  r.text(kDescription, code.description);
  r.text(kAccount, code.account);
  r.text(kMinimumRateTest, letter(code.minimum_rate_test));
  r.number(kPremium, code.premium);
  r.number(kStateCode, code.state);
  r.number(kLocalCode, code.local);
  for (int i = 0; i < 10; ++i) {
    const bool used = static_cast<size_t>(i) < code.excluded.size();
    r.number(static_cast<uint16_t>(kFirstExcluded + i), used ? code.excluded[static_cast<size_t>(i)] : 0);
  }
  const size_t at = static_cast<size_t>(number);
  for (int p = 0; p < kPeriods; ++p) {
    // A number past the end of the totals gives zeros instead of a read outside the vector.
    r.number(hours(p), at < totals.code_hours.size() ? totals.code_hours[at].value(p) : 0.0);
    r.number(amount(p), at < totals.code_amounts.size() ? totals.code_amounts[at].value(p) : 0.0);
  }
}

void fill_deduction_code(DemoRecord& r, const DemoDeductionCode& code) {
  using namespace deduction_code;
  r.text(kDescription, code.description);
  r.number(kType, code.type);
  r.number(kStateCode, code.state);
  r.number(kLocalCode, code.local);
  r.text(kCalculation, std::string(1, code.calculation));
  r.number(kRate, code.rate);
  r.number(kWageLimit, code.wage_limit);
  r.text(kAccount, code.account);
}

void fill_department(DemoRecord& r, const DemoDepartment& d, const DemoTotals& totals) {
  using namespace department;
  r.text(kCode, d.code);
  r.text(kDescription, d.description);
  r.text(kAccount, d.account);
  // The long names are needed: locals called wages and hours would hide the field number functions
  // that the loop calls.
  const PeriodAmounts department_wages = department_sums(totals.department_wages, d.code);
  const PeriodAmounts department_hours = department_sums(totals.department_hours, d.code);
  for (int p = 0; p < kPeriods; ++p) {
    r.number(wages(p), department_wages.value(p));
    r.number(hours(p), department_hours.value(p));
  }
}

void fill_compensation_class(DemoRecord& r, const DemoCompany& office,
                             const DemoCompensationClass& c, const DemoTotals& totals) {
  using namespace compensation;
  r.text(kCode, c.code);
  r.text(kDescription, c.description);
  r.number(kRate, c.rate);
  PeriodAmounts class_hours;
  PeriodAmounts class_wages;
  for (const DemoDepartment& d : office.departments) {
    // DemoTotals keeps no sums by class, so they are gathered from the departments that name it.
    // Two departments with 100.00 and 250.00 in wages give 350.00; a class that no department
    // names gets zeros.
    if (d.compensation_class != c.code) continue;
    class_wages.add(department_sums(totals.department_wages, d.code));
    class_hours.add(department_sums(totals.department_hours, d.code));
  }
  for (int p = 0; p < kPeriods; ++p) {
    r.number(hours(p), class_hours.value(p));
    r.number(wages(p), class_wages.value(p));
  }
}

// DemoTotals keeps no sums by job either, so the hours and amounts are taken from the office
// description as they stand.
void fill_job(DemoRecord& r, const DemoJob& j) {
  using namespace job;
  r.text(kNumber, j.number);
  r.text(kDescription, j.description);
  r.text(kAccount, j.account);
  for (int p = 0; p < kPeriods; ++p) {
    r.number(hours(p), j.hours[static_cast<size_t>(p)]);
    r.number(amount(p), j.amounts[static_cast<size_t>(p)]);
  }
}

// employee is the owner's record number, not the employee number; number is the check's own, given
// out by the caller.
void fill_check(DemoRecord& r, int32_t employee, int32_t number, const DemoCheck& c) {
  r.number(kOwner, employee);
  r.number(check::kNumber, number);
  r.number(check::kDate, c.day);
  // Check amounts are held in whole cents, while the record takes a decimal amount: 123456 becomes
  // 1234.56.
  r.number(check::kGross, static_cast<double>(c.gross) / 100.0);
  r.number(check::kNet, static_cast<double>(c.net) / 100.0);
  r.text(check::kVoid, "");
}

// Adds in whole cents and converts once at the end, so that the sum gathers no rounding errors.
// Several codes may name the same account, and all of them count; an account that no code names
// and that has no balance of its own gets 0.
double account_balance(const DemoCompany& office, const DemoAccount& account,
                       const DemoTotals& totals) {
  // A given balance wins outright: nothing from the payroll is added to it, even if codes name the
  // account.
  if (account.has_balance) return account.balance;
  int64_t cents = 0;
  // c is the code number counted from 1, so its definition is at c - 1 while its sums are at c.
  for (size_t c = 1; c <= office.earnings.size(); ++c) {
    if (office.earnings[c - 1].account == account.number && c < totals.code_amounts.size()) {
      // Earnings count with the whole year: 120000 and 30050 cents from two codes on one account
      // make 150050, a balance of 1500.50.
      cents += totals.code_amounts[c].v[kYear];
    }
  }
  for (size_t c = 1; c <= office.deductions.size(); ++c) {
    if (office.deductions[c - 1].account == account.number && c < totals.withheld_last_pay.size()) {
      cents += totals.withheld_last_pay[c];
    }
  }
  return static_cast<double>(cents) / 100.0;
}

void fill_account(DemoRecord& r, const DemoAccount& account, double balance) {
  using namespace ledger_account;
  r.text(kNumber, account.number);
  r.text(kDescription, account.description);
  r.text(kType, account.type);
  r.number(kBalance, balance);
}

// Payroll sums play no part here; the balance and receipts come straight from the office
// description.
void fill_salesperson(DemoRecord& r, const DemoSalesperson& s) {
  using namespace salesperson;
  r.text(kCode, s.code);
  r.text(kName, s.name);
  r.number(kBalance, s.balance);
  r.number(kReceiptsPeriod, s.receipts_period);
  r.number(kReceiptsYear, s.receipts_year);
}
