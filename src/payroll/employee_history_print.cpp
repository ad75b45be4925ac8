// Employee History: the print of the history entries of a range of
// employees (by number and name, in one of three key sequences) and dates.
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/messages.h"
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "payroll/employee_history_internal.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/station_config.h"

namespace {

constexpr int kNumberWidth = 6;
constexpr int kNameWidth = 25;
constexpr int kValueRoom = 264;
constexpr int32_t kHighestRecordNumber = 0x7FFFFFFF;

int16_t employees() { return history_handle(kHistoryEmployeeFile); }
int16_t history() { return history_handle(kHistoryFile); }

void set_text(char* text, char fill, int count) {
  std::memset(text, 0, kHistoryTextSize);
  std::memset(text, fill, static_cast<size_t>(count));
}

void set_defaults(EmployeeHistoryState& state) {
  state.sequence = 1.0;
  set_text(state.first_number, ' ', kNumberWidth);
  set_text(state.last_number, 'z', kNumberWidth);
  set_text(state.first_name, ' ', kNameWidth);
  set_text(state.last_name, 'z', kNameWidth);
  state.first_date = 0.0;
  state.last_date = parse_date("12/31/99");
  show_fields(9, 0);
  show_fields(10, 0);
  show_fields(11, 0);
}

// A text field of the employee record, padded to width.
void employee_text(uint16_t field, char* text, int width) {
  char work[kValueRoom] = {};
  fetch_field(2, field, work, employees());
  set_text(text, ' ', width);
  const size_t length = std::strlen(work);
  std::memcpy(text, work, length < static_cast<size_t>(width) ? length : static_cast<size_t>(width));
}

bool within(const char* value, const char* first, const char* last, int width) {
  return std::memcmp(first, value, static_cast<size_t>(width)) <= 0 &&
         std::memcmp(value, last, static_cast<size_t>(width)) <= 0;
}

// Pads a bound range text to its field width (entry may leave it short).
void pad(char* text, int width) {
  const size_t length = std::strlen(text);
  for (size_t i = length; i < static_cast<size_t>(width); ++i) text[i] = ' ';
  text[width] = 0;
}

struct Layout {
  int16_t usable = 0;
  int16_t lines[4] = {};
};

void page_check(EmployeeHistoryState& state, const Layout& layout, int16_t section) {
  int16_t usable = 0, on_page = 0, lines = 0, across = 0;
  report_layout(section, &usable, &on_page, &lines, &across);
  if (state.page_number == 0.0 || on_page + layout.lines[section] > layout.usable) {
    if (state.page_number != 0.0) new_page();
    state.page_number += 1.0;
    print_section(1, 0, 'N');
  }
}

// Steps 5 to 10: the report itself, on the destination chosen.
void print_report(EmployeeHistoryState& state) {
  state.page_number = 0.0;
  begin_output();
  format_to_buffer(std::span<char>(state.working_date), "%s", station_text(station::kWorkingDate));
  format_to_buffer(std::span<char>(state.company_code), "%s", program_identity().company_code);
  format_to_buffer(std::span<char>(state.company_name), "%s", company_text(company_field::kName));
  bind_variable('R', 1, 1, state.working_date);
  bind_variable('R', 1, 2, &state.page_number);
  bind_variable('R', 1, 3, state.company_code);
  bind_variable('R', 1, 4, state.company_name);
  Layout layout;
  for (int16_t section = 1; section <= 3; ++section) {
    int16_t usable = 0, on_page = 0, across = 0;
    report_layout(section, &usable, &on_page, &layout.lines[section], &across);
    layout.usable = usable;
  }

  int sequence = static_cast<int>(state.sequence);
  if (sequence < 1 || sequence > 3) sequence = 1;
  const int16_t index = history_handle(static_cast<int16_t>(kHistoryKey1File + sequence - 1));
  pad(state.first_number, kNumberWidth);
  pad(state.last_number, kNumberWidth);
  pad(state.first_name, kNameWidth);
  pad(state.last_name, kNameWidth);

  uint8_t end_key[kHistoryKeyRoom] = {};
  uint8_t key[kHistoryKeyRoom] = {};
  int16_t key_length = 0;
  fill_record_buffer(employees());
  store_field(2, history_field::kEmployeeNumber, state.last_number, employees());
  store_field(2, history_field::kEmployeeName, state.last_name, employees());
  make_key(std::span<uint8_t>(end_key), kHighestRecordNumber, employees(), index, &key_length);
  clear_fields(2, employees());
  store_field(2, history_field::kEmployeeNumber, state.first_number, employees());
  store_field(2, history_field::kEmployeeName, state.first_name, employees());
  make_key(std::span<uint8_t>(key), 0, employees(), index, &key_length);

  double low = state.first_date;
  double high = state.last_date;
  round_value(&low, 0, 'N');
  round_value(&high, 0, 'N');
  const int32_t first_day = static_cast<int32_t>(low);
  const int32_t last_day = static_cast<int32_t>(high);

  for (;;) {
    const int32_t found = find_key(std::span<uint8_t>(key), key_length, kFindAfter, index);
    if (found <= 0) {
      if (found != -kMessageNoNextEmployee && found != -kMessageNoEmployee) {
        report_message(0, static_cast<int16_t>(-found), nullptr);
      }
      break;
    }
    if (std::memcmp(key, end_key, static_cast<size_t>(key_length)) > 0) break;
    int32_t number = found;
    if (record_io(2, &number, employees(), kModeGet) != 0) continue;
    char value[kHistoryTextSize] = {};
    employee_text(history_field::kEmployeeNumber, value, kNumberWidth);
    if (!within(value, state.first_number, state.last_number, kNumberWidth)) continue;
    employee_text(history_field::kEmployeeName, value, kNameWidth);
    if (!within(value, state.first_name, state.last_name, kNameWidth)) continue;

    bool heading_printed = false;
    int32_t entry = fetch_long(history_field::kFirstEntry, employees());
    while (entry != 0) {
      if (read_history(entry) != 0) break;
      const int32_t next = fetch_long(history_field::kNext, history());
      const int32_t day = fetch_long(history_field::kDate, history());
      if (day >= first_day && day <= last_day) {
        if (!heading_printed) {
          page_check(state, layout, 2);
          print_section(2, 0, 'N');
          heading_printed = true;
        }
        // The headings only show fields: the entry read above is still in
        // the buffer when its line is printed.
        page_check(state, layout, 3);
        print_section(3, 0, 'N');
      }
      entry = next;
    }
  }

  finish_report();
  release_output();
  release_report_formats();
  draw_header(kHeaderFull);
  paint_screen(1);
}

}  // namespace

void bind_print_parameters() {
  EmployeeHistoryState& state = employee_history_state();
  bind_variable('S', 9, 1, &state.sequence);
  bind_variable('S', 10, 1, state.first_number);
  bind_variable('S', 10, 2, state.last_number);
  bind_variable('S', 10, 3, &state.first_date);
  bind_variable('S', 10, 4, &state.last_date);
  bind_variable('S', 11, 1, state.first_name);
  bind_variable('S', 11, 2, state.last_name);
}

void print_history() {
  EmployeeHistoryState& state = employee_history_state();
  int step = 1;
  int16_t cursor = -1;
  int16_t position = 0;
  for (;;) {
    switch (step) {
      case 1:
        set_defaults(state);
        cursor = -1;
        step = 2;
        break;
      case 2:
        if (choose_report(&cursor) == kBackedOut) return;
        position = 0;
        step = 3;
        break;
      case 3:
        step = enter_fields(9, 0, &position) == kBackedOut ? 1 : 4;
        if (step == 4) position = 0;
        break;
      case 4:
        if (enter_fields(10, 0, &position) == kBackedOut) {
          step = 3;
        } else {
          position = 0;
          step = 5;
        }
        break;
      case 5:
        step = enter_fields(11, 0, &position) == kBackedOut ? 4 : 6;
        break;
      default:
        if (load_report_formats() != 0) {
          position = -2;
          step = 5;
          break;
        }
        if (select_output() == kBackedOut) {
          release_report_formats();
          position = -2;
          step = 5;
          break;
        }
        print_report(state);
        return;
    }
  }
}
