// Employee History: the print of the history entries of a range of
// employees (by number and name, in one of three key sequences) and dates.
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/key_run.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/messages.h"
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "payroll/employee_history_internal.h"
#include "payroll/report_snapshot.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/station_config.h"

namespace {

constexpr int16_t kData = kDataRecordType;
constexpr int kNumberWidth = 6;
constexpr int kNameWidth = 25;
constexpr int32_t kHighestRecordNumber = 0x7FFFFFFF;
// The print sequences: the employees by number, by name, by department.
constexpr int kFirstSequence = 1;
constexpr int kLastSequence = 3;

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
  show_fields(history_screen::kSequence, 0);
  show_fields(history_screen::kNumberRange, 0);
  show_fields(history_screen::kNameRange, 0);
}

// A text field of the employee record, padded to width.
void employee_text(uint16_t field, char* text, int width) {
  char work[kFieldValueRoom] = {};
  fetch_text_value(kData, field, employee_file(), work, sizeof work);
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

constexpr int16_t kListStart = -1;       // choose_report: the list from its first page

// False when the operator backed out of the screen.
bool entered(int16_t screen) {
  return enter_fields(screen, 0, &employee_history_state().position) != kBackedOut;
}

// The report formats loaded and the output chosen; false when they could
// not be loaded or the operator backed out of the output.
bool output_chosen() {
  if (load_report_formats() != 0) return false;
  if (select_output() == kBackedOut) {
    release_report_formats();
    return false;
  }
  return true;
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
    print_section(history_section::kPageHeading, 0, kSectionNormalStyle);
  }
}

void bind_page_heading(EmployeeHistoryState& state) {
  const auto bind = [](uint16_t field, void* variable) {
    bind_variable('R', history_section::kPageHeading, field, variable);
  };
  bind(history_section::kWorkingDate, state.working_date);
  bind(history_section::kPageNumber, &state.page_number);
  bind(history_section::kCompanyCode, state.company_code);
  bind(history_section::kCompanyName, state.company_name);
}

// The report itself, on the destination chosen.
void print_report(EmployeeHistoryState& state) {
  state.page_number = 0.0;
  begin_output();
  format_to_buffer(std::span<char>(state.working_date), "%s", station_text(station::kWorkingDate));
  format_to_buffer(std::span<char>(state.company_code), "%s", program_identity().company_code);
  format_to_buffer(std::span<char>(state.company_name), "%s", company_text(company_field::kName));
  bind_page_heading(state);
  Layout layout;
  for (int16_t section = history_section::kPageHeading; section <= history_section::kEntry;
       ++section) {
    int16_t usable = 0, on_page = 0, across = 0;
    report_layout(section, &usable, &on_page, &layout.lines[section], &across);
    layout.usable = usable;
  }

  int sequence = static_cast<int>(state.sequence);
  if (sequence < kFirstSequence || sequence > kLastSequence) sequence = kFirstSequence;
  const int16_t index =
      history_handle(static_cast<int16_t>(kHistoryKey1File + sequence - kFirstSequence));
  pad(state.first_number, kNumberWidth);
  pad(state.last_number, kNumberWidth);
  pad(state.first_name, kNameWidth);
  pad(state.last_name, kNameWidth);

  uint8_t end_key[kHistoryKeyRoom] = {};
  uint8_t key[kHistoryKeyRoom] = {};
  int16_t key_length = 0;
  fill_record_buffer(employee_file());
  store_field(kData, history_field::kEmployeeNumber, state.last_number, employee_file());
  store_field(kData, history_field::kEmployeeName, state.last_name, employee_file());
  make_key(std::span<uint8_t>(end_key), kHighestRecordNumber, employee_file(), index, &key_length);
  clear_fields(kData, employee_file());
  store_field(kData, history_field::kEmployeeNumber, state.first_number, employee_file());
  store_field(kData, history_field::kEmployeeName, state.first_name, employee_file());
  make_key(std::span<uint8_t>(key), 0, employee_file(), index, &key_length);

  double low = state.first_date;
  double high = state.last_date;
  round_value(&low, 0, 'N');
  round_value(&high, 0, 'N');
  const int32_t first_day = static_cast<int32_t>(low);
  const int32_t last_day = static_cast<int32_t>(high);

  // The print is one snapshot: an employee's entries, which lie one after
  // the other, are read as one run. The entries' file has no keys, so its
  // reads can be kept though it was opened with old values.
  snapshot_start();
  snapshot_keep_file(history_file());
  // The employees are taken in key order a leaf of the index at a time.
  KeyRun run;
  for (;;) {
    const int32_t found = find_next_key(run, std::span<uint8_t>(key), key_length, index);
    if (found <= 0) {
      if (found != -kMessageNoNextEmployee && found != -kMessageNoEmployee) {
        report_message(0, static_cast<int16_t>(-found), nullptr);
      }
      break;
    }
    if (std::memcmp(key, end_key, static_cast<size_t>(key_length)) > 0) break;
    // The print changes no employee: the employees, which lie in about key
    // order, are read in runs as a pass.
    if (snapshot_read_pass(found, employee_file()) != 0) continue;
    char value[kHistoryTextSize] = {};
    employee_text(history_field::kEmployeeNumber, value, kNumberWidth);
    if (!within(value, state.first_number, state.last_number, kNumberWidth)) continue;
    employee_text(history_field::kEmployeeName, value, kNameWidth);
    if (!within(value, state.first_name, state.last_name, kNameWidth)) continue;

    bool heading_printed = false;
    snapshot_next_employee();
    int32_t entry = fetch_long(history_field::kFirstEntry, employee_file());
    while (entry != 0) {
      if (snapshot_read(entry, history_file(), KeptFor::kEmployee) != 0) break;
      const int32_t next = fetch_long(history_field::kNext, history_file());
      const int32_t day = fetch_long(history_field::kDate, history_file());
      if (day >= first_day && day <= last_day) {
        if (!heading_printed) {
          page_check(state, layout, history_section::kEmployee);
          print_section(history_section::kEmployee, 0, kSectionNormalStyle);
          heading_printed = true;
        }
        // The headings only show fields: the entry read above is still in
        // the buffer when its line is printed.
        page_check(state, layout, history_section::kEntry);
        print_section(history_section::kEntry, 0, kSectionNormalStyle);
      }
      entry = next;
    }
  }

  finish_report();
  release_output();
  release_report_formats();
  draw_header(kHeaderFull);
  paint_screen(history_screen::kFrame);
}

}  // namespace

void bind_print_parameters() {
  namespace screen = history_screen;
  namespace entry = history_entry;
  EmployeeHistoryState& state = employee_history_state();
  bind_variable('S', screen::kSequence, entry::kFirst, &state.sequence);
  bind_variable('S', screen::kNumberRange, entry::kFirstNumber, state.first_number);
  bind_variable('S', screen::kNumberRange, entry::kLastNumber, state.last_number);
  bind_variable('S', screen::kNumberRange, entry::kFirstDate, &state.first_date);
  bind_variable('S', screen::kNumberRange, entry::kLastDate, &state.last_date);
  bind_variable('S', screen::kNameRange, entry::kFirstName, state.first_name);
  bind_variable('S', screen::kNameRange, entry::kLastName, state.last_name);
}

void print_history() {
  EmployeeHistoryState& state = employee_history_state();
  // The steps in the order they are asked; backing out goes one back, and
  // out of the sequence to the report again with the defaults set afresh.
  enum class Step { Defaults, ChooseReport, Sequence, Ranges, Names, Output };
  Step step = Step::Defaults;
  int16_t cursor = kListStart;
  int16_t& position = state.position;
  position = 0;
  for (;;) {
    switch (step) {
      case Step::Defaults:
        set_defaults(state);
        cursor = kListStart;
        step = Step::ChooseReport;
        break;
      case Step::ChooseReport:
        if (choose_report(&cursor) == kBackedOut) return;
        position = 0;
        step = Step::Sequence;
        break;
      case Step::Sequence:
        step = entered(history_screen::kSequence) ? Step::Ranges : Step::Defaults;
        if (step == Step::Ranges) position = 0;
        break;
      case Step::Ranges:
        step = entered(history_screen::kNumberRange) ? Step::Names : Step::Sequence;
        if (step == Step::Names) position = 0;
        break;
      case Step::Names:
        step = entered(history_screen::kNameRange) ? Step::Output : Step::Ranges;
        break;
      case Step::Output:
        if (output_chosen()) {
          print_report(state);
          return;
        }
        // Back to the names, at their last field.
        position = kPositionLast;
        step = Step::Names;
        break;
    }
  }
}
