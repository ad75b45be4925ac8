// The operator's choice of one of the current program's reports, from the
// list of the report formats file.
#include "forms/report_chooser.h"

#include <cstring>

#include "forms/field_entry.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "forms/report_formats_internal.h"
#include "forms/screen_formats.h"
#include "forms/variable_value.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

constexpr int kNameSize = 16;
// The list of choose_report and its answer.
constexpr int16_t kListScreen = 2;
constexpr int16_t kAnswerScreen = 3;
constexpr uint16_t kNumberField = 1;
constexpr uint16_t kTitleField = 2;
constexpr uint16_t kAnswerField = 1;

// The value of a 'V' field of the current screen table written into
// storage in the field's type ('T' as decimal text).
void put_number(int16_t screen, uint16_t field_number, char* storage, int32_t number) {
  int16_t message = 0;
  const ScreenEntry* field = find_variable_field('S', screen, field_number, &message);
  const char type = field != nullptr ? static_cast<char>(field->bytes[screen_entry::kValueType]) : 'T';
  std::memset(storage, 0, kFieldTextSize);
  if (variable_number_size(type) != 0) {
    encode_variable_number(type, number, storage);
  } else {
    format_to_buffer(std::span<char>(storage, kFieldTextSize), "%ld", number);
  }
}

// What the operator typed into the answer field: a report number, or the
// request for the next page.
int32_t answered_number(bool* next_page) {
  const char* answer = report_formats_state().answer;
  int16_t message = 0;
  const ScreenEntry* field = find_variable_field('S', kAnswerScreen, kAnswerField, &message);
  const char type = field != nullptr ? static_cast<char>(field->bytes[screen_entry::kValueType]) : 'T';
  *next_page = false;
  if (variable_number_size(type) == 0) {
    *next_page = answer[0] == 'R';
    return decimal_value(answer);
  }
  const double value = decode_variable_number(type, answer);
  // A double beyond any report number reads as none; the integer forms are
  // whole and within 32 bits already.
  const bool is_double = type == 'D' || type == 'F' || type == 'J';
  if (is_double && !(value > -1e9 && value < 1e9)) return 0;
  return static_cast<int32_t>(value);
}

// A page of the list: the reports from the one after the cursor, one per
// line of screen 2's repeat group, until a report number has no report.
void show_report_page(int16_t* cursor, bool first_page) {
  ReportFormatsState& state = report_formats_state();
  const ProgramIdentity& identity = program_identity();
  int16_t lines = 0;
  repeat_count(kListScreen, &lines);
  // A list without a repeat group has the one line of its fields.
  if (lines < 1) lines = 1;
  if (!first_page) {
    for (int16_t line = 1; line <= lines; ++line) blank_fields(kListScreen, line);
  }
  ++*cursor;
  for (int16_t line = 1; line <= lines; ++line) {
    char title[report_record::kTitleSize + 1];
    if (*cursor > kHighestReportNumber ||
        report_title(identity.module_code, identity.company_code, *cursor, title) != 0) {
      *cursor = 0;
      return;
    }
    put_number(kListScreen, kNumberField, state.listed_number, *cursor);
    std::memset(state.listed_title, 0, sizeof state.listed_title);
    std::memcpy(state.listed_title, title, sizeof title);
    show_fields(kListScreen, line);
    if (*cursor < state.lowest_shown) state.lowest_shown = *cursor;
    if (*cursor > state.highest_shown) state.highest_shown = *cursor;
    if (line < lines) ++*cursor;
  }
}

// True when screen 3 field 1 takes typed input: without it the question
// could never be answered.
bool answer_field_enterable() {
  int16_t message = 0;
  const ScreenEntry* field = find_variable_field('S', kAnswerScreen, kAnswerField, &message);
  if (field == nullptr) return false;
  const uint8_t mode = field->bytes[screen_entry::kEntryMode];
  return mode == kEntryInput || mode == kEntryVariable || mode == kEntryMandatory;
}

}  // namespace

int16_t choose_report(int16_t* page_cursor) {
  ReportFormatsState& state = report_formats_state();
  const FormatControlBlock& block = format_state().report;
  const ProgramIdentity& identity = program_identity();
  state.report_number = 0;

  // The lookups of the list share one open file. One already open (a
  // report read from the file) is used and left open.
  const bool opened_here = block.file_handle == -1;
  if (opened_here) {
    int16_t handle = -1;
    char name[kNameSize];
    if (open_report_formats_file(identity.module_code, identity.company_code, kOpenShared, &handle,
                                 name) != status::kOk) {
      handle = -1;
    }
    set_report_file_handle(handle);
  }
  auto close_file = [&] {
    if (opened_here && block.file_handle != -1) {
      sys_close(block.file_handle);
      set_report_file_handle(-1);
    }
  };

  bind_variable('S', kListScreen, kNumberField, state.listed_number);
  bind_variable('S', kListScreen, kTitleField, state.listed_title);
  if (bind_variable('S', kAnswerScreen, kAnswerField, state.answer) != 0 ||
      !answer_field_enterable()) {
    // Without an answer field the operator could never answer: as if he
    // had backed out.
    close_file();
    return kBackedOut;
  }

  if (*page_cursor == -1) {
    state.lowest_shown = 1;
    state.highest_shown = 0;
    *page_cursor = 0;
    show_report_page(page_cursor, true);
  }

  for (;;) {
    put_number(kAnswerScreen, kAnswerField, state.answer, state.lowest_shown);
    show_fields(kAnswerScreen, 0);
    int16_t position = kPositionFirst;
    const int16_t result = enter_fields(kAnswerScreen, 0, &position);
    if (result == kBackedOut) {
      close_file();
      return kBackedOut;
    }
    if (result != 0) continue;  // the store failed and was shown
    bool next_page = false;
    const int32_t number = answered_number(&next_page);
    if (next_page) {
      show_report_page(page_cursor, false);
      continue;
    }
    if (number < state.lowest_shown || number > state.highest_shown) {
      report_message(kSiteReportChoice, kMessageBadAnswer, "");
      continue;
    }
    state.report_number = static_cast<uint8_t>(number);
    break;
  }
  close_file();
  return 0;
}
