#include "forms/windows.h"

#include <cstring>

#include "system/heap.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

// out_of_memory context of a window whose save buffer does not fit.
constexpr int16_t kSiteOpenWindow = 0;

// The last screen row and column a window may cover.
constexpr int16_t kLastWindowRow = kMessageRow;
constexpr int16_t kLastWindowColumn = kScreenColumns - 1;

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

int16_t open_window(int16_t top, int16_t left, int16_t rows, int16_t columns, int16_t flags) {
  ScreenState& s = screen_state();
  if (s.window_level >= kMaxWindowLevel) return -1;
  // A window keeps at least its frame on the screen.
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (top > kLastWindowRow - 1) top = kLastWindowRow - 1;
  if (left > kLastWindowColumn - 1) left = kLastWindowColumn - 1;
  if (top + rows > kLastWindowRow) rows = static_cast<int16_t>(kLastWindowRow - top);
  if (left + columns > kLastWindowColumn) columns = static_cast<int16_t>(kLastWindowColumn - left);
  if (rows < 1) rows = 1;
  if (columns < 1) columns = 1;

  const int size = (rows + 1) * (columns + 1) * 2;
  auto* save = static_cast<uint16_t*>(heap_alloc(static_cast<uint16_t>(size)));
  if (save == nullptr) out_of_memory(kSiteOpenWindow, size);
  std::memset(save, 0, static_cast<size_t>(size));

  ++s.window_level;
  WindowEntry& w = s.windows[s.window_level];
  w = WindowEntry{};
  w.top = top;
  w.left = left;
  w.last_row = rows;
  w.last_column = columns;
  w.save_size = static_cast<uint16_t>(size);
  w.save = save;

  const uint8_t vertical = station_byte(station::kVerticalLine);
  const uint8_t horizontal = station_byte(station::kHorizontalLine);
  const int16_t inside = static_cast<int16_t>(columns - 1);
  print_at(0, 0, flags, "%c%*r%c", station_byte(station::kTopLeft), inside, horizontal,
           station_byte(station::kTopRight));
  for (int16_t row = 1; row < rows; ++row) {
    print_at(row, 0, flags, "%c%*r%c", vertical, inside, ' ', vertical);
  }
  print_at(rows, 0, flags, "%c%*r%c", station_byte(station::kBottomLeft), inside, horizontal,
           station_byte(station::kBottomRight));
  return 0;
}

int16_t close_window() {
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
