// Prompts on the prompt line (row 22): the wait for RTN, which messages and
// the path table use, and the "ARE YOU SURE   (Y/N)" confirmation of the
// programs' changes.
#pragma once

#include <cstdint>

// Shows the RTN prompt at row 22, column 0, and reads keys after it: F1
// shows the prompt's help, Ctrl-Z the navigation prompt (and then the
// help); any other key clears rows 22 and 23 and the message pending flag.
// Returns 0.
int16_t wait_return();

// Asks "ARE YOU SURE   (Y/N)" at row 22, column 60 until the answer is Y
// (1) or N (0); F1 shows the prompt's help, any other answer message 62.
int16_t confirm_sure();
