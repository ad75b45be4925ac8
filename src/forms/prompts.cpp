/*
 * Both prompts loop on edit_line until they get an answer they accept, and F1 restarts the loop so
 * that asking for help never counts as one. wait_return ends by dropping the pending flag, without
 * which report_message would stay silent; confirm_sure turns a wrong answer into a message and
 * asks again.
 */
#include "forms/prompts.h"

#include <cstring>
#include <span>

#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "system/screen.h"

namespace {

struct PromptState {
  // The text wait_return shows.
  const char* return_prompt = "Please Enter RTN To Continue:";
};

PromptState g_prompts;

constexpr int16_t kPromptRow = 22;

constexpr int16_t kConfirmColumn = 60;
// The question starts at column 60 and is 20 characters long, so column 73 is the middle of the
// three blanks before "(Y/N)".
constexpr int16_t kConfirmAnswerColumn = 73;
constexpr int16_t kPromptFlags = 1;
constexpr int16_t kAnswerFlags = 65;  // highlighted, capitals
constexpr int16_t kSiteConfirm = 44;
constexpr int16_t kMessageInvalidEntry = 62;

}  // namespace

int16_t wait_return() {
  set_attribute(kAttrNormal);
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, "%s", g_prompts.return_prompt);
  const auto column = static_cast<int16_t>(std::strlen(g_prompts.return_prompt));
  for (;;) {
    const int16_t key = edit_line(kPromptRow, column, 1, 0, std::span<char>());
    if (key == kKeyF1) {
      show_help(0, 0, help_kind::kReturn, 0);
      continue;
    }
    if (key == kKeyCtrlZ) {
      // This returns only after Abort, so the wait for RTN simply goes on.
      navigation_prompt(1);
      show_help(0, 0, help_kind::kReturn, 0);
      continue;
    }
    break;
  }
  clear_line(kPromptRow);
  clear_line(kMessageRow);
  set_message_pending(false);
  return 0;
}

int16_t confirm_sure() {
  for (;;) {
    print_at(kPromptRow, kConfirmColumn, kPromptFlags, "ARE YOU SURE   (Y/N)");
    char answer[2] = "";
    if (edit_line(kPromptRow, kConfirmAnswerColumn, kAnswerFlags, 1, answer) == kKeyF1) {
      show_help(0, 0, help_kind::kConfirm, 0);
      continue;
    }
    print_at(kPromptRow, kConfirmColumn, kPromptFlags, "%20r", ' ');
    if (answer[0] == 'Y') return 1;
    if (answer[0] == 'N') return 0;
    report_message(kSiteConfirm, kMessageInvalidEntry, "");
  }
}
