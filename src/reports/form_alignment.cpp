/*
 * Loops between asking the operator and printing a pattern until the answer is Y, the operator
 * backs out or the printer fails to reopen. Each round ends the report output before the question
 * and begins it again afterwards, so a Y leaves output begun for the caller's forms. Screen and
 * file destinations skip the loop and leave the output untouched.
 */
#include "reports/form_alignment.h"

#include <cstdint>
#include <span>

#include "datafiles/record_wait.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/pause.h"
#include "system/printers.h"
#include "system/screen.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kPromptRow = 22;
constexpr int16_t kPromptColumn = 55;
// Falls in the gap of the 25-character prompt: 55 + 18 = 73, the middle one of the three blanks
// before "(Y/N)".
constexpr int16_t kAnswerColumn = 73;
constexpr int16_t kPromptFlags = 1;
constexpr int16_t kAnswerFlags = 65;  // highlighted, capitals
constexpr int16_t kMessageInvalidEntry = 62;

enum class Answer { Correct, Again, Back };

// Asks until the answer is Y, N or the back key.
Answer ask_alignment() {
  for (;;) {
    print_at(kPromptRow, kPromptColumn, kPromptFlags, "Alignment Correct   (Y/N)");
    // Declared inside the loop, so every new question starts from N again, also after help or an
    // invalid entry.
    char answer[2] = "N";
    const int16_t result = edit_line(kPromptRow, kAnswerColumn, kAnswerFlags, 1, answer);
    if (result == kKeyF1) {
      show_help(0, 0, help_kind::kAlignment, 0);
      continue;
    }
    print_at(kPromptRow, kPromptColumn, kPromptFlags, "%25r", ' ');
    if (result == kBackedOut) return Answer::Back;
    if (answer[0] == 'Y') return Answer::Correct;
    if (answer[0] == 'N') return Answer::Again;
    report_message(kSiteAlignment, kMessageInvalidEntry, "");
  }
}

// Closes and opens the printer again, so that the pattern is printed out
// before the operator looks at it. A busy printer is waited for.
int16_t reopen_printer() {
  const int16_t number = current_printer_number();
  sys_close_printer();
  for (;;) {
    const int16_t result = sys_open_printer(number);
    if (result == 0) return 0;
    // Only this status is tried again, without a limit; any other is shown once and ends the wait.
    if (result != status::kPrinterNotAttached) return report_message(kSiteAlignment, result, "");
    report_message(kSiteAlignment, result, "");
    sys_sleep_ms(kLockedReadPauseMs);
  }
}

}  // namespace

int16_t alignment_check(int16_t section, int16_t repeat, int16_t count, int16_t* patterns) {
  int16_t printed = 0;
  // Without a caller's counter a local one is used, so the writes below need no null check.
  if (patterns == nullptr) patterns = &printed;
  *patterns = 0;
  const char destination = output_destination();
  if (destination == kDestinationScreen || destination == kDestinationFile) return 0;

  for (;;) {
    finish_report();
    switch (ask_alignment()) {
      case Answer::Back:
        sys_close_printer();
        return kBackedOut;
      case Answer::Correct:
        begin_output();
        return 0;
      case Answer::Again:
        break;
    }
    begin_output();
    for (int16_t line = 1; line <= count; ++line) {
      for (int16_t copy = 0; copy < repeat; ++copy) print_section(section, line, kSectionPattern);
    }
    // Stops at 32767 instead of wrapping to a negative count. Counted before the reopening, so a
    // pattern whose reopening fails is included.
    if (*patterns < INT16_MAX) ++*patterns;
    if (destination == kDestinationAux) continue;
    const int16_t reopened = reopen_printer();
    if (reopened != 0) return reopened;
  }
}
