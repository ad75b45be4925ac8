// W-2's/1099's: the entry routine, the program's files and the defaults
// the other parts share.
#include "payroll/w2_1099.h"

#include <cstring>

#include "datafiles/field_number.h"
#include "datafiles/record_file.h"
#include "forms/menus.h"
#include "forms/screen_formats.h"
#include "system/heap.h"
#include "system/process_context.h"

namespace {

W2State g_state;


// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "W-2's", "1099's"};
constexpr int16_t kMenuItemCount = 2;

void allocate_text_buffers() {
  for (char*& buffer : g_state.text) {
    buffer = static_cast<char*>(heap_alloc(kTextBufferSize));
    if (buffer == nullptr) out_of_memory(0, kTextBufferSize);
    std::memset(buffer, 0, kTextBufferSize);
  }
}

// The employee file and its indexes keep their keys up to date (the
// printed mark is written back); the rest is only read, without old values.
void open_program_files() {
  list_files(&g_state.files, kW2Files, 1, 0);
  for (int i = 0; i < g_state.files.count; ++i) {
    if (kW2Files[i] <= w2_files::kByDepartment) g_state.files.list[i].reference_flag = 0;
  }
  open_listed_files(&g_state.files);
}

// The receivables link: default 337 names a company, whose file 9 is
// opened shared.
void open_receivables() {
  char code[kDialogTextSize] = {};
  fetch_text_value(kControlRecordType, w2_field::kReceivablesCompany, w2_file(w2_files::kEmployees),
                   code, sizeof code);
  g_state.receivables_handle = open_company_file(&g_state.receivables_files, kReceivablesModule,
                                                 code, kW2ReceivablesFile);
  g_state.receivables_link = g_state.receivables_handle >= 0;
}

}  // namespace

W2State& w2_state() { return g_state; }

void paint_w2_screens() {
  paint_screen(w2_screen::kReportChoice);
  paint_screen(w2_screen::kFrame);
  paint_screen(w2_screen::kReportList);
  if (g_state.receivables_link) paint_screen(w2_screen::kAllocation);
}

int16_t w2_file(int16_t file_number) { return listed_file(g_state.files, file_number); }

int16_t read_w2_defaults() {
  int32_t control = 0;
  const int16_t employees = w2_file(w2_files::kEmployees);
  const int16_t result = record_io(kControlRecordType, &control, employees, kModeGet);
  const auto text = [employees](uint16_t field, char* value) {
    fetch_text_value(kControlRecordType, field, employees, value, kDialogTextSize);
  };
  const auto byte = [employees](uint16_t field) {
    return fetch_byte_value(kControlRecordType, field, employees);
  };
  text(w2_field::kHeadingText, g_state.federal_id);
  text(w2_field::kStateName, g_state.state_id);
  g_state.decimals_class_2 = byte(w2_field::kDecimals2);
  g_state.list1_in_use = byte(w2_field::kList1InUse) == 'Y';
  for (int i = 0; i < kBenefit1Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(w2_field::kList1First + 2 * i);
    g_state.list1_code[i] =
        static_cast<int16_t>(field_number_or_zero(kControlRecordType, code, employees));
    g_state.list1_flags[i] = byte(static_cast<uint16_t>(code + 1));
  }
  g_state.list2_in_use = byte(w2_field::kList2InUse) == 'Y';
  for (int i = 0; i < kBenefit2Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(w2_field::kList2First + i);
    g_state.list2_code[i] =
        static_cast<int16_t>(field_number_or_zero(kControlRecordType, code, employees));
  }
  return result;
}

int16_t run_w2_1099() {
  g_state = W2State{};
  set_program_identity(kW2Identity);
  allocate_text_buffers();
  bring_up_program();
  // The receivables link is not known yet: its screen follows when it is.
  paint_w2_screens();
  open_program_files();
  read_w2_defaults();
  open_receivables();
  if (g_state.receivables_link) paint_screen(w2_screen::kAllocation);

  for (;;) {
    const int16_t choice = menu_select(kMenuItems, kMenuItemCount, kQuitToModuleMenu);
    if (choice == kFormW2 || choice == kForm1099) form_run(choice);
  }
}
