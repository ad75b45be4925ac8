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

}  // namespace

int16_t open_window(int16_t top, int16_t left, int16_t rows, int16_t columns, int16_t flags) {
  if (window_level() >= kMaxWindowLevel) return -1;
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
  push_window(top, left, rows, columns, save, static_cast<uint16_t>(size));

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

// The screen layer draws again what the windows below show, from their
// save buffers.
int16_t close_window() { return pop_window(); }
