// The key decoder's state. Only the key table's own file writes it; tests
// may include this header to look at it or to set a case up.
#pragma once

#include <cstdint>

#include "forms/key_table.h"

struct KeyDecoderState {
  uint8_t replay[kReplayBufferSize] = {};
  int16_t replay_index = 0;  // 0: nothing to give back
};

KeyDecoderState& key_decoder_state();
