// Key reads: the look-ahead with its one-byte push-back, the waiting read
// with optional echo, and the read with a time limit that the line editor
// uses inside multi-byte key sequences.
#include <csignal>

#include "system/screen_internal.h"
#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/terminal.h"

namespace {

// What every key read does first: output still buffered goes out, and on a
// direct method the terminal is shown the adapter with the cursor in place.
void prepare_key_read() {
  if (startup_state().station_set_up == 0) setup_station();
  ScreenState& s = screen_state();
  // Also with nothing buffered: a cursor move may wait to be sent.
  settle_console();
  if (screen_method() != 0) {
    screen_set_cursor(s.cursor_row, s.cursor_column);
    send_changed_cells();
  }
}

// Takes the key a look-ahead left, if any: -1 when none waits.
int take_pushback() {
  ScreenState& s = screen_state();
  if (s.key_pushback == 0) return -1;
  const int key = s.key_pushback == 0xFF ? 0 : s.key_pushback;
  s.key_pushback = 0;
  return key;
}

// Waits for a key. When the device has no more input (the terminal hung up,
// or the pipe of keys ended) no key can ever come: that is a hang-up, and
// the station ends the way a hang-up signal ends it.
int wait_for_key() {
  const int byte = terminal_device().read_byte(-1);
  if (byte >= 0) return byte;
  std::raise(SIGHUP);
  // Hang-ups ignored: end all the same rather than spin on a dead input.
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  return 0;
}

}  // namespace

int16_t get_key(int16_t mode) {
  prepare_key_read();
  ScreenState& s = screen_state();
  if (mode < 0) {
    if (s.key_pushback != 0) return s.key_pushback == 0xFF ? 0 : s.key_pushback;
    const int byte = terminal_device().read_byte(0);
    if (byte < 0) {
      s.key_pushback = 0;
      return 0;
    }
    s.key_pushback = byte == 0 ? 0xFF : static_cast<uint8_t>(byte);
    return static_cast<int16_t>(byte);
  }
  int key = take_pushback();
  if (key < 0) key = wait_for_key();
  if (mode > 0) {
    if (screen_method() != 0) {
      put_char(key);
    } else {
      const char echo = static_cast<char>(key);
      terminal_device().write(&echo, 1);
      forget_terminal_state();  // the echo moved the terminal's cursor
    }
  }
  return static_cast<int16_t>(key);
}

int16_t get_key_timed(int16_t milliseconds) {
  prepare_key_read();
  const int key = take_pushback();
  if (key >= 0) return static_cast<int16_t>(key);
  // Never an unlimited wait here: a negative limit only looks.
  const int byte = terminal_device().read_byte(milliseconds > 0 ? milliseconds : 0);
  return static_cast<int16_t>(byte < 0 ? -1 : byte);
}

bool key_pushed_back() { return screen_state().key_pushback != 0; }
