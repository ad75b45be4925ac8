// Tax Returns: the allocation of receipts. The receipts that the
// receivables module holds for the employees are shared out in proportion
// to each employee's receipts, against an allocation base of a percentage
// of all receipts, less what the employee already reported as
// supplementary amount.
#include <cstdint>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "payroll/report_snapshot.h"
#include "payroll/tax_returns.h"

namespace tax_returns {
namespace {

// The employee's receivables record read into the buffer of file 9, when
// field 42 names one that is in use.
bool read_receivables_record() {
  const TaxReturnsState& s = state();
  const int32_t number = static_cast<int32_t>(
      fetch_number(2, employee::kReceivablesRecord, program_file(kEmployeeFile)));
  return number > 0 && snapshot_read_in_use(number, s.receivables_handle, KeptFor::kReport) ==
                           record_status::kRecordInUse;
}

double receipts() {
  const TaxReturnsState& s = state();
  const uint16_t field = s.period == kYear ? receivables::kYearReceipts : receivables::kPeriodReceipts;
  return fetch_number(2, field, s.receivables_handle);
}

}  // namespace

void allocation_start() {
  TaxReturnsState& s = state();
  s.total_receipts = 0.0;
  s.total_supplementary = 0.0;
  const int16_t employees = program_file(kEmployeeFile);
  uint8_t key[80] = {};
  clear_fields(2, employees);
  int16_t length = 0;
  make_key(std::span<uint8_t>(key, sizeof key), 0, employees, program_file(kEmployeeIndex),
           &length);
  while (next_employee(key)) {
    if (!read_receivables_record()) continue;
    s.total_receipts += receipts();
    s.total_supplementary += fetch_number(2, employee::supplementary(s.period), employees);
  }
  s.allocation_base = s.allocation_percent / 100.0 * s.total_receipts;
}

void compute_allocation() {
  TaxReturnsState& s = state();
  EmployeeValues& e = s.employee;
  e.allocation = 0.0;
  if (s.total_supplementary > s.allocation_base) return;
  if (!read_receivables_record()) return;
  const double r = receipts();
  const double supplementary = e.supplementary;
  if (supplementary >= r * s.allocation_percent / 100.0) return;
  // With no receipts at all there is nothing to share out.
  if (s.total_receipts == 0.0) return;
  e.allocation = r / s.total_receipts * s.allocation_base - supplementary;
}

}  // namespace tax_returns
