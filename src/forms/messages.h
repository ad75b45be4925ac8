// Numbered messages. Every status code of the system is also the number of
// the message that describes it; report_message shows it with the site (the
// place that reported), the program and its version.
//
// Record files and the definitions loader call report_message from below
// the forms layer; those are the only upward calls into this module.
#pragma once

#include <cstdint>

struct MessageState {
  // 1 after a message was shown, until the operator leaves the next input
  // (the line editor and the RTN prompt clear it). While it is 1,
  // report_message shows nothing.
  uint8_t pending = 0;
};

MessageState& message_state();

// 0 for message number 0 (nothing shown), otherwise the number.
int16_t report_message(int16_t site, int16_t number, const char* text);
