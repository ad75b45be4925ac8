// The records of the demo company, field by field: what goes into an
// employee, an earnings or deduction record, a history entry and the other
// records of the payroll, general-ledger and receivables files. The field
// numbers are those of the module's data dictionary (data/QXPR01FR.toml,
// QXGL01FR.toml, QXAR01FR.toml).
//
// A record is filled through a DemoRecord, which either stores the fields
// through the system's field binding into an open file's record buffer
// (qxkit demo, demo_store.h) or encodes them into a record image by the
// dictionary's offsets (qxkit synth, demo_bulk.h), so both write the same
// fields the same way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "demo_company.h"
#include "demo_pay.h"

class DemoRecord {
 public:
  virtual ~DemoRecord() = default;
  virtual void text(uint16_t field, const std::string& value) = 0;
  virtual void number(uint16_t field, double value) = 0;
};

// File numbers.
namespace demo_file {
constexpr int kEmployees = 1;
constexpr int kEarningsCodes = 5;
constexpr int kDeductionCodes = 6;
constexpr int kDepartments = 9;
constexpr int kChecks = 11;
constexpr int kCompensationClasses = 13;
constexpr int kJobs = 14;
constexpr int kEmployeeDeductions = 16;
constexpr int kEmployeeEarnings = 17;
constexpr int kHistory = 18;
constexpr int kLedgerAccounts = 2;       // of QXGL
constexpr int kSalespeople = 9;          // of QXAR
}  // namespace demo_file

// The chains of one employee, as record numbers.
struct DemoChains {
  int32_t first_deduction = 0;
  int32_t last_deduction = 0;
  int32_t first_earnings = 0;
  int32_t last_earnings = 0;
  int32_t first_history = 0;
  int32_t last_history = 0;
};

// The employee record without its chains (they follow once the chain
// records are written). salesperson_record is the receivables record.
void fill_employee(DemoRecord& r, const DemoCompany& office, const DemoEmployee& e,
                   const DemoPay& pay, int32_t salesperson_record);
void fill_chains(DemoRecord& r, const DemoChains& chains);
void fill_earnings_record(DemoRecord& r, int32_t employee, int32_t next,
                          const DemoEarningsLine& line);
void fill_deduction_record(DemoRecord& r, int32_t employee, int32_t next,
                           const DemoDeductionLine& line);
void fill_history_record(DemoRecord& r, int32_t employee, int32_t next, int32_t previous,
                         const DemoHistoryEntry& entry);

// The sums over all employees that the code, department and class records
// and the ledger carry.
struct DemoTotals {
  std::vector<PeriodAmounts> code_hours;   // by earnings code (index 0 unused)
  std::vector<PeriodAmounts> code_amounts;
  std::map<std::string, PeriodAmounts> department_wages;
  std::map<std::string, PeriodAmounts> department_hours;
  std::vector<int64_t> withheld_last_pay;  // by deduction code, cents
  int32_t checks = 0;                      // pay checks written

  explicit DemoTotals(const DemoCompany& office);
  void add(const DemoEmployee& e, const DemoPay& pay);
};

void fill_defaults(DemoRecord& r, const DemoCompany& office, int32_t last_check);
void fill_earnings_code(DemoRecord& r, const DemoEarningsCode& code, const DemoTotals& totals,
                        int number);
void fill_deduction_code(DemoRecord& r, const DemoDeductionCode& code);
void fill_department(DemoRecord& r, const DemoDepartment& d, const DemoTotals& totals);
void fill_compensation_class(DemoRecord& r, const DemoCompany& office,
                             const DemoCompensationClass& c, const DemoTotals& totals);
void fill_job(DemoRecord& r, const DemoJob& job);
void fill_check(DemoRecord& r, int32_t employee, int32_t number, const DemoCheck& check);
// The balance of an account: the source's, or the payroll's for accounts
// that codes name (expense: the year's earnings; liability: the last pay's
// withholding).
double account_balance(const DemoCompany& office, const DemoAccount& account,
                       const DemoTotals& totals);
void fill_account(DemoRecord& r, const DemoAccount& account, double balance);
void fill_salesperson(DemoRecord& r, const DemoSalesperson& s);
