// The messages' state; only messages.cpp uses it, and tests and harnesses
// that reset it whole.
#pragma once

#include <cstdint>

struct MessageState {
  // See message_pending().
  uint8_t pending = 0;
};

MessageState& message_state();
