// Tax Returns: the program's files, the payroll defaults it reads once per
// run, and the reading of fields and records that the reports share.
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "payroll/report_snapshot.h"
#include "payroll/tax_returns.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/sys_call.h"

namespace tax_returns {
namespace {

TaxReturnsState g_state;

// The employee loop searches key index 1 by the first 10 bytes of its
// keys, in a key value of 80.
constexpr size_t kEmployeeKeySize = 80;
constexpr int16_t kEmployeeKeySearched = 10;

void open_receivables(const char* code) {
  g_state.receivables_handle =
      open_company_file(&g_state.receivables_files, kReceivablesModule, code, kReceivablesFile);
  g_state.receivables_link = g_state.receivables_handle >= 0;
}

}  // namespace

TaxReturnsState& state() { return g_state; }

int16_t open_program_files() {
  list_files(&g_state.files, kProgramFiles, 1, kOpenShared);
  return open_listed_files(&g_state.files);
}

void read_payroll_defaults() {
  const int16_t handle = program_file(kEmployeeFile);
  int32_t control = 0;
  record_io(1, &control, handle, kModeGet);

  std::memset(g_state.decimals, 0, sizeof g_state.decimals);
  read_payroll_decimals(handle, g_state.decimals, true);
  g_state.hours_format = static_cast<uint8_t>(fetch_number(1, defaults::kHoursFormat, handle));
  g_state.minimum_rate = fetch_number(1, defaults::kMinimumRate, handle);
  fetch_text(1, defaults::kHeadingText, handle, g_state.defaults_heading);
  fetch_text(1, defaults::kStateName, handle, g_state.state_name);
  fetch_text(1, defaults::kLocalName, handle, g_state.local_name);
  g_state.list1_in_use = fetch_byte_value(1, defaults::kList1InUse, handle) == 'Y';
  for (int i = 0; i < kBenefitEntries; ++i) {
    const uint16_t code_field = static_cast<uint16_t>(defaults::kList1First + 2 * i);
    g_state.list1_code[i] = static_cast<int16_t>(fetch_number(1, code_field, handle));
    g_state.list1_flags[i] =
        static_cast<uint8_t>(fetch_number(1, static_cast<uint16_t>(code_field + 1), handle));
  }
  char code[kTextSize] = {};
  fetch_text(1, defaults::kReceivablesCompany, handle, code);
  open_receivables(code);
}

int16_t program_file(int16_t file_number) { return listed_file(g_state.files, file_number); }

double fetch_number(int16_t record_type, uint16_t field, int16_t handle) {
  return fetch_field_number(record_type, field, handle);
}

void fetch_text(int16_t record_type, uint16_t field, int16_t handle, char* text) {
  fetch_text_value(record_type, field, handle, text, kTextSize);
}

void set_text(char* text, const char* value) {
  format_to_buffer(std::span<char>(text, kTextSize), "%s", value);
}

double round_class(double value, int n) {
  round_value(&value, g_state.decimals[n - 1], 'N');
  return value;
}

int16_t read_record(int32_t number, int16_t handle) {
  if (handle >= 0) {
    // Employees share their salespeople's receivables records as they
    // share the codes.
    if (handle == program_file(kEarningsCodes) || handle == program_file(kDeductionCodes) ||
        handle == g_state.receivables_handle) {
      return snapshot_read(number, handle, KeptFor::kReport);
    }
    if (handle == program_file(kEarningsRecords) || handle == program_file(kDeductionRecords)) {
      return snapshot_read(number, handle, KeptFor::kEmployee);
    }
  }
  return record_io(2, &number, handle, kModeGet);
}

bool next_employee(uint8_t* key) {
  uint8_t before[kEmployeeKeySize];
  std::memcpy(before, key, kEmployeeKeySize);
  const int32_t found = find_key(std::span<uint8_t>(key, kEmployeeKeySize), kEmployeeKeySearched,
                                 kFindAfter, program_file(kEmployeeIndex));
  if (found <= 0) return false;
  // A key index whose keys are longer than the searched part could hand the
  // same key back; the loop ends there instead of going round for ever.
  if (std::memcmp(before, key, kEmployeeKeySize) == 0) return false;
  snapshot_next_employee();
  return read_record(found, program_file(kEmployeeFile)) == 0;
}

}  // namespace tax_returns
