// W-2's/1099's: the entry routine, the program's files and the field
// helpers the other parts share.
#include "payroll/w2_1099.h"

#include <cstring>

#include "datafiles/record_file.h"
#include "forms/header.h"
#include "forms/menus.h"
#include "forms/screen_formats.h"
#include "payroll/program_start.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process_context.h"

namespace {

W2State g_state;

constexpr const char* kModuleCode = "QXPR";
constexpr const char* kReceivablesModule = "QXAR";
constexpr const char* kVersion = "02.03";
constexpr const char* kTitle = "W-2's/1099's";
constexpr uint8_t kProgramNumber = 26;

// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "W-2's", "1099's"};
constexpr int16_t kMenuItemCount = 2;

constexpr int kValueRoom = 264;

void set_identity() {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.title), "%s", kTitle);
  format_to_buffer(std::span<char>(identity.module_code), "%s", kModuleCode);
  format_to_buffer(std::span<char>(identity.version), "%s", kVersion);
  identity.program_number = kProgramNumber;
}

void allocate_text_buffers() {
  for (char*& buffer : g_state.text) {
    buffer = static_cast<char*>(heap_alloc(kTextBufferSize));
    if (buffer == nullptr) out_of_memory(0, kTextBufferSize);
    std::memset(buffer, 0, kTextBufferSize);
  }
}

bool is_code_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The receivables link: default 337 names a company (two letters or
// digits, not "00"); its file 9 is opened shared.
void open_receivables() {
  char code[kDialogTextSize] = {};
  field_text(1, w2_field::kReceivablesCompany, w2_file(1), code, sizeof code);
  g_state.receivables_link = false;
  if (!is_code_character(code[0]) || !is_code_character(code[1])) return;
  if (code[0] == '0' && code[1] == '0') return;
  code[2] = 0;
  g_state.receivables_files[0] = FileListEntry{kW2ReceivablesFile, 1, 0, &g_state.receivables_handle};
  g_state.receivables_files[1] = FileListEntry{};
  if (open_files(kReceivablesModule, code, g_state.receivables_files) != 0) return;
  g_state.receivables_link = g_state.receivables_handle >= 0;
}

}  // namespace

W2State& w2_state() { return g_state; }

int16_t w2_file(int16_t file_number) {
  for (int i = 0; i < kW2FileCount; ++i) {
    if (kW2Files[i] == file_number) return g_state.handles[i];
  }
  return -1;
}

double field_number(int16_t record_type, uint16_t field, int16_t handle) {
  // A field the definitions do not have reads as 0 without a message.
  if (find_field_entry(record_type, field, handle) == nullptr) return 0.0;
  return fetch_field_number(record_type, field, handle);
}

uint8_t field_byte(int16_t record_type, uint16_t field, int16_t handle) {
  alignas(8) uint8_t work[kValueRoom] = {};
  if (fetch_field(record_type, field, work, handle) != 0) return 0;
  return work[0];
}

void field_text(int16_t record_type, uint16_t field, int16_t handle, char* text, int size) {
  alignas(8) char work[kValueRoom] = {};
  fetch_field(record_type, field, work, handle);
  work[kValueRoom - 1] = 0;
  format_to_buffer(std::span<char>(text, static_cast<size_t>(size)), "%s", work);
}

int16_t read_w2_defaults() {
  int32_t control = 0;
  const int16_t employees = w2_file(1);
  const int16_t result = record_io(1, &control, employees, kModeGet);
  field_text(1, w2_field::kHeadingText, employees, g_state.text_330, kDialogTextSize);
  field_text(1, w2_field::kStateName, employees, g_state.text_345, kDialogTextSize);
  g_state.decimals_29 = field_byte(1, w2_field::kDecimals2, employees);
  g_state.list1_in_use = field_byte(1, w2_field::kList1InUse, employees) == 'Y';
  for (int i = 0; i < kBenefit1Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(w2_field::kList1First + 2 * i);
    g_state.list1_code[i] = static_cast<int16_t>(field_number(1, code, employees));
    g_state.list1_flags[i] = field_byte(1, static_cast<uint16_t>(code + 1), employees);
  }
  g_state.list2_in_use = field_byte(1, w2_field::kList2InUse, employees) == 'Y';
  for (int i = 0; i < kBenefit2Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(w2_field::kList2First + i);
    g_state.list2_code[i] = static_cast<int16_t>(field_number(1, code, employees));
  }
  return result;
}

int16_t run_w2_1099() {
  g_state = W2State{};
  set_identity();
  allocate_text_buffers();
  start_program();
  load_screen_formats();
  draw_header(kHeaderFull);
  paint_screen(3);
  paint_screen(1);
  paint_screen(2);
  for (int i = 0; i < kW2FileCount; ++i) {
    // The employee file and its indexes keep their keys up to date (the
    // printed mark is written back); the rest is only read.
    const uint8_t reference = kW2Files[i] <= 4 ? 0 : 1;
    g_state.files[i] = FileListEntry{kW2Files[i], reference, 0, &g_state.handles[i]};
  }
  g_state.files[kW2FileCount] = FileListEntry{};
  open_files(kModuleCode, program_identity().company_code, g_state.files);
  read_w2_defaults();
  open_receivables();
  if (g_state.receivables_link) paint_screen(10);

  for (;;) {
    const int16_t choice = menu_select(kMenuItems, kMenuItemCount, kQuitToModuleMenu);
    if (choice == kFormW2 || choice == kForm1099) form_run(choice);
  }
}
