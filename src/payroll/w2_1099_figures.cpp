// W-2's/1099's: which employees get a form, and the figures of one
// employee from its earnings and deduction records (year to date), with
// the allocation of receipts from the receivables module.
#include <cstring>

#include "datafiles/field_number.h"
#include "datafiles/record_file.h"
#include "datafiles/key_index.h"
#include "datafiles/key_run.h"
#include "payroll/report_snapshot.h"
#include "payroll/w2_1099.h"

namespace {

// The field numbers, shared with the other parts in w2_1099.h.
using namespace w2_field;

constexpr int16_t kData = kDataRecordType;

int16_t employee_file() { return w2_file(w2_files::kEmployees); }

// The record count of a chained file bounds the walk of a chain, so that
// a damaged chain that loops cannot hold the run for ever. It is read once
// for the run, from the file's control record.
int32_t read_chain_limit(int16_t handle) {
  int32_t control = 0;
  record_io(kControlRecordType, &control, handle, kModeGet);
  const int32_t highest =
      static_cast<int32_t>(field_number_or_zero(kControlRecordType, kHighestRecord, handle));
  return highest > 0 ? highest : 1;
}

// Reads record `code` of a file the run keeps (a code file, the
// receivables) into its buffer when it holds data, as the run's snapshot
// has it; false for no record (code 0), a free one or a failed read.
bool read_code_in_use(int32_t code, int16_t handle) {
  return code > 0 &&
         snapshot_read_in_use(code, handle, KeptFor::kReport) == record_status::kRecordInUse;
}

// A code record: read when in use, otherwise the cleared record.
void read_code(int32_t code, int16_t handle) {
  if (!read_code_in_use(code, handle)) clear_fields(kData, handle);
}

int list1_entry(int16_t code) {
  const W2State& s = w2_state();
  if (!s.list1_in_use || code == 0) return -1;
  for (int i = 0; i < kBenefit1Entries; ++i) {
    if (s.list1_code[i] == code) return i;
  }
  return -1;
}

bool in_list2(int16_t code) {
  const W2State& s = w2_state();
  if (!s.list2_in_use || code == 0) return false;
  for (int i = 0; i < kBenefit2Entries; ++i) {
    if (s.list2_code[i] == code) return true;
  }
  return false;
}

bool in_code_list(int list, int16_t code) {
  for (int16_t entry : w2_state().code_list[list]) {
    if (entry != 0 && entry == code) return true;
  }
  return false;
}

bool matches(double code, double number) { return number != 0.0 && code == number; }

// Walks the chain of file `file` from the employee's field `first`; visit
// gets each record in the file's buffer. It stops early when visit says so.
// The records stay in the run's snapshot while the employee is figured.
template <typename Visit>
void walk_chain(int16_t file, uint16_t first, Visit visit) {
  const W2State& s = w2_state();
  const int16_t handle = w2_file(file);
  const int32_t limit =
      file == w2_files::kEmployeeDeductions ? s.deduction_chain_limit : s.earnings_chain_limit;
  int32_t record = static_cast<int32_t>(field_number_or_zero(kData, first, employee_file()));
  for (int32_t steps = 0; record > 0 && steps < limit; ++steps) {
    if (snapshot_read(record, handle, KeptFor::kEmployee) != 0) return;
    const int32_t next = static_cast<int32_t>(field_number_or_zero(kData, kNextRecord, handle));
    if (!visit(handle)) return;
    record = next;
  }
}

// How many of the deduction codes that the earnings code in the buffer of
// file 5 lists are of type 2 (their taxes do not apply to its earnings)
// and of type 1.
void count_listed_deductions(int* untaxed, int* withheld) {
  const int16_t codes = w2_file(w2_files::kEarningsCodes);
  const int16_t deductions = w2_file(w2_files::kDeductionCodes);
  int16_t exempt_codes[kLastExemptCode - kFirstExemptCode + 1] = {};
  for (uint16_t f = kFirstExemptCode; f <= kLastExemptCode; ++f) {
    exempt_codes[f - kFirstExemptCode] =
        static_cast<int16_t>(field_number_or_zero(kData, f, codes));
  }
  *untaxed = 0;
  *withheld = 0;
  for (int16_t deduction : exempt_codes) {
    if (!read_code_in_use(deduction, deductions)) continue;
    const double type = field_number_or_zero(kData, kDeductionType, deductions);
    if (type == deduction_type::kSocialSecurity) {
      ++*untaxed;
    } else if (type == deduction_type::kFederalWithheld) {
      ++*withheld;
    }
  }
}

// The counts for an earnings code just read: the code records are one
// snapshot for the whole run, so they are counted once and remembered.
void listed_deductions(int16_t code, int* untaxed, int* withheld) {
  W2State& s = w2_state();
  const bool remembered = code > 0 && code < kW2RememberedCodes;
  if (remembered && s.untaxed_listed[code] >= 0) {
    *untaxed = s.untaxed_listed[code];
    *withheld = s.withheld_listed[code];
    return;
  }
  count_listed_deductions(untaxed, withheld);
  if (remembered) {
    s.untaxed_listed[code] = static_cast<int8_t>(*untaxed);
    s.withheld_listed[code] = static_cast<int8_t>(*withheld);
  }
}

void earnings_pass() {
  W2State& s = w2_state();
  FormAmounts& a = s.amounts;
  const int16_t codes = w2_file(w2_files::kEarningsCodes);
  walk_chain(w2_files::kEmployeeEarnings, kFirstEarnings, [&](int16_t handle) {
    const double amount = field_number_or_zero(kData, kEarningsYear, handle);
    const int16_t code = static_cast<int16_t>(field_number_or_zero(kData, kEarningsCode, handle));
    read_code(code, codes);
    if (matches(field_number_or_zero(kData, kStateCode, codes), s.state_number)) {
      a.box[w2_form::kStateWages] += amount;
    }
    if (matches(field_number_or_zero(kData, kLocalCode, codes), s.local_number)) {
      a.box[w2_form::kLocalWages] += amount;
    }
    a.box[w2_form::kWages] += amount;
    const bool flagged = fetch_byte_value(kData, kFlaggedEarnings, codes) == 'Y';
    if (flagged) a.flagged += amount;
    const bool listed = in_list2(code);
    if (listed) a.benefit2_total += amount;
    // Each listed deduction of type 2 makes the amount exempt once more,
    // each of type 1 takes it off the benefit list 2 total once more.
    int untaxed = 0;
    int withheld = 0;
    listed_deductions(code, &untaxed, &withheld);
    for (int i = 0; i < untaxed; ++i) {
      if (flagged) a.flagged -= amount;
      a.exempt += amount;
    }
    for (int i = 0; listed && i < withheld; ++i) a.benefit2_total -= amount;
    return true;
  });
  if (s.form == kFormW2) a.box[w2_form::kSocialSecurityWages] = a.box[w2_form::kWages];
}

// What a benefit list 1 entry's flags take the deduction's amount out of.
void take_out_benefit(FormAmounts& a, uint8_t flags, double amount, double type,
                      double state_code, double local_code) {
  const W2State& s = w2_state();
  const bool w2 = s.form == kFormW2;
  if (flags & benefit_flag::kDeferredPay) a.benefit_bit0 += amount;
  if (flags & benefit_flag::kWages) a.box[w2_form::kWages] -= amount;
  if (flags & benefit_flag::kTaxableWages) a.box[w2_form::kSocialSecurityWages] -= amount;
  if ((flags & benefit_flag::kStateWages) && type == deduction_type::kIncomeTax &&
      (matches(state_code, s.state_number) || state_code == 0.0)) {
    a.box[w2_form::kStateWages] -= amount;
    if (w2 && state_code != 0.0) a.box[w2_form::kStateTax] -= amount;
  }
  if ((flags & benefit_flag::kLocalWages) && type == deduction_type::kIncomeTax &&
      (matches(local_code, s.local_number) || local_code == 0.0)) {
    a.box[w2_form::kLocalWages] -= amount;
    if (w2 && local_code != 0.0) a.box[w2_form::kLocalTax] -= amount;
  }
  if ((flags & ~benefit_flag::kDeferredPay) == benefit_flag::kAllWages) {
    a.box[w2_form::kWages] -= amount;
    a.box[w2_form::kSocialSecurityWages] -= amount;
    a.box[w2_form::kStateWages] -= amount;
    a.box[w2_form::kLocalWages] -= amount;
  }
}

void deduction_pass() {
  W2State& s = w2_state();
  FormAmounts& a = s.amounts;
  const bool w2 = s.form == kFormW2;
  const bool labels = s.labels[0] == 'Y';
  const int16_t codes = w2_file(w2_files::kDeductionCodes);
  walk_chain(w2_files::kEmployeeDeductions, kFirstDeduction, [&](int16_t handle) {
    const double amount = field_number_or_zero(kData, kDeductionYear, handle);
    const int16_t code = static_cast<int16_t>(field_number_or_zero(kData, kDeductionCode, handle));
    read_code(code, codes);
    const double type = field_number_or_zero(kData, kDeductionType, codes);
    const double state_code = field_number_or_zero(kData, kStateCode, codes);
    const double local_code = field_number_or_zero(kData, kLocalCode, codes);
    if (labels) {
      if (type != deduction_type::kUnemployment) return true;
      if (in_code_list(kSuiList, code)) s.sui_listed = true;
      if (in_code_list(kSdiList, code)) s.sdi_listed = true;
    } else {
      const int entry = list1_entry(code);
      if (entry >= 0) {
        take_out_benefit(a, s.list1_flags[entry], amount, type, state_code, local_code);
      }
    }
    if (type == deduction_type::kFederalWithheld) {
      if (w2) {
        a.box[w2_form::kFederalWithheld] += amount;
      } else {
        a.withholding_1099 += amount;
      }
    } else if (type == deduction_type::kSocialSecurity) {
      a.box[w2_form::kSocialSecurityWithheld] += amount;
    } else if (type == deduction_type::kUnemployment) {
      if (labels) {
        if (s.sui_listed) a.box[w2_form::kBox15] += amount;
        if (s.sdi_listed) a.box[w2_form::kBox16] += amount;
        s.sui_listed = false;
        s.sdi_listed = false;
      } else if (state_code == s.state_number) {
        a.box[w2_form::kBox16] += amount;
      }
    }
    if (w2 && type == deduction_type::kIncomeTax) {
      if (matches(state_code, s.state_number)) a.box[w2_form::kStateTax] += amount;
      if (matches(local_code, s.local_number)) a.box[w2_form::kLocalTax] += amount;
    }
    return true;
  });
  const int16_t employees = employee_file();
  std::strcpy(s.pension_plan_mark,
              fetch_byte_value(kData, kPensionMark, employees) == 'Y' ? "X" : "");
  std::strcpy(s.deferred_pay_mark, a.benefit_bit0 > 0.0 ? "X" : "");
}

// Does the code record in the buffer at handle carry the state or the
// local number?
bool carries_codes(int16_t handle) {
  const W2State& s = w2_state();
  return matches(field_number_or_zero(kData, kStateCode, handle), s.state_number) ||
         matches(field_number_or_zero(kData, kLocalCode, handle), s.local_number);
}

// Whether a chained record of the employee names a code (in use) that
// carries the state or the local number.
bool chain_carries_codes(int16_t file, uint16_t first, uint16_t code_field, int16_t codes) {
  bool found = false;
  walk_chain(file, first, [&](int16_t handle) {
    const int32_t code = static_cast<int32_t>(field_number_or_zero(kData, code_field, handle));
    if (read_code_in_use(code, codes)) found = carries_codes(codes);
    return !found;
  });
  return found;
}

bool has_state_or_local_items() {
  return chain_carries_codes(w2_files::kEmployeeDeductions, kFirstDeduction, kDeductionCode,
                             w2_file(w2_files::kDeductionCodes)) ||
         chain_carries_codes(w2_files::kEmployeeEarnings, kFirstEarnings, kEarningsCode,
                             w2_file(w2_files::kEarningsCodes));
}

// The employee's receivables record when it is in use (read), else 0.
// Employees share their salespeople's records: the run keeps them as it
// keeps the codes.
int32_t receivables_record() {
  const W2State& s = w2_state();
  const int32_t record =
      static_cast<int32_t>(field_number_or_zero(kData, kReceivablesRecord, employee_file()));
  return read_code_in_use(record, s.receivables_handle) ? record : 0;
}

double employee_allocation() {
  const W2State& s = w2_state();
  if (!s.receivables_link) {
    return s.form == kFormW2 ? field_number_or_zero(kData, kAllocationYear, employee_file()) : 0.0;
  }
  if (s.form != kFormW2) return 0.0;
  if (s.total_supplementary > s.allocation_base || s.total_receipts == 0.0) return 0.0;
  if (receivables_record() == 0) return 0.0;
  const double receipts = field_number_or_zero(kData, kReceiptsYear, s.receivables_handle);
  const double supplementary = field_number_or_zero(kData, kSupplementaryYear, employee_file());
  if (supplementary >= receipts * s.percent / 100.0) return 0.0;
  return receipts / s.total_receipts * s.allocation_base - supplementary;
}

}  // namespace

bool employee_selected() {
  const W2State& s = w2_state();
  const int16_t employees = employee_file();
  const uint8_t status = fetch_byte_value(kData, kStatus, employees);
  if (s.inactive_only[0] == 'Y' && status != 'I') return false;
  if (s.form == kFormW2 && status == 'C') return false;
  if (s.form == kForm1099 && status != 'C') return false;
  if (s.reprint[0] == 'N') {
    char mark[8] = {};
    fetch_text_value(kData, kPrintedMark, employees, mark, sizeof mark);
    if (mark[0] == 'Y') return false;
  }
  if (s.all_employees[0] != 'N') return true;
  return has_state_or_local_items();
}

void figure_employee() {
  W2State& s = w2_state();
  s.amounts = FormAmounts{};
  s.sui_listed = false;
  s.sdi_listed = false;
  earnings_pass();
  deduction_pass();
  s.allocation = employee_allocation();
  s.amounts.box[w2_form::kAllocatedTips] = s.allocation;
}

void start_figures() {
  W2State& s = w2_state();
  snapshot_start();
  std::memset(s.untaxed_listed, -1, sizeof s.untaxed_listed);
  std::memset(s.withheld_listed, -1, sizeof s.withheld_listed);
  s.deduction_chain_limit = read_chain_limit(w2_file(w2_files::kEmployeeDeductions));
  s.earnings_chain_limit = read_chain_limit(w2_file(w2_files::kEmployeeEarnings));
}

void start_allocation(int16_t index_handle) {
  W2State& s = w2_state();
  s.total_receipts = 0.0;
  s.total_supplementary = 0.0;
  const int16_t employees = employee_file();
  uint8_t key[kMaxKeyLength] = {};
  int16_t length = 0;
  clear_fields(kData, employees);
  if (make_key(std::span<uint8_t>(key), 0, employees, index_handle, &length) != 0) return;
  // The pass takes the employees a leaf of the index at a time.
  KeyRun run;
  for (;;) {
    int32_t record =
        find_next_key(run, std::span<uint8_t>(key, static_cast<size_t>(length)), length,
                      index_handle);
    if (record <= 0) break;
    // The employees lie in about key order: the pass reads them in runs.
    if (snapshot_read_pass(record, employees) != 0) continue;
    if (receivables_record() == 0) continue;
    s.total_receipts += field_number_or_zero(kData, kReceiptsYear, s.receivables_handle);
    s.total_supplementary += field_number_or_zero(kData, kSupplementaryYear, employees);
  }
  s.allocation_base = s.percent / 100.0 * s.total_receipts;
}
