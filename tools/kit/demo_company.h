// The demo company as its readable sources describe it (data/demo/
// office.toml and employees.toml): the payroll settings and code tables,
// the linked general-ledger and receivables records, and the people with
// the facts their pay is worked out from (demo_pay.h).
//
//   SourceProblems problems;
//   DemoCompany office;
//   if (!read_demo_company(QX_DATA_DIR "/demo", &office, &problems)) ...
//
// Codes are numbered by their place in the source (the first earnings code
// is code 1): an earnings or deduction code is the record number of its
// code file, and the files are filled in that order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "source_document.h"

// The three periods every amount is kept for.
constexpr int kMonth = 0;
constexpr int kQuarter = 1;
constexpr int kYear = 2;
constexpr int kPeriods = 3;

struct DemoBracket {
  double over = 0;     // wages of the pay above this
  double percent = 0;  // are taxed at this percent
};

struct DemoWithholding {
  double allowance = 0;  // taken off the wages for each allowance
  std::vector<DemoBracket> single;
  std::vector<DemoBracket> married;
};

struct DemoBenefit {
  int deduction = 0;   // deduction code
  uint8_t flags = 0;   // bit n for flag n
};

struct DemoDefaults {
  std::string federal_id;
  std::string state_id;
  std::string local_id;
  std::string pay_frequency;
  std::array<uint8_t, 4> decimals{};  // classes 1, 2, 3 and 5
  uint8_t hours_format = 0;
  double standard_hours = 0;
  double minimum_hourly_rate = 0;
  double overtime_factor = 0;
  std::string ledger_company = "00";
  std::string ledger_payroll_account;
  std::string receivables_company = "00";
  std::string notice_switch;
  std::string notice_flag;
  std::vector<DemoBenefit> benefits_1;  // up to 10
  std::vector<int> benefits_2;          // earnings codes, up to 12
};

// What an earnings code is for, and for deductions of type 5 who has them.
constexpr const char* kEarningsRoles[] = {"regular",    "overtime", "double_time", "holiday",
                                          "vacation",   "sick",     "commission",  "bonus",
                                          "vehicle",    "driver",   "contract"};
constexpr const char* kDeductionRoles[] = {"deferral", "health", "uniform"};

struct DemoEarningsCode {
  std::string description;
  std::string role;
  std::string account;
  uint8_t state = 0;
  uint8_t local = 0;
  uint8_t premium = 0;           // 1 time and a half, 2 double time
  bool minimum_rate_test = false;
  std::vector<int> excluded;     // deduction codes, up to 10
};

// Deduction types.
constexpr int kDeductionStateLocal = 0;
constexpr int kDeductionFederal = 1;
constexpr int kDeductionSocialSecurity = 2;
constexpr int kDeductionFederalUnemployment = 3;
constexpr int kDeductionStateUnemployment = 4;
constexpr int kDeductionOther = 5;

struct DemoDeductionCode {
  std::string description;
  std::string role;  // type 5 only: deferral, health, uniform; empty none
  uint8_t type = kDeductionOther;
  uint8_t state = 0;
  uint8_t local = 0;
  char calculation = 'P';  // 'P' percent of the wages, 'A' an amount each pay
  double rate = 0;
  double wage_limit = 0;   // 0 none
  std::string account;
};

struct DemoDepartment {
  std::string code;
  std::string description;
  std::string account;
  std::string compensation_class;
};

struct DemoCompensationClass {
  std::string code;
  std::string description;
  double rate = 0;
};

struct DemoJob {
  std::string number;
  std::string description;
  std::string account;
  std::array<double, kPeriods> hours{};
  std::array<double, kPeriods> amounts{};
};

struct DemoAccount {
  std::string number;
  std::string description;
  std::string type;
  bool has_balance = false;  // given in the source; otherwise the payroll's
  double balance = 0;
};

struct DemoSalesperson {
  std::string code;
  std::string name;
  double balance = 0;
  double receipts_period = 0;  // the quarter to date
  double receipts_year = 0;
};

struct DemoHistoryEntry {
  int32_t day = 0;  // day number
  std::string text;
};

struct DemoEmployee {
  std::string number;
  std::string name;
  std::string department;
  char status = 'A';  // A, I, T, C
  std::string ssn;
  std::array<std::string, 2> address;
  std::string city;
  std::string state;
  std::string zip;
  std::string phone;
  int32_t born = 0;
  int32_t hired = 0;
  int32_t ended = 0;  // I and T: the last day worked
  char marital = 'S';
  int allowances = 0;
  char pay_type = 'H';
  bool tipped = false;
  double rate = 0;     // an hour
  double salary = 0;   // a year
  double fee = 0;      // a contractor's, each month
  double hours = 0;    // regular hours a pay
  double overtime = 0;
  double vacation = 0;
  double sick = 0;
  double vacation_left = 0;
  double sick_left = 0;
  double commission = 0;
  double bonus = 0;
  double tips = 0;
  double vehicle = 0;
  double deferral = 0;  // percent
  double health = 0;
  bool uniform = false;
  double extra_withholding = 0;
  int salesperson = 0;  // 1-based place in the salespeople, 0 none
  std::vector<DemoHistoryEntry> history;  // in date order
};

struct DemoCompany {
  int32_t as_of = 0;  // day number of the last pay date
  int32_t first_check = 1;
  std::vector<int32_t> holidays;
  DemoDefaults defaults;
  DemoWithholding withholding;
  std::vector<DemoEarningsCode> earnings;
  std::vector<DemoDeductionCode> deductions;
  std::vector<DemoDepartment> departments;
  std::vector<DemoCompensationClass> classes;
  std::vector<DemoJob> jobs;
  std::vector<DemoAccount> accounts;
  std::vector<DemoSalesperson> salespeople;
  std::vector<DemoEmployee> employees;

  // The code of a description (1-based), 0 when there is none.
  int earnings_code(const std::string& description) const;
  int deduction_code(const std::string& description) const;
  // The first code of a role, 0 when none has it.
  int earnings_role(const std::string& role) const;
  int deduction_role(const std::string& role) const;
  const DemoDepartment* department(const std::string& code) const;
};

// Reads office.toml and employees.toml of directory (without the
// employees when with_employees is false: qxkit synth makes its own).
// Every problem is recorded with its line; false when there was one.
bool read_demo_company(const std::string& directory, DemoCompany* office, SourceProblems* problems,
                      bool with_employees = true);
