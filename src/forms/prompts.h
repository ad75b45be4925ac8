// Prompts on the prompt line (row 22).
//
// For now this holds the wait for RTN alone: the prompt, one key, and the
// prompt and message lines cleared. Help on F1 and the navigation prompt on
// Ctrl-Z join it with the line editor and the help module; until then every
// key ends the wait.
#pragma once

#include <cstdint>

struct PromptState {
  // The text wait_return shows.
  const char* return_prompt = "Please Enter RTN To Continue:";
};

PromptState& prompt_state();

// Shows the RTN prompt at row 22, column 0, waits for a key, clears rows 22
// and 23 and the message pending flag. Returns 0.
int16_t wait_return();
