// Whether a test left the station's handle table as it found it: a reader
// that fails half-way must still close what it opened.
#pragma once

#include <cstdint>

#include "system/handle_table.h"

// No handle of the station holds a file.
inline bool no_file_open() {
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    if (file_slot(handle) != nullptr) return false;
  }
  return true;
}
