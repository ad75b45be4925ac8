// The result code that the entry routines share with every dialog above
// them.
#pragma once

#include <cstdint>

// The operator backed out: Up (or Tab) at the first field or at a line's
// first position, Esc or Quit in a select window, the chooser or an output
// question left. A dialog answers it by going one step back.
constexpr int16_t kBackedOut = 45;
