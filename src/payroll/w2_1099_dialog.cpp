// W-2's/1099's: the dialog of a form run (the report, the selection, the
// state and local codes, the wage base, the labels and their code lists,
// the allocation percent, the output and the form alignment).
#include <cstdlib>
#include <cstring>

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

constexpr int16_t kFirstFieldBack = -2;  // entry position: start at the last field
constexpr int16_t kMessageOutOfRange = 62;
constexpr int16_t kMessageRepeated = 177;

void bind_dialog() {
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
  s.percent = 8.0;
  s.labels[0] = 0;
  bind_variable('S', 4, 1, &s.sequence);
  bind_variable('S', 4, 2, s.inactive_only);
  bind_variable('S', 4, 3, s.reprint);
  bind_variable('S', 4, 4, s.turn_names);
  bind_variable('S', 20, 6, s.text_345);
  bind_variable('S', 5, 1, &s.state_number);
  bind_variable('S', 6, 1, s.state_text);
  bind_variable('S', 7, 1, &s.local_number);
  bind_variable('S', 8, 1, s.local_text);
  bind_variable('S', 9, 1, s.all_employees);
  bind_variable('S', 9, 2, &s.wage_base);
  bind_variable('S', 10, 1, &s.percent);
  bind_variable('S', 27, 1, s.labels);
}

// Back out of the whole dialog: the dialog's areas are cleared.
void clear_dialog_screens() {
  for (int16_t screen = 3; screen <= 10; ++screen) blank_fields(screen, 0);
  draw_header(6);
  int16_t count = 0;
  repeat_count(2, &count);
  for (int16_t line = 0; line <= 20 && line <= count; ++line) {
    if (line != 12) blank_fields(2, line);
  }
  blank_fields(27, 0);
}

// Step 9 is skipped when benefit list 1 is in use with an entry whose bit
// 0 is set (that entry's deductions fill form field 15).
bool labels_step_skipped() {
  const W2State& s = w2_state();
  if (!s.list1_in_use) return false;
  for (int i = 0; i < kBenefit1Entries; ++i) {
    if (s.list1_code[i] != 0 && (s.list1_flags[i] & 0x01) != 0) return true;
  }
  return false;
}

enum class ListEnd { Next, Back };

// One code list on screen (30 or 31): lines 1 to 16. Next after 'Q', Back
// after backing out on line 1.
ListEnd enter_code_list(int16_t screen, int16_t* list, int32_t highest) {
  alignas(8) char answer[kDialogTextSize] = {};
  bind_variable('S', screen, 1, answer);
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

// The code lists of the SDI and SUI labels. False when the operator backed
// out of line 1 of the first list.
bool enter_code_lists() {
  W2State& s = w2_state();
  const int16_t deductions = w2_file(6);
  int32_t control = 0;
  record_io(1, &control, deductions, kModeGet);
  const int32_t highest = static_cast<int32_t>(field_number(1, 3, deductions));
  if (highest <= 0) return true;
  draw_header(30);
  paint_screen(30);
  std::memset(s.code_list, 0, sizeof s.code_list);
  bool done = false;
  bool backed = false;
  int list = 0;
  while (!done) {
    const int16_t screen = list == 0 ? 30 : 31;
    if (list == 1) paint_screen(31);
    const ListEnd end = enter_code_list(screen, s.code_list[list], highest);
    if (end == ListEnd::Back) {
      if (list == 0) {
        backed = true;
        done = true;
      } else {
        list = 0;
      }
    } else if (list == 0) {
      list = 1;
    } else {
      done = true;
    }
  }
  draw_header(30);
  paint_screen(1);
  for (int16_t screen = 4; screen <= 9; ++screen) show_fields(screen, 0);
  if (s.receivables_link) show_fields(10, 0);
  show_fields(20, 0);
  paint_screen(27);
  show_fields(27, 0);
  return !backed;
}

}  // namespace

bool form_dialog() {
  W2State& s = w2_state();
  const bool w2 = s.form == kFormW2;
  int step = 1;
  bool forward = true;
  int16_t& position = s.position;
  for (;;) {
    switch (step) {
      case 1: {
        bind_dialog();
        show_fields(4, 0);
        int16_t cursor = -1;
        if (choose_report(&cursor) == kBackedOut) {
          clear_dialog_screens();
          return false;
        }
        if (load_report_formats() == 0) {
          report_layout(s.form, &s.usable_lines, &s.lines_on_page, &s.form_lines, &s.across);
          release_report_formats();
        }
        position = 0;
        step = 2;
        forward = true;
        break;
      }
      case 2:
        if (enter_fields(4, 0, &position) == kBackedOut) {
          step = 1;
          break;
        }
        forward = true;
        step = w2 ? 3 : 11;
        break;
      case 3:
        if (enter_fields(20, 0, &position) == kBackedOut) {
          blank_fields(20, 0);
          step = 2;
          forward = false;
          break;
        }
        forward = true;
        step = 4;
        break;
      case 4:
        if (enter_fields(5, 0, &position) == kBackedOut) {
          step = 3;
          forward = false;
          break;
        }
        forward = true;
        if (s.state_number == 0.0) {
          blank_fields(6, 0);
          step = 6;
        } else {
          step = 5;
        }
        break;
      case 5:
        if (enter_fields(6, 0, &position) == kBackedOut) {
          step = 4;
          forward = false;
          break;
        }
        forward = true;
        step = 6;
        break;
      case 6:
        if (enter_fields(7, 0, &position) == kBackedOut) {
          step = s.state_number == 0.0 ? 4 : 5;
          forward = false;
          break;
        }
        forward = true;
        if (s.local_number == 0.0) {
          blank_fields(8, 0);
          step = 8;
        } else {
          step = 7;
        }
        break;
      case 7:
        if (enter_fields(8, 0, &position) == kBackedOut) {
          step = 6;
          forward = false;
          break;
        }
        forward = true;
        step = 8;
        break;
      case 8:
        if (enter_fields(9, 0, &position) == kBackedOut) {
          step = s.local_number == 0.0 ? 6 : 7;
          forward = false;
          break;
        }
        forward = true;
        step = 9;
        break;
      case 9:
        if (labels_step_skipped()) {
          step = forward ? 10 : 8;
          break;
        }
        paint_screen(27);
        if (enter_fields(27, 0, &position) == kBackedOut) {
          step = 8;
          forward = false;
          break;
        }
        if (s.labels[0] == 'Y' && !enter_code_lists()) {
          position = 0;
          break;  // step 9 is asked again
        }
        forward = true;
        step = 10;
        break;
      case 10:
        // Only a pass on the way: back goes on back, forward on.
        step = forward ? 11 : 9;
        break;
      case 11:
        if (!s.receivables_link) {
          step = forward ? 12 : (w2 ? 10 : 2);
          break;
        }
        show_fields(10, 0);
        if (enter_fields(10, 0, &position) == kBackedOut) {
          step = w2 ? 10 : 2;
          forward = false;
          break;
        }
        forward = true;
        step = 12;
        break;
      case 12:
        if (load_report_formats() != 0) {
          step = w2 ? 11 : 2;
          forward = false;
          position = kFirstFieldBack;
          break;
        }
        if (select_output() == kBackedOut) {
          release_report_formats();
          position = kFirstFieldBack;
          forward = false;
          step = w2 ? 11 : 2;
          break;
        }
        step = 13;
        break;
      case 13: {
        const int16_t repeat = s.across > 0 ? s.across : 1;
        // 0: the forms are aligned. Backing out, and a printer that would
        // not open again after a pattern (shown there), go back to the
        // choice of output: printing on would mark forms as printed that
        // never reached the printer.
        if (alignment_check(s.form, repeat, s.form_lines) != 0) {
          release_report_formats();
          step = 12;
          break;
        }
        return true;
      }
      default:
        return false;
    }
  }
}
