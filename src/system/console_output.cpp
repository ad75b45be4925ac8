// Character output: put_char with its console and direct paths, the console
// output buffer, and the formatted writes at a screen position.
//
// On the console path the layer follows what it sends to the terminal (see
// TerminalKnown): a cursor move is sent with the next character that has
// to be written, an address or attribute the terminal has already is not
// sent, and a blank is not written over a blank that the clear-screen text
// left. What the terminal shows is the same as if every byte were sent;
// only fewer bytes travel.
#include <cstring>
#include <vector>

#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/terminal.h"

namespace {

ScreenState g_screen_state;

void forget_cleared_cells() {
  std::memset(g_screen_state.terminal.cleared, 0, sizeof g_screen_state.terminal.cleared);
}

bool printable(uint8_t c) { return c >= 32 && c != 127 && !(c >= 0x80 && c < 0xA0); }

// The attribute sequences of a selection of flags, as set_attribute sends
// them: the bit-0 sequence stands in for the normal one; the others add
// to it.
std::string attribute_sequences(int16_t flags) {
  std::string sequences = station_attribute_sequence((flags & 1) ? 1 : 0);
  for (int bit = 1; bit <= 5; ++bit) {
    if (flags & (1 << bit)) sequences += station_attribute_sequence(bit + 1);
  }
  return sequences;
}

// True when the flags' sequences are select-graphic-rendition sequences
// (ESC [ ... m) that begin with a reset and otherwise select only what a
// blank does not show: bold, dim, italic, blinking, a foreground colour.
// A blank written under them looks like a cell of a terminal just cleared.
// An erase (written false) may also have been sent underlined: erased
// cells are never underlined. Any other sequence may do anything, and the
// answer is no.
bool blanks_look_plain(int16_t flags, bool written) {
  const std::string s = attribute_sequences(flags);
  size_t at = 0;
  bool first = true;
  while (at < s.size()) {
    if (s.compare(at, 2, "\x1b[") != 0) return false;
    at += 2;
    std::vector<int> parameters;
    int value = -1;
    while (at < s.size() && s[at] != 'm') {
      const char c = s[at++];
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (c == ';') {
        parameters.push_back(value < 0 ? 0 : value);
        value = -1;
      } else {
        return false;
      }
    }
    if (at == s.size()) return false;
    ++at;  // the 'm'
    parameters.push_back(value < 0 ? 0 : value);
    if (first && parameters.front() != 0) return false;
    first = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
      const int p = parameters[i];
      if (p == 38) {
        // An extended foreground colour: its own numbers follow.
        i += i + 1 < parameters.size() && parameters[i + 1] == 2 ? 4 : 2;
        continue;
      }
      const bool unseen = p <= 3 || p == 5 || p == 6 || (p >= 22 && p <= 25) ||
                          (p >= 30 && p <= 37) || p == 39 || (p >= 90 && p <= 97);
      const bool erase_only = p == 4 || p == 21 || p == 24;
      if (!unseen && !(erase_only && !written)) return false;
    }
  }
  return !first;
}

// True when a text is control sequences (ESC [ ... final) that only place
// the cursor or erase (finals H, f, J, K): they leave the attributes as
// they were.
bool only_moves_and_erases(const char* text) {
  const std::string s = text;
  size_t at = 0;
  while (at < s.size()) {
    if (s.compare(at, 2, "\x1b[") != 0) return false;
    at += 2;
    while (at < s.size() && ((s[at] >= '0' && s[at] <= '9') || s[at] == ';')) ++at;
    if (at == s.size()) return false;
    const char final = s[at++];
    if (final != 'H' && final != 'f' && final != 'J' && final != 'K') return false;
  }
  return !s.empty();
}

// The station's clear-screen text has just gone out as text, sent under
// the given flags. When those leave erased cells plain, every cell is a
// plain blank. A clear made of cursor and erase sequences keeps the
// attributes selected.
void console_screen_cleared(int16_t flags) {
  TerminalKnown& t = g_screen_state.terminal;
  forget_cleared_cells();
  if (flags < 0) return;
  if (only_moves_and_erases(station_text(station::kClearScreen))) t.flags = flags;
  if (!blanks_look_plain(flags, false)) return;
  std::memset(t.cleared, 1, sizeof t.cleared);
}

// Follows the station's clear-screen text through the bytes that go out;
// flags are the attribute flags selected before c.
void match_clear_text(uint8_t c, int16_t flags) {
  TerminalKnown& t = g_screen_state.terminal;
  const char* clear = station_text(station::kClearScreen);
  if (clear[0] == 0) return;
  if (static_cast<uint8_t>(clear[t.clear_matched]) != c) {
    t.clear_matched = 0;
    if (static_cast<uint8_t>(clear[0]) != c) return;
  }
  if (t.clear_matched == 0) t.clear_flags = flags;
  if (clear[++t.clear_matched] == 0) {
    t.clear_matched = 0;
    console_screen_cleared(t.clear_flags);
  }
}

// What a byte written to the terminal as text does to its cursor and
// cells. A printable character fills the cell at the cursor and moves it
// one column on; carriage return and backspace move it as they do on every
// terminal. Anything else (a line feed, which may scroll; an escape, which
// may begin any sequence, an erase among them; the other control
// characters and the C1 range, which some terminals act on) leaves the
// cursor and the cells unknown, and an escape the attributes too. Cells
// unknown are both kinds the layer keeps: the blanks of the clear-screen
// text and the direct methods' cells shown, which are then all sent again.
void follow_console_byte(uint8_t c) {
  TerminalKnown& t = g_screen_state.terminal;
  const int16_t flags_before = t.flags;
  if (printable(c)) {
    if (!t.cursor_known) {
      // Written somewhere: which cell it took is not known.
      forget_cleared_cells();
      resend_all_cells();
    } else {
      const int cell = t.row * kScreenColumns + t.column;
      t.cleared[cell] = false;
      // The terminal no longer shows the adapter's cell there.
      g_screen_state.shown_cells[cell] = 0;
      // After the last column the terminal waits to wrap: where the next
      // character lands depends on the terminal.
      if (++t.column >= kScreenColumns) t.cursor_known = false;
    }
  } else if (c == 13) {
    t.column = 0;
  } else if (c == 8 && t.column > 0) {
    --t.column;
  } else if (c != 7) {
    t.cursor_known = false;
    if (c != 8) {
      forget_cleared_cells();
      resend_all_cells();
    }
    if (c == 27) {
      t.flags = -1;
      t.video = -1;
    }
  }
  match_clear_text(c, flags_before);
  // The next character goes where this one left the cursor.
  t.next_explicit = false;
  t.next_known = t.cursor_known;
  t.next_row = t.row;
  t.next_column = t.column;
}

// Writes the console output buffer to the terminal. What the direct
// methods drew before this console text is shown first, and the text does
// not take their colours.
void write_console_buffer() {
  ScreenState& s = g_screen_state;
  if (s.console_count == 0) return;
  if (s.cells_pending) show_changed_cells(false);
  std::string out;
  if (s.terminal.coloured) {
    out = "\x1b[0m";
    s.terminal.coloured = false;
    s.terminal.video = -1;
    s.terminal.flags = -1;
  }
  out.append(s.console_buffer, static_cast<size_t>(s.console_count));
  // Count first: a device that writes back into the screen layer must not
  // see the same characters twice.
  s.console_count = 0;
  terminal_device().write(out.data(), out.size());
}

// Appends one byte to the console output buffer, making room first.
void buffer_console_byte(uint8_t c) {
  ScreenState& s = g_screen_state;
  if (s.console_count >= kConsoleBufferSize) write_console_buffer();
  s.console_buffer[s.console_count++] = static_cast<char>(c);
}

// True when a blank written now in the attributes selected would change
// nothing the terminal shows at the cell.
bool blank_shows_already(int cell) {
  const TerminalKnown& t = g_screen_state.terminal;
  return t.cleared[cell] && t.flags >= 0 && blanks_look_plain(t.flags, true);
}

void put_console_char(uint8_t c) {
  TerminalKnown& t = g_screen_state.terminal;
  // A blank over a blank the clear left: the cursor only moves on in the
  // layer.
  if (c == ' ' && t.next_known && t.next_column < kScreenColumns &&
      blank_shows_already(t.next_row * kScreenColumns + t.next_column)) {
    ++t.next_column;
    t.next_explicit = false;
    return;
  }
  send_console_move();
  buffer_console_byte(c);
  follow_console_byte(c);
}

}  // namespace

// The console part of a flush: a cursor move made since the last
// character goes out (the terminal's cursor is where the program put it),
// then the buffer. After blanks left out the cursor may stay behind; the
// next character or key read takes it along.
void flush_console_text() {
  if (g_screen_state.terminal.next_explicit) send_console_move();
  write_console_buffer();
}

ScreenState& screen_state() { return g_screen_state; }

void reset_screen_state() {
  g_screen_state = ScreenState{};
  reset_window_stack();
}

uint16_t adapter_cell(int row, int column) {
  return g_screen_state.video_memory[row * kScreenColumns + column];
}

void discard_console_output() { g_screen_state.console_count = 0; }

int screen_method() {
  if (!station_loaded()) return 0;
  const uint8_t method = station_byte(station::kScreenAccess);
  return method >= 1 && method <= 3 ? method : 0;
}

int16_t put_char(int ch) {
  if (startup_state().station_set_up == 0) setup_station();
  ScreenState& s = g_screen_state;
  const uint8_t c = static_cast<uint8_t>(ch);
  if (screen_method() == 0) {
    put_console_char(c);
  } else {
    if (s.console_count >= kConsoleBufferSize) flush_console_text();
    direct_put_char(c);
  }
  if (s.recording > 0) record_char(c);
  return 0;
}

void put_char_sink(int ch, void*) { put_char(ch); }

void put_console_sequence(const std::string& bytes) {
  if (startup_state().station_set_up == 0) setup_station();
  for (const char c : bytes) buffer_console_byte(static_cast<uint8_t>(c));
}

// Sends the cursor move that waits for the next character, if the
// terminal's cursor is not there already: the blanks on the way written
// again when they are fewer than the bytes of an address, else the
// station's cursor address. A cursor waiting past the last column is the
// last blank written after all.
void send_console_move() {
  TerminalKnown& t = g_screen_state.terminal;
  t.next_explicit = false;
  if (!t.next_known) return;
  const bool past_end = t.next_column >= kScreenColumns;
  const int16_t column = past_end ? static_cast<int16_t>(kScreenColumns - 1) : t.next_column;
  const int first = t.next_row * kScreenColumns;
  if (!t.cursor_known || t.row != t.next_row || t.column != column) {
    std::string address;
    append_cursor_address(address, t.next_row, column);
    bool hop = t.cursor_known && t.row == t.next_row && t.column < column &&
               column - t.column < static_cast<int>(address.size());
    for (int c = t.column; hop && c < column; ++c) hop = blank_shows_already(first + c);
    if (hop) {
      for (int c = t.column; c < column; ++c) buffer_console_byte(' ');
    } else {
      for (const char c : address) buffer_console_byte(static_cast<uint8_t>(c));
    }
    t.cursor_known = true;
    t.row = t.next_row;
    t.column = column;
  }
  if (past_end) {
    // Written now, it leaves the terminal waiting to wrap as writing it
    // at its turn would have.
    buffer_console_byte(' ');
    follow_console_byte(' ');
  }
}

void move_console_cursor(int16_t row, int16_t column, bool exact) {
  TerminalKnown& t = g_screen_state.terminal;
  if (exact) {
    t.next_known = true;
    t.next_explicit = true;
    t.next_row = row;
    t.next_column = column;
    return;
  }
  // A position the terminal cannot be told exactly: the address goes as it
  // is, and where the cursor lands is not known.
  std::string sequence;
  append_cursor_address(sequence, row, column);
  put_console_sequence(sequence);
  t.cursor_known = false;
  t.next_known = false;
  t.next_explicit = false;
}

void select_console_attribute(int16_t flags) {
  TerminalKnown& t = g_screen_state.terminal;
  // The terminal has these attributes selected already.
  if (t.flags == flags) return;
  // A cursor move made before goes first, as it was made first. Blanks
  // left out need not be caught up with (the attributes do not depend on
  // the cursor), except the one in the last column: it is written after
  // all, and in the attributes it was left out in.
  if (t.next_explicit || (t.next_known && t.next_column >= kScreenColumns)) send_console_move();
  put_console_sequence(attribute_sequences(flags));
  t.flags = flags;
}

int16_t flush_console() {
  flush_console_text();
  // The direct methods' adapter, shown with the cursor.
  if (screen_method() != 0 || g_screen_state.cells_pending) show_changed_cells(false);
  return 0;
}

void settle_console() {
  send_console_move();
  write_console_buffer();
}

int16_t print_at_args(int16_t row, int16_t column, int16_t flags, const char* format,
                      FormatArgs args) {
  move_cursor(row, column);
  use_attribute(flags);
  format_text(put_char_sink, nullptr, format, args);
  flush_console_text();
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

void forget_terminal_state() {
  // A move not sent yet goes into the console buffer first: the bytes
  // buffered go out to whatever device there is at the next flush, as they
  // always did.
  send_console_move();
  TerminalKnown& t = g_screen_state.terminal;
  t.cursor_known = false;
  t.flags = -1;
  t.video = -1;
  t.clear_matched = 0;
  t.next_known = false;
  forget_cleared_cells();
}

void forget_console_screen() {
  forget_cleared_cells();
  g_screen_state.terminal.next_known = false;
}
