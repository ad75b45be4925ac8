// The window stack: recording of everything written into the current
// window's save buffer, drawing a region again from it, and the resets.
#include <cstring>

#include "system/heap.h"
#include "system/screen_internal.h"
#include "system/station_config.h"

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

void free_upper_windows() {
  ScreenState& s = screen_state();
  for (int level = kWindowLevels - 1; level >= 1; --level) {
    if (s.windows[level].save_size != 0) heap_free(s.windows[level].save);
  }
  clear_upper_windows();
}

void clear_full_screen_save() {
  ScreenState& s = screen_state();
  std::memset(s.full_screen_save, 0, sizeof s.full_screen_save);
}

void clear_whole_screen(int16_t flags) {
  free_upper_windows();
  ScreenState& s = screen_state();
  s.recording = 0;

  WindowEntry& full = s.windows[0];
  full = WindowEntry{};
  full.last_row = kMessageRow;
  full.last_column = kScreenColumns - 1;
  full.save_size = kFullScreenSaveSize;
  full.save = s.full_screen_save;
  clear_full_screen_save();

  if (screen_method() != 0) {
    screen_clear(normal_blank_attribute());
    move_cursor(0, 0);
  } else {
    print_at(0, 0, flags, "%s", station_text(station::kClearScreen));
  }
  s.recording = 1;
}

void start_screen_recording() { screen_state().recording = 1; }

int16_t window_level() { return screen_state().window_level; }

const WindowEntry& open_window_entry() { return current_window(); }

int16_t suspend_window_level() {
  ScreenState& s = screen_state();
  const int16_t level = s.window_level;
  s.window_level = 0;
  return level;
}

void resume_window_level(int16_t level) { screen_state().window_level = level; }

int16_t push_window(int16_t top, int16_t left, int16_t rows, int16_t columns, uint16_t* save,
                    uint16_t size) {
  ScreenState& s = screen_state();
  if (s.window_level < 0 || s.window_level >= kWindowLevels - 1) return -1;
  ++s.window_level;
  WindowEntry& w = s.windows[s.window_level];
  w = WindowEntry{};
  w.top = top;
  w.left = left;
  w.last_row = rows;
  w.last_column = columns;
  w.save_size = size;
  w.save = save;
  return s.window_level;
}

namespace {

// The recorded cell at a screen position as the windows below from_level
// show it: the topmost window from from_level down to 1 whose area holds the
// position, or the full screen. A window without a save buffer shows what is
// below it; a screen never recorded is blank (cell 0).
uint16_t cell_below(const ScreenState& s, int from_level, int row, int column) {
  for (int level = from_level; level >= 1; --level) {
    const WindowEntry& w = s.windows[level];
    if (w.save_size == 0 || w.save == nullptr) continue;
    if (row < w.top || row > w.top + w.last_row) continue;
    if (column < w.left || column > w.left + w.last_column) continue;
    const int index = (w.last_column + 1) * (row - w.top) + (column - w.left);
    if (index < w.save_size / 2) return w.save[index];
    return 0;
  }
  const WindowEntry& full = s.windows[0];
  if (full.save_size == 0 || full.save == nullptr) return 0;
  if (row < 0 || row > full.last_row || column < 0 || column > full.last_column) return 0;
  const int index = (full.last_column + 1) * row + column;
  return index < full.save_size / 2 ? full.save[index] : 0;
}

}  // namespace

int16_t pop_window() {
  ScreenState& s = screen_state();
  if (s.window_level <= 0) return -1;
  set_attribute(0);
  const int level = s.window_level;
  WindowEntry closing = s.windows[level];

  // The cells are drawn at screen positions, and they are not recorded
  // again: the buffers they come from hold them already.
  const int16_t full_row = s.windows[0].cursor_row;
  const int16_t full_column = s.windows[0].cursor_column;
  s.window_level = 0;
  --s.recording;
  for (int row = closing.top; row <= closing.top + closing.last_row; ++row) {
    move_cursor(static_cast<int16_t>(row), closing.left);
    for (int column = closing.left; column <= closing.left + closing.last_column; ++column) {
      const uint16_t cell = cell_below(s, level - 1, row, column);
      use_attribute(static_cast<int16_t>(cell & 0xFF));
      const int ch = cell >> 8;
      put_char(ch < 32 ? ' ' : ch);
    }
  }
  // One flush for the whole region: a direct-method terminal is sent the
  // changed cells of all its rows at once.
  flush_console();
  ++s.recording;
  s.windows[0].cursor_row = full_row;
  s.windows[0].cursor_column = full_column;

  heap_free(closing.save);
  s.windows[level] = WindowEntry{};
  s.window_level = static_cast<int16_t>(level - 1);
  use_attribute(0);
  return 0;
}

void begin_scrolling_output() {
  --screen_state().recording;
  set_station_loaded(false);
}

void end_scrolling_output() {
  ++screen_state().recording;
  set_station_loaded(true);
  // What the report wrote went past the emulated adapter: the next refresh
  // sends every cell again, also for a report left unfinished.
  if (screen_method() != 0) resend_all_cells();
}
