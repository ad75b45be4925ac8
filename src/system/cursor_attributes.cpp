// Cursor movement and display attributes, on the direct methods and with
// the station's sequences on a console terminal.
#include "system/screen_internal.h"
#include "system/station_config.h"

namespace {

void append_coordinate(std::string& out, int number) {
  const uint8_t form = station_byte(station::kCoordinateForm);
  if (form == 1) {
    // The coordinate is the character whose code is the number.
    out.push_back(static_cast<char>(number & 0xFF));
    return;
  }
  if (number < 0) number = 0;
  if (form == 3) out.push_back(static_cast<char>('0' + number / 100 % 10));
  out.push_back(static_cast<char>('0' + number / 10 % 10));
  out.push_back(static_cast<char>('0' + number % 10));
}

// A coordinate the station's form carries as it is: a one-character form
// holds 0 to 255, two digits 0 to 99, three digits 0 to 999.
bool coordinate_exact(int number) {
  const uint8_t form = station_byte(station::kCoordinateForm);
  const int limit = form == 1 ? 255 : form == 3 ? 999 : 99;
  return number >= 0 && number <= limit;
}

// True when the cursor address of a screen position puts the terminal's
// cursor exactly there: the station has an address sequence (a station
// record not yet loaded has none), and the position is on the 80 x 25
// screen with coordinates the station's form can carry.
bool address_is_exact(int row, int column) {
  return station_text(station::kCursorPrefix)[0] != 0 && row >= 0 && row < kScreenRows &&
         column >= 0 && column < kScreenColumns &&
         coordinate_exact(row + station_byte(station::kRowOffset)) &&
         coordinate_exact(column + station_byte(station::kColumnOffset));
}

}  // namespace

void append_cursor_address(std::string& out, int row, int column) {
  const int r = row + station_byte(station::kRowOffset);
  const int c = column + station_byte(station::kColumnOffset);
  const bool row_first = station_byte(station::kRowFirst) == 'Y';
  out += station_text(station::kCursorPrefix);
  append_coordinate(out, row_first ? r : c);
  out += station_text(station::kCursorSeparator);
  append_coordinate(out, row_first ? c : r);
  out += station_text(station::kCursorSuffix);
}

int16_t move_cursor(int16_t row, int16_t column) {
  ScreenState& s = screen_state();
  WindowEntry& window = current_window();
  if (s.window_level != 0) {
    if (row > window.last_row) row = window.last_row;
    if (column > window.last_column) column = window.last_column;
  }
  window.cursor_row = row;
  window.cursor_column = column;
  int16_t screen_row = row;
  int16_t screen_column = column;
  if (s.window_level != 0) {
    screen_row = static_cast<int16_t>(screen_row + window.top);
    screen_column = static_cast<int16_t>(screen_column + window.left);
  }
  // The sequences are control, not screen content: never recorded.
  --s.recording;
  if (screen_method() != 0) {
    s.cursor_row = screen_row;
    s.cursor_column = screen_column;
    screen_set_cursor(screen_row, screen_column);
  } else {
    move_console_cursor(screen_row, screen_column, address_is_exact(screen_row, screen_column));
  }
  ++s.recording;
  return 0;
}

int16_t set_attribute(int16_t flags) {
  ScreenState& s = screen_state();
  s.attribute_flags = static_cast<int16_t>(flags & 0x3F);
  if (screen_method() != 0) {
    // One video attribute per cell: the highest selected bit wins.
    uint8_t attribute = s.video_attributes[0];
    for (int bit = 5; bit >= 0; --bit) {
      if (s.attribute_flags & (1 << bit)) {
        attribute = s.video_attributes[bit + 1];
        break;
      }
    }
    s.cell_attribute = static_cast<uint16_t>(attribute << 8);
    return 0;
  }
  // The sequences go through the console buffer, not put_char: they are
  // never recorded.
  select_console_attribute(s.attribute_flags);
  flush_console_text();
  return 0;
}

int16_t use_attribute(int16_t flags) {
  if ((flags & 0x3F) == screen_state().attribute_flags) return 0;
  return set_attribute(flags);
}
