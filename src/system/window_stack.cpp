// The window stack: recording of everything written into the current
// window's save buffer, drawing a region again from it, and the resets.
#include <cstring>

#include "system/heap.h"
#include "system/screen_internal.h"

WindowEntry& current_window() {
  ScreenState& s = screen_state();
  const int level = s.window_level >= 0 && s.window_level < kWindowLevels ? s.window_level : 0;
  return s.windows[level];
}

void record_char(uint8_t c) {
  ScreenState& s = screen_state();
  WindowEntry& window = current_window();
  if (window.save_size == 0) {
    // The first character recorded in a window without a buffer gives it
    // a full-screen one. When the heap has no room for it, this window's
    // output goes unrecorded: the screen itself is right, only a later
    // redraw from the buffer is lost.
    uint16_t* buffer = &window == &s.windows[0]
                           ? s.full_screen_save
                           : static_cast<uint16_t*>(heap_alloc(kFullScreenSaveSize));
    if (buffer == nullptr) return;
    std::memset(buffer, 0, kFullScreenSaveSize);
    window.last_column = kScreenColumns - 1;
    window.last_row = kMessageRow;
    window.save_size = kFullScreenSaveSize;
    window.save = buffer;
  }
  if (window.save == nullptr) return;
  switch (c) {
    case 8:
      if (window.cursor_column > 0) --window.cursor_column;
      if (window.cursor_column < 0) window.cursor_column = 0;
      return;
    case 10:
      window.cursor_column = 0;
      if (window.cursor_row < window.last_row) ++window.cursor_row;
      return;
    case 13:
      window.cursor_column = 0;
      return;
    default:
      break;
  }
  if (c < 32) return;
  if (window.cursor_column > window.last_column) {
    window.cursor_column = 0;
    if (window.cursor_row < window.last_row) ++window.cursor_row;
  }
  // A cursor put outside the window's rows (a move on the full screen to
  // row 24, or to a negative position) has no cell in the buffer.
  const int row = window.cursor_row;
  const int column = window.cursor_column;
  const int index = (window.last_column + 1) * row + column;
  if (row >= 0 && row <= window.last_row && column >= 0 && index < window.save_size / 2) {
    window.save[index] = static_cast<uint16_t>((c << 8) | (s.attribute_flags & 0xFF));
  }
  ++window.cursor_column;
}

int16_t redraw_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t flags) {
  const WindowEntry& window = current_window();
  if (window.save_size == 0 || window.save == nullptr) return -1;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom > window.last_row) bottom = window.last_row;
  if (top > window.last_row) top = window.last_row;
  if (right > window.last_column) right = window.last_column;
  if (left > window.last_column) left = window.last_column;
  // put_char records into this same buffer as it goes: the same
  // characters at the same places, now with the given flags.
  const uint16_t* save = window.save;
  const int width = window.last_column + 1;
  for (int16_t row = top; row <= bottom; ++row) {
    move_cursor(row, left);
    use_attribute(flags);
    for (int16_t column = left; column <= right; ++column) {
      const int ch = save[width * row + column] >> 8;
      put_char(ch < 32 ? ' ' : ch);
    }
    flush_console_text();
  }
  return 0;
}

void reset_window_stack() {
  ScreenState& s = screen_state();
  s.window_level = 0;
  s.window_counter = 0;
  for (WindowEntry& window : s.windows) window = WindowEntry{};
  s.windows[0].save = s.full_screen_save;
}

void clear_upper_windows() {
  ScreenState& s = screen_state();
  for (int level = 1; level < kWindowLevels; ++level) s.windows[level] = WindowEntry{};
  s.window_level = 0;
}
