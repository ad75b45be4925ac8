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

PromptState g_prompts;

constexpr int16_t kPromptRow = 22;
constexpr char kReturnHelp = 'R';  // help kind of the RTN prompt

}  // namespace

PromptState& prompt_state() { return g_prompts; }

int16_t wait_return() {
  set_attribute(kAttrNormal);
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, "%s", g_prompts.return_prompt);
  const auto column = static_cast<int16_t>(std::strlen(g_prompts.return_prompt));
  for (;;) {
    const int16_t key = edit_line(kPromptRow, column, 1, 0, std::span<char>());
    if (key == kKeyF1) {
      show_help(0, 0, kReturnHelp, 0);
      continue;
    }
    if (key == kKeyCtrlZ) {
      navigation_prompt(1);
      show_help(0, 0, kReturnHelp, 0);
      continue;
    }
    break;
  }
  clear_line(kPromptRow);
  clear_line(kMessageRow);
  message_state().pending = 0;
  return 0;
}
