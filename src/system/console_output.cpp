// Character output: put_char with its console and direct paths, the console
// output buffer, and the formatted writes at a screen position.
#include "control/startup.h"
#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/terminal.h"

namespace {
ScreenState g_screen_state;
}

ScreenState& screen_state() { return g_screen_state; }

int screen_method() {
  if (!station_config().loaded) return 0;
  const uint8_t method = station_byte(station::kScreenAccess);
  return method >= 1 && method <= 3 ? method : 0;
}

int16_t put_char(int ch) {
  if (startup_state().station_set_up == 0) setup_station();
  ScreenState& s = g_screen_state;
  if (s.console_count >= kConsoleBufferSize) flush_console();
  const uint8_t c = static_cast<uint8_t>(ch);
  if (screen_method() == 0) {
    s.console_buffer[s.console_count++] = static_cast<char>(c);
  } else {
    direct_put_char(c);
  }
  if (s.recording > 0) record_char(c);
  return 0;
}

void put_char_sink(int ch, void*) { put_char(ch); }

int16_t flush_console() {
  ScreenState& s = g_screen_state;
  if (s.console_count > 0) {
    // Count first: a device that writes back into the screen layer must
    // not see the same characters twice.
    const int count = s.console_count;
    s.console_count = 0;
    terminal_device().write(s.console_buffer, static_cast<size_t>(count));
  }
  // The direct methods draw into the emulated adapter; a flush is also the
  // moment to show the terminal what changed there.
  if (screen_method() != 0) send_changed_cells();
  return 0;
}

int16_t print_at_args(int16_t row, int16_t column, int16_t flags, const char* format,
                      FormatArgs args) {
  move_cursor(row, column);
  use_attribute(flags);
  format_text(put_char_sink, nullptr, format, args);
  flush_console();
  return 0;
}

int16_t clear_line(int16_t row) {
  const ScreenState& s = g_screen_state;
  int16_t width;
  if (s.window_level > 0) {
    width = current_window().last_column;
  } else {
    // The last position of the message line stays unwritten: on a
    // 24-line terminal it is the bottom-right corner, and writing there
    // scrolls the screen.
    width = row == kMessageRow ? kScreenColumns - 1 : kScreenColumns;
  }
  print_at(row, 0, 0, "%*r", width, ' ');
  return row;
}
