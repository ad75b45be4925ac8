// W-2's/1099's: the dialog of a form run (the report, the selection, the
// state and local codes, the wage base, the labels and their code lists,
// the allocation percent, the output and the form alignment).
#include <cstdlib>
#include <cstring>

#include "datafiles/field_number.h"
#include "datafiles/record_file.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/messages.h"
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "forms/screen_formats.h"
#include "payroll/w2_1099.h"
#include "reports/form_alignment.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"

namespace {

constexpr int16_t kListStart = -1;       // choose_report: the list from its first page
constexpr int16_t kMessageOutOfRange = 62;
constexpr int16_t kMessageRepeated = 177;
// The lines of the report list blanked when the dialog is left; line 12
// keeps what it shows.
constexpr int16_t kReportListLastLine = 20;
constexpr int16_t kReportListLineKept = 12;

void set_dialog_defaults() {
  W2State& s = w2_state();
  s.sequence = 1.0;
  s.inactive_only[0] = 0;
  s.reprint[0] = 0;
  s.turn_names[0] = 0;
  s.state_number = 0.0;
  s.state_text[0] = 0;
  s.local_number = 0.0;
  s.local_text[0] = 0;
  s.all_employees[0] = 0;
  s.wage_base = 0.0;
  s.percent = kDefaultAllocationPercent;
  s.labels[0] = 0;
}

void bind_dialog() {
  namespace screen = w2_screen;
  namespace entry = w2_entry;
  W2State& s = w2_state();
  const auto bind = [](int16_t on, uint16_t field, void* variable) {
    bind_variable('S', on, field, variable);
  };
  bind(screen::kSelection, entry::kSequence, &s.sequence);
  bind(screen::kSelection, entry::kInactiveOnly, s.inactive_only);
  bind(screen::kSelection, entry::kReprint, s.reprint);
  bind(screen::kSelection, entry::kTurnNames, s.turn_names);
  bind(screen::kStateId, entry::kStateId, s.state_id);
  bind(screen::kStateCode, entry::kFirst, &s.state_number);
  bind(screen::kStateText, entry::kFirst, s.state_text);
  bind(screen::kLocalCode, entry::kFirst, &s.local_number);
  bind(screen::kLocalText, entry::kFirst, s.local_text);
  bind(screen::kEmployeesTaken, entry::kAllEmployees, s.all_employees);
  bind(screen::kEmployeesTaken, entry::kWageBase, &s.wage_base);
  bind(screen::kAllocation, entry::kFirst, &s.percent);
  bind(screen::kLabels, entry::kFirst, s.labels);
}

// Back out of the whole dialog: the dialog's areas are cleared.
void clear_dialog_screens() {
  for (int16_t screen = w2_screen::kReportChoice; screen <= w2_screen::kAllocation; ++screen) {
    blank_fields(screen, 0);
  }
  draw_header(w2_screen::kStateText);
  int16_t count = 0;
  repeat_count(w2_screen::kReportList, &count);
  for (int16_t line = 0; line <= kReportListLastLine && line <= count; ++line) {
    if (line != kReportListLineKept) blank_fields(w2_screen::kReportList, line);
  }
  blank_fields(w2_screen::kLabels, 0);
}

// The labels step is skipped when benefit list 1 is in use with an entry
// that counts deferred pay (that entry's deductions fill box 15).
bool labels_step_skipped() {
  const W2State& s = w2_state();
  if (!s.list1_in_use) return false;
  for (int i = 0; i < kBenefit1Entries; ++i) {
    if (s.list1_code[i] != 0 && (s.list1_flags[i] & benefit_flag::kDeferredPay) != 0) return true;
  }
  return false;
}

enum class ListEnd { Next, Back };

// One code list on its screen: lines 1 to 16. Next after 'Q', Back after
// backing out on line 1.
ListEnd enter_code_list(int16_t screen, int16_t* list, int32_t highest) {
  alignas(8) char answer[kDialogTextSize] = {};
  bind_variable('S', screen, w2_entry::kFirst, answer);
  int line = 1;
  while (line <= kCodeListSize) {
    answer[0] = 0;
    int16_t position = 0;
    const int16_t result = enter_fields(screen, static_cast<int16_t>(line), &position);
    if (result == kBackedOut) {
      if (line == 1) return ListEnd::Back;
      blank_fields(screen, static_cast<int16_t>(line));
      --line;
      list[line - 1] = 0;
      continue;
    }
    if (result != 0) continue;
    if (answer[0] == 'Q' || answer[0] == 'q') {
      blank_fields(screen, static_cast<int16_t>(line));
      return ListEnd::Next;
    }
    const long number = std::strtol(answer, nullptr, 10);
    if (number < 1 || number > highest) {
      report_message(0, kMessageOutOfRange, "");
      continue;
    }
    bool repeated = false;
    for (int i = 0; i < line - 1; ++i) repeated = repeated || list[i] == number;
    if (repeated) {
      report_message(0, kMessageRepeated, "");
      continue;
    }
    list[line - 1] = static_cast<int16_t>(number);
    ++line;
  }
  return ListEnd::Next;
}

// The dialog's screens as they stood before the code lists were drawn
// over them.
void show_dialog_again() {
  const W2State& s = w2_state();
  draw_header(w2_screen::kSuiCodes);
  paint_screen(w2_screen::kFrame);
  for (int16_t screen = w2_screen::kSelection; screen <= w2_screen::kEmployeesTaken; ++screen) {
    show_fields(screen, 0);
  }
  if (s.receivables_link) show_fields(w2_screen::kAllocation, 0);
  show_fields(w2_screen::kStateId, 0);
  paint_screen(w2_screen::kLabels);
  show_fields(w2_screen::kLabels, 0);
}

// The code lists of the SUI and SDI labels, up to the highest deduction
// code. False when the operator backed out of line 1 of the first list.
bool enter_code_lists() {
  W2State& s = w2_state();
  const int16_t deductions = w2_file(w2_files::kDeductionCodes);
  int32_t control = 0;
  record_io(kControlRecordType, &control, deductions, kModeGet);
  const int32_t highest = static_cast<int32_t>(
      field_number_or_zero(kControlRecordType, w2_field::kHighestRecord, deductions));
  if (highest <= 0) return true;
  draw_header(w2_screen::kSuiCodes);
  paint_screen(w2_screen::kSuiCodes);
  std::memset(s.code_list, 0, sizeof s.code_list);
  // Back from the SDI list returns to the SUI list; 'Q' in the SDI list
  // ends both.
  int list = kSuiList;
  bool backed = false;
  for (;;) {
    if (list == kSdiList) paint_screen(w2_screen::kSdiCodes);
    const int16_t screen = list == kSuiList ? w2_screen::kSuiCodes : w2_screen::kSdiCodes;
    const ListEnd end = enter_code_list(screen, s.code_list[list], highest);
    if (end == ListEnd::Back && list == kSuiList) {
      backed = true;
      break;
    }
    if (end == ListEnd::Next && list == kSdiList) break;
    list = end == ListEnd::Back ? kSuiList : kSdiList;
  }
  show_dialog_again();
  return !backed;
}

// The steps of the dialog in the order they are asked. The steps from the
// state number to the labels are the W-2's alone; the state and local
// texts are asked only for a code that is not 0, the labels only when
// benefit list 1 does not fill box 15, the allocation only with the
// receivables link. A step skipped on the way forward is skipped on the
// way back.
enum class Step {
  ChooseReport,
  Selection,
  StateId,
  StateCode,
  StateText,
  LocalCode,
  LocalText,
  EmployeesTaken,
  Labels,
  Allocation,
  Output,
  Alignment,
  Printing,
  Menu,
};

// False when the operator backed out of the screen.
bool entered(int16_t screen) {
  return enter_fields(screen, 0, &w2_state().position) != kBackedOut;
}

bool is_w2() { return w2_state().form == kFormW2; }

// The step after the W-2's labels and the 1099's selection; the step
// before the allocation on the way back (before the output without the
// link).
Step allocation_or_output() {
  return w2_state().receivables_link ? Step::Allocation : Step::Output;
}
Step before_allocation() {
  if (!is_w2()) return Step::Selection;
  return labels_step_skipped() ? Step::EmployeesTaken : Step::Labels;
}

// After a state or local code: a code of 0 has no text, so its text screen
// is blanked and its step skipped.
Step after_code(double code, int16_t text_screen, Step text_step, Step next) {
  if (code != 0.0) return text_step;
  blank_fields(text_screen, 0);
  return next;
}

// Back from the step after a code's text: to the code when it is 0.
Step back_past_code(double code, Step code_step, Step text_step) {
  return code == 0.0 ? code_step : text_step;
}

// Step 1: the report; its layout gives the form's lines.
Step choose_form_report() {
  W2State& s = w2_state();
  set_dialog_defaults();
  bind_dialog();
  show_fields(w2_screen::kSelection, 0);
  int16_t cursor = kListStart;
  if (choose_report(&cursor) == kBackedOut) {
    clear_dialog_screens();
    return Step::Menu;
  }
  if (load_report_formats() == 0) {
    report_layout(s.form, &s.usable_lines, &s.lines_on_page, &s.form_lines, &s.across);
    release_report_formats();
  }
  s.position = 0;
  return Step::Selection;
}

Step enter_labels() {
  W2State& s = w2_state();
  paint_screen(w2_screen::kLabels);
  if (!entered(w2_screen::kLabels)) return Step::EmployeesTaken;
  if (s.labels[0] == 'Y' && !enter_code_lists()) {
    s.position = 0;
    return Step::Labels;  // asked again
  }
  return allocation_or_output();
}

// The output: backing out, or report formats that cannot be loaded, go
// back to the last screen asked, at its last field.
Step choose_output() {
  W2State& s = w2_state();
  // The 1099 goes back to its selection, past the allocation.
  const Step back = !is_w2() ? Step::Selection
                    : s.receivables_link ? Step::Allocation
                                         : before_allocation();
  if (load_report_formats() != 0) {
    s.position = kPositionLast;
    return back;
  }
  if (select_output() == kBackedOut) {
    release_report_formats();
    s.position = kPositionLast;
    return back;
  }
  return Step::Alignment;
}

// 0 from the alignment check: the forms are aligned. Backing out, and a
// printer that would not open again after a pattern (shown there), go back
// to the choice of output: printing on would mark forms as printed that
// never reached the printer.
Step align_forms() {
  const W2State& s = w2_state();
  const int16_t repeat = s.across > 0 ? s.across : 1;
  if (alignment_check(s.form, repeat, s.form_lines) != 0) {
    release_report_formats();
    return Step::Output;
  }
  return Step::Printing;
}

Step run_step(Step step) {
  W2State& s = w2_state();
  switch (step) {
    case Step::ChooseReport:
      return choose_form_report();
    case Step::Selection:
      if (!entered(w2_screen::kSelection)) return Step::ChooseReport;
      return is_w2() ? Step::StateId : allocation_or_output();
    case Step::StateId:
      if (entered(w2_screen::kStateId)) return Step::StateCode;
      blank_fields(w2_screen::kStateId, 0);
      return Step::Selection;
    case Step::StateCode:
      if (!entered(w2_screen::kStateCode)) return Step::StateId;
      return after_code(s.state_number, w2_screen::kStateText, Step::StateText, Step::LocalCode);
    case Step::StateText:
      return entered(w2_screen::kStateText) ? Step::LocalCode : Step::StateCode;
    case Step::LocalCode:
      if (!entered(w2_screen::kLocalCode)) {
        return back_past_code(s.state_number, Step::StateCode, Step::StateText);
      }
      return after_code(s.local_number, w2_screen::kLocalText, Step::LocalText,
                        Step::EmployeesTaken);
    case Step::LocalText:
      return entered(w2_screen::kLocalText) ? Step::EmployeesTaken : Step::LocalCode;
    case Step::EmployeesTaken:
      if (!entered(w2_screen::kEmployeesTaken)) {
        return back_past_code(s.local_number, Step::LocalCode, Step::LocalText);
      }
      return labels_step_skipped() ? allocation_or_output() : Step::Labels;
    case Step::Labels:
      return enter_labels();
    case Step::Allocation:
      show_fields(w2_screen::kAllocation, 0);
      return entered(w2_screen::kAllocation) ? Step::Output : before_allocation();
    case Step::Output:
      return choose_output();
    case Step::Alignment:
      return align_forms();
    case Step::Printing:
    case Step::Menu:
      break;
  }
  return step;
}

}  // namespace

bool form_dialog() {
  Step step = Step::ChooseReport;
  while (step != Step::Printing && step != Step::Menu) step = run_step(step);
  return step == Step::Printing;
}
