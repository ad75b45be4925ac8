#include "forms/prompts.h"

#include "forms/messages.h"
#include "system/screen.h"

namespace {
PromptState g_prompts;
constexpr int16_t kPromptRow = 22;
}  // namespace

PromptState& prompt_state() { return g_prompts; }

int16_t wait_return() {
  set_attribute(kAttrNormal);
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, "%s", g_prompts.return_prompt);
  get_key(0);
  clear_line(kPromptRow);
  clear_line(kMessageRow);
  message_state().pending = 0;
  return 0;
}
