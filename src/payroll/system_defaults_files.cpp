// System Defaults: the program's files and the control record of payroll
// file 1 that holds the defaults, with the helpers the other parts share.
#include "datafiles/record_file.h"
#include "forms/field_entry.h"
#include "payroll/system_defaults_internal.h"
#include "system/sys_call.h"

namespace {

// A single static object: run_system_defaults assigns a fresh state into it, so the addresses that
// bind_change_screens gives the screens stay valid.
SystemDefaultsState g_state;

constexpr int32_t kControlRecord = 0;

}  // namespace

SystemDefaultsState& system_defaults_state() { return g_state; }

int16_t program_file(int16_t file_number) { return listed_file(g_state.files, file_number); }

int16_t open_program_files() {
  list_files(&g_state.files, kProgramFiles, 0, kOpenExclusive);
  return open_listed_files(&g_state.files);
}

int16_t close_program_files() { return close_listed_files(&g_state.files); }

// Refills the record buffer that fetch_defaults_text and defaults_byte take their values from, so
// edits not yet written are dropped.
int16_t read_defaults() {
  int32_t control = kControlRecord;
  return record_io(1, &control, program_file(kEmployeeFile), kModeGet);
}

// Writes the record buffer as it stands; change_defaults must therefore store its codes, account
// and set-up mark there first.
int16_t write_defaults() {
  int32_t control = kControlRecord;
  return record_io(1, &control, program_file(kEmployeeFile), kModePut);
}

void fetch_defaults_text(uint16_t field, char* text) {
  fetch_value(1, field, text, kBoundTextSize, program_file(kEmployeeFile));
  // Ends the text even when the field fills the whole variable, at the cost of its last byte.
  text[kBoundTextSize - 1] = 0;
}

uint8_t defaults_byte(uint16_t field) {
  uint8_t value = 0;
  fetch_value(1, field, &value, 1, program_file(kEmployeeFile));
  return value;
}

int32_t highest_record(int16_t handle) {
  int32_t highest = 0;
  fetch_value(1, defaults_field::kHighestRecord, &highest, sizeof highest, handle);
  return highest;
}

// The position carries over between screens, so callers set it to 0 before asking again from the
// first field.
bool enter_defaults_screen(int16_t screen) { return enter_screen(screen, &g_state.position); }
