// Pop-up windows over the screen: the message window, help, the calculator
// and the select window draw into them. A window is an entry of the screen
// layer's window stack (system/screen.h) with a framed area and a save
// buffer of its own; what is written into it is recorded there, so that
// closing a window can draw again what the windows below it show.
#pragma once

#include <cstdint>

// The most windows open at once above the full screen.
constexpr int16_t kMaxWindowLevel = 9;

// Opens a window whose top-left corner is at (top, left) on the screen and
// whose last row and column inside it are rows and columns (it covers rows
// + 1 screen rows and columns + 1 screen columns, frame included), cut so
// that it ends on row 23 and column 79 at the latest. The frame is drawn with
// the station's line characters in the attribute flags given; inside it is
// blank. Returns 0, or -1 (nothing drawn) when nine windows are open.
int16_t open_window(int16_t top, int16_t left, int16_t rows, int16_t columns, int16_t flags);

// Closes the topmost window: every cell of its area is drawn again from the
// topmost window below it that covers the cell, or from the full screen.
// Returns 0, or -1 when no window is open.
int16_t close_window();
