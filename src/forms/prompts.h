// Prompts on the prompt line (row 22). For now the wait for RTN, which
// messages and the path table use; the menus, the confirmation and the
// alignment loop of the same line join it.
#pragma once

#include <cstdint>

struct PromptState {
  // The text wait_return shows.
  const char* return_prompt = "Please Enter RTN To Continue:";
};

PromptState& prompt_state();

// Shows the RTN prompt at row 22, column 0, and reads keys after it: F1
// shows the prompt's help, Ctrl-Z the navigation prompt (and then the
// help); any other key clears rows 22 and 23 and the message pending flag.
// Returns 0.
int16_t wait_return();
