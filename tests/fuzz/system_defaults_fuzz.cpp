// Feeds System Defaults a control record of arbitrary bytes: the payroll
// settings in record 0 of the employee file (decimals, hours format, links
// to other companies, the benefit lists), shown and walked through by the
// program as an operator would. The input is read as:
//
//   byte 0     how many of the keys that follow the operator types (value
//              % 32)
//   keys       one byte each: a menu letter, Enter, Up, Esc, Y, N, a digit
//   the rest   the control record (the rest of it stays as it was)
//
// When the typed keys are used up the operator backs out and quits; one
// who is still asked after many keys gives up (the run ends there, as a
// station switched off would). Whatever the record holds, nothing may be
// read or written outside its place and the process must not end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/dispatcher.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "forms/windows.h"
#include "fuzz_files.h"
#include "payroll/system_defaults.h"
#include "payroll_fixture.h"
#include "screen_formats_writer.h"
#include "system/heap.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/sys_call.h"
#include "system/terminal.h"

namespace {

constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;
constexpr size_t kMaxKeysTyped = 31;
constexpr int kKeyBudget = 400;

// Thrown by the operator who gives up; caught here only.
struct OperatorGaveUp {};

// The keys of the input first, then backing out and Quit, over and over;
// after the budget the operator gives up.
class Operator : public VirtualTerminal {
 public:
  int read_byte(int timeout_ms) override {
    // Keys come only to reads that wait: the look-ahead of a message window
    // would throw them away.
    if (timeout_ms == 0) return -1;
    const int byte = VirtualTerminal::read_byte(1);
    if (byte >= 0 || timeout_ms > 0) return byte;
    if (++waits_ > kKeyBudget) throw OperatorGaveUp{};
    // Up backs out of a screen, Q and Enter quit a menu, N answers a
    // question, Esc leaves a window.
    const char* const leave[] = {xterm_keys::kUp, "Q\r", "N", xterm_keys::kEsc};
    type(leave[waits_ % 4]);
    return VirtualTerminal::read_byte(1);
  }
  void reset() { waits_ = 0; }

 private:
  int waits_ = 0;
};

ScreenField variable_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number,
                           char type, uint8_t width) {
  ScreenField field;
  field.screen = screen;
  field.row = row;
  field.column = column;
  field.number = number;
  field.source = 'V';
  field.type = type;
  field.width = width;
  field.entry_mode = 'I';
  field.display = 'D';
  field.justify = 'L';
  return field;
}

ScreenField file_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number,
                       uint8_t file, uint8_t record_type, char type, uint8_t width) {
  ScreenField field = variable_field(screen, row, column, number, type, width);
  field.source = 'D';
  field.file_number = file;
  field.record_type = record_type;
  return field;
}

std::vector<std::pair<uint8_t, uint8_t>> rows_below(uint8_t row, uint8_t column, int count) {
  std::vector<std::pair<uint8_t, uint8_t>> positions;
  for (int i = 1; i < count; ++i) positions.push_back({static_cast<uint8_t>(row + i), column});
  return positions;
}

// The program's screens, as its tests give them: the defaults (1), the
// linked companies (2 to 4, 7, 8), amounts by decimals class (5), the
// decimals (6), the conversion line (9) and the benefit lists (10 to 15).
ScreenProgram defaults_screens() {
  ScreenProgram program;
  program.number = 50;
  auto& r = program.records;
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 2, "Payroll Defaults"));
  r.push_back(field_record(file_field(1, 5, 20, defaults_field::kHoursFormat, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(1, 6, 20, defaults_field::kNoticeSwitch, 1, kControl, 'T', 1)));
  r.push_back(field_record(file_field(1, 7, 20, defaults_field::kNoticeFlag, 1, kControl, 'T', 1)));
  r.push_back(screen_header_record(2, 10, 22, 10, 23));
  r.push_back(field_record(variable_field(2, 10, 22, 1, 'T', 2)));
  r.push_back(screen_header_record(3, 10, 26, 10, 55));
  ScreenField name = variable_field(3, 10, 26, 1, 'T', 30);
  name.entry_mode = ' ';
  r.push_back(field_record(name));
  r.push_back(screen_header_record(4, 11, 22, 11, 28));
  r.push_back(field_record(variable_field(4, 11, 22, 1, 'T', 7)));
  r.push_back(screen_header_record(5, 14, 22, 15, 31));
  ScreenField amount = file_field(5, 14, 22, 40, 1, kControl, 'D', 10);
  amount.decimals = 2;
  amount.decimals_class = 2;
  r.push_back(field_record(amount));
  r.push_back(screen_header_record(6, 17, 22, 17, 34));
  r.push_back(field_record(file_field(6, 17, 22, defaults_field::kDecimals1, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 26, defaults_field::kDecimals2, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 30, defaults_field::kDecimals3, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 34, defaults_field::kDecimals5, 1, kControl, 'Y', 1)));
  r.push_back(screen_header_record(7, 12, 22, 12, 23));
  r.push_back(field_record(variable_field(7, 12, 22, 1, 'T', 2)));
  r.push_back(screen_header_record(8, 12, 26, 12, 55));
  ScreenField receivables = variable_field(8, 12, 26, 1, 'T', 30);
  receivables.entry_mode = ' ';
  r.push_back(field_record(receivables));
  r.push_back(screen_header_record(9, 19, 0, 19, 40));
  ScreenField converting = variable_field(9, 19, 20, 1, 'T', 3);
  converting.entry_mode = ' ';
  r.push_back(field_record(converting));
  r.push_back(screen_header_record(10, 2, 0, 20, 79));
  r.push_back(field_record(variable_field(10, 3, 20, 1, 'T', 1)));
  r.push_back(screen_header_record(11, 5, 2, 14, 22));
  ScreenField list1 = variable_field(11, 5, 2, 1, 'T', 5);
  list1.repeat_group = true;
  r.push_back(field_record(list1));
  ScreenField deduction = file_field(11, 5, 8, 201, kDeductionsFile, kData, 'T', 15);
  deduction.entry_mode = ' ';
  r.push_back(field_record(deduction));
  for (const ScreenRecord& e : repeat_records(11, 5, 2, 10, rows_below(5, 2, 10))) r.push_back(e);
  r.push_back(screen_header_record(12, 5, 25, 14, 39));
  for (uint8_t k = 0; k < 8; ++k) {
    ScreenField flag = variable_field(12, 5, static_cast<uint8_t>(25 + 2 * k),
                                      static_cast<uint16_t>(k + 1), 'T', 1);
    flag.repeat_group = k == 0;
    r.push_back(field_record(flag));
  }
  for (const ScreenRecord& e : repeat_records(12, 5, 25, 10, rows_below(5, 25, 10))) r.push_back(e);
  r.push_back(screen_header_record(13, 3, 60, 3, 60));
  r.push_back(field_record(variable_field(13, 3, 60, 1, 'T', 1)));
  r.push_back(screen_header_record(14, 5, 44, 16, 48));
  ScreenField list2 = variable_field(14, 5, 44, 1, 'T', 5);
  list2.repeat_group = true;
  r.push_back(field_record(list2));
  for (const ScreenRecord& e : repeat_records(14, 5, 44, 12, rows_below(5, 44, 12))) r.push_back(e);
  r.push_back(screen_header_record(15, 5, 51, 16, 65));
  ScreenField earnings = file_field(15, 5, 51, 121, kEarningsFile, kData, 'T', 15);
  earnings.repeat_group = true;
  earnings.entry_mode = ' ';
  r.push_back(field_record(earnings));
  for (const ScreenRecord& e : repeat_records(15, 5, 51, 12, rows_below(5, 51, 12))) r.push_back(e);
  return program;
}

PayrollFixture& installation() {
  static PayrollFixture* payroll = [] {
    auto* fixture = new PayrollFixture();
    write_screen_formats(fixture->directory(), "QXPR", {defaults_screens()});
    return fixture;
  }();
  return *payroll;
}

// Record 0 of the employee file as the input gives it.
void write_control_record(const std::vector<uint8_t>& bytes) {
  PayrollFile employees(kEmployeeFile);
  const OpenFileEntry* entry = open_file_entry(employees.handle());
  if (entry == nullptr) return;
  std::vector<uint8_t> record(entry->record_length, 0);
  if (sys_read(record.data(), 0, entry->record_length, employees.handle()) != 0) return;
  if (!bytes.empty()) {
    std::memcpy(record.data(), bytes.data(), bytes.size() < record.size() ? bytes.size() : record.size());
  }
  sys_write(record.data(), 0, entry->record_length, employees.handle());
}

const char* key_text(uint8_t key) {
  static const char* const keys[] = {"D", "C", "B", "\r", xterm_keys::kUp, xterm_keys::kDown,
                                     xterm_keys::kEsc, "Y", "N", "1", "5", "0", "R", "X",
                                     xterm_keys::kF1, "\t"};
  return keys[key % 16];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PayrollFixture& payroll = installation();
  FuzzInput input(data, size);
  const size_t typed = input.byte() % (kMaxKeysTyped + 1);
  std::string keys;
  for (size_t i = 0; i < typed; ++i) keys += key_text(input.byte());
  write_control_record(input.rest(4096));

  static Operator* operator_terminal = new Operator();
  Operator& terminal = *operator_terminal;
  terminal.clear_output();
  terminal.reset();
  install_terminal_device(&terminal);
  terminal.type(keys);
  set_message_pending(false);
  int16_t status = 0;
  try {
    run_program("QXPR5002.OVR", &status);
  } catch (const OperatorGaveUp&) {
    // The station is switched off in the middle of a dialog: what it held
    // goes as leave_program would let it go.
    dispatcher_state().armed = 0;
    release_all_locks();
    for (int16_t handle = 3; handle < kHandleCount; ++handle) {
      if (handle != kPrinterHandle) sys_close(handle);
    }
    clear_open_file_table();
    heap_reset();
  }
  // QX_FUZZ_SHOW=1 shows where each run ended, for work on this target.
  if (std::getenv("QX_FUZZ_SHOW") != nullptr) {
    for (int n = 0; n < VirtualTerminal::kRows; ++n) std::fprintf(stderr, "%2d|%s|\n", n, terminal.row(n).c_str());
    std::fprintf(stderr, "next program %s\n", next_program_name());
  }
  while (window_level() > 0) close_window();
  // Whatever is left of the typed keys is not for the next input.
  while (terminal.keys_left() > 0) terminal.VirtualTerminal::read_byte(1);
  install_terminal_device(&payroll.terminal());
  return 0;
}
