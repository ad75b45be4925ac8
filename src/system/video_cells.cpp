// The direct screen methods. There is no PC video memory here: the three
// cell writers and the screen primitives work on an emulated 80 x 25 cell
// buffer (one adapter answers at both B000h and B800h), and before a key is
// read the cells that changed are sent to the terminal with the station's
// cursor-address sequences, each PC video attribute as colour escapes. The
// terminal keeps the colours and the cursor the last cells left it with, so
// an address or colour it already has is not sent again.
#include <cstring>

#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/terminal.h"

namespace {

constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr int kCellCount = kScreenRows * kScreenColumns;

void store_cell(uint8_t row, uint8_t column, uint16_t cell) {
  // Rows and columns are bytes; anything off the 80 x 25 screen has no
  // cell (on the PC it would have landed outside the visible page).
  if (row >= kScreenRows || column >= kScreenColumns) return;
  screen_state().video_memory[row * kScreenColumns + column] = cell;
  mark_cells_pending();
}

void scroll_for_new_line() {
  ScreenState& s = screen_state();
  screen_scroll_up();
  s.cursor_row = kMessageRow;
  screen_set_cursor(kMessageRow, s.cursor_column);
}

// PC colour numbers (bit 0 blue, bit 1 green, bit 2 red) as terminal
// colour numbers (bit 0 red, bit 1 green, bit 2 blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_video_attribute(std::string& out, uint8_t attribute, bool monochrome) {
  out += "\x1b[0";
  const int foreground = attribute & 7;
  const int background = (attribute >> 4) & 7;
  if (monochrome) {
    // The monochrome adapter knows reverse (70h), underline (foreground 1
    // on black), invisible (black on black), intensity and blink.
    if (background == 7 && foreground == 0) {
      out += ";7";
    } else if (background == 0 && foreground == 0) {
      out += ";8";
    } else if (background == 0 && foreground == 1) {
      out += ";4";
    }
  } else {
    out += ";3";
    out.push_back(static_cast<char>('0' + kAnsiColour[foreground]));
    out += ";4";
    out.push_back(static_cast<char>('0' + kAnsiColour[background]));
  }
  if (attribute & 0x08) out += ";1";
  if (attribute & 0x80) out += ";5";
  out += "m";
}

}  // namespace

void write_cell_monochrome(uint8_t row, uint8_t column, uint16_t cell) {
  store_cell(row, column, cell);
}

void write_cell_colour(uint8_t row, uint8_t column, uint16_t cell) {
  store_cell(row, column, cell);
}

void write_cell_bios(uint8_t row, uint8_t column, uint16_t cell) {
  // Set the cursor, then write the character with its attribute there.
  screen_set_cursor(row, column);
  store_cell(row, column, cell);
}

void write_cell(int16_t row, int16_t column, uint16_t cell) {
  const uint8_t r = static_cast<uint8_t>(row);
  const uint8_t c = static_cast<uint8_t>(column);
  switch (screen_method()) {
    case 1:
      write_cell_monochrome(r, c, cell);
      break;
    case 2:
      write_cell_colour(r, c, cell);
      break;
    default:
      write_cell_bios(r, c, cell);
      break;
  }
}

void direct_put_char(uint8_t c) {
  ScreenState& s = screen_state();
  switch (c) {
    case 7:
      screen_bell();
      return;
    case 8:
      s.cursor_column = static_cast<int16_t>(s.cursor_column > 0 ? s.cursor_column - 1 : 0);
      return;
    case 10:
      s.cursor_column = 0;
      ++s.cursor_row;
      if (s.cursor_row > kMessageRow) scroll_for_new_line();
      return;
    case 13:
      s.cursor_column = 0;
      return;
    default:
      break;
  }
  if (c < 32) return;
  if (s.cursor_column > kScreenColumns - 1) {
    s.cursor_column = 0;
    ++s.cursor_row;
  }
  if (s.cursor_row > kMessageRow) scroll_for_new_line();
  // The hardware cursor stays where it is; a key read moves it.
  write_cell(s.cursor_row, s.cursor_column, static_cast<uint16_t>(s.cell_attribute | c));
  ++s.cursor_column;
}

void screen_set_cursor(int16_t row, int16_t column) {
  ScreenState& s = screen_state();
  s.hardware_row = row;
  s.hardware_column = column;
  mark_cells_pending();
}

void screen_scroll_up() {
  // Rows 0 to 23 move up by one; row 24 is never touched.
  uint16_t* cells = screen_state().video_memory;
  for (int row = 0; row < kMessageRow; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      cells[row * kScreenColumns + column] = cells[(row + 1) * kScreenColumns + column];
    }
  }
  for (int column = 0; column < kScreenColumns; ++column) {
    cells[kMessageRow * kScreenColumns + column] = ' ';
  }
  mark_cells_pending();
}

void screen_clear(uint16_t attribute_word) {
  const uint16_t blank = static_cast<uint16_t>((attribute_word & 0xFF00) | ' ');
  for (uint16_t& cell : screen_state().video_memory) cell = blank;
  mark_cells_pending();
}

// The bell rings when the terminal is next shown the cells, in the same
// write, so that it comes with what it is rung for.
void screen_bell() {
  ++screen_state().bells_pending;
  mark_cells_pending();
}

void mark_cells_pending() {
  ScreenState& s = screen_state();
  const int method = screen_method();
  if (method != 0) s.cells_method = static_cast<int16_t>(method);
  s.cells_pending = true;
}

int16_t adapter_present(uint16_t segment) {
  if (segment != kMonochromeSegment && segment != kColourSegment) return 0;
  uint16_t& cell = screen_state().video_memory[0];
  const uint16_t kept = cell;
  uint8_t* low = reinterpret_cast<uint8_t*>(&cell);
  const uint8_t probe = static_cast<uint8_t>(*low ^ 0xFF);
  *low = probe;
  const int16_t present = *low == probe ? 1 : 0;
  cell = kept;
  return present;
}

uint8_t choose_screen_method(uint8_t requested) {
  if (requested == 0) return 0;
  const bool monochrome = adapter_present(kMonochromeSegment) != 0;
  const bool colour = adapter_present(kColourSegment) != 0;
  if (requested == 1) return monochrome ? 1 : colour ? 2 : 3;
  if (requested == 2) return colour ? 2 : monochrome ? 1 : 3;
  return 3;
}

void start_station_screen() {
  ScreenState& s = screen_state();
  for (int n = 0; n < 7; ++n) {
    s.video_attributes[n] = static_cast<uint8_t>(station_attribute_sequence(n)[0]);
  }
  s.cursor_row = 0;
  s.cursor_column = 0;
  s.hardware_row = 0;
  s.hardware_column = 0;
  s.cell_attribute = static_cast<uint16_t>(s.video_attributes[0] << 8);
  // A station description of its own: what was known of the terminal was
  // known in the sequences of the one before.
  forget_terminal_state();
}

namespace {

// Puts the terminal's cursor at a cell: nothing when it stands there, the
// cells on the way written again when they are fewer than the bytes of an
// address and in the colours selected now, else the station's address.
void place_terminal_cursor(std::string& out, int row, int column) {
  ScreenState& s = screen_state();
  TerminalKnown& t = s.terminal;
  if (t.cursor_known && t.row == row && t.column == column) return;
  std::string address;
  append_cursor_address(address, row, column);
  bool hop = t.cursor_known && t.row == row && t.column < column &&
             column - t.column < static_cast<int>(address.size());
  for (int c = t.column; hop && c < column; ++c) {
    const uint16_t shown = s.shown_cells[row * kScreenColumns + c];
    hop = shown != 0 && (shown >> 8) == t.video;
  }
  if (hop) {
    for (int c = t.column; c < column; ++c) {
      const uint8_t ch = static_cast<uint8_t>(s.shown_cells[row * kScreenColumns + c]);
      out.push_back(static_cast<char>(ch < 32 ? ' ' : ch));
    }
  } else {
    out += address;
  }
  t.cursor_known = true;
  t.row = static_cast<int16_t>(row);
  t.column = static_cast<int16_t>(column);
}

void select_video_attribute(std::string& out, int attribute, int method) {
  TerminalKnown& t = screen_state().terminal;
  if (attribute == t.video) return;
  append_video_attribute(out, static_cast<uint8_t>(attribute), method == 1);
  t.video = static_cast<int16_t>(attribute);
  t.flags = -1;
  t.coloured = true;
}

}  // namespace

void send_changed_cells() { show_changed_cells(true); }

void show_changed_cells(bool colour_at_cursor) {
  ScreenState& s = screen_state();
  // After the station is released the cells drawn before still go out, as
  // the method they were drawn under gives them.
  const int method = screen_method() != 0 ? screen_method() : s.cells_method;
  if (method == 0) {
    s.cells_pending = false;
    return;
  }
  TerminalKnown& t = s.terminal;
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      const int index = row * kScreenColumns + column;
      if (index == kCellCount - 1) {
        // The bottom-right corner is never sent: many terminals scroll
        // when it is written.
        s.shown_cells[index] = s.video_memory[index];
        break;
      }
      if (s.video_memory[index] == s.shown_cells[index]) {
        ++column;
        continue;
      }
      // One address for a run of changed cells: the terminal's cursor moves
      // on by itself.
      place_terminal_cursor(out, row, column);
      while (column < kScreenColumns) {
        const int at = row * kScreenColumns + column;
        if (at == kCellCount - 1 || s.video_memory[at] == s.shown_cells[at]) break;
        const uint16_t cell = s.video_memory[at];
        select_video_attribute(out, cell >> 8, method);
        const uint8_t ch = static_cast<uint8_t>(cell);
        out.push_back(static_cast<char>(ch < 32 ? ' ' : ch));
        s.shown_cells[at] = cell;
        ++column;
      }
      // Past the last column the terminal waits to wrap.
      t.cursor_known = column < kScreenColumns;
      t.row = static_cast<int16_t>(row);
      t.column = static_cast<int16_t>(column);
    }
  }
  int cursor_row = s.hardware_row;
  int cursor_column = s.hardware_column;
  if (cursor_row < 0 || cursor_row >= kScreenRows) cursor_row = kMessageRow;
  if (cursor_column < 0) cursor_column = 0;
  if (cursor_column >= kScreenColumns) cursor_column = kScreenColumns - 1;
  place_terminal_cursor(out, cursor_row, cursor_column);
  if (colour_at_cursor) {
    // Before a key read, the colours of the cell at the cursor: a key
    // echoed there then goes as the character alone.
    const uint16_t at_cursor = s.video_memory[cursor_row * kScreenColumns + cursor_column];
    select_video_attribute(out, at_cursor >> 8, method);
  } else if (t.coloured && !out.empty()) {
    // Anything else may write to the terminal next: it gets its own
    // attributes back.
    out += "\x1b[0m";
    t.coloured = false;
    t.video = -1;
  }
  out.append(static_cast<size_t>(s.bells_pending), '\a');
  s.bells_pending = 0;
  s.cells_pending = false;
  if (out.empty()) return;
  forget_console_screen();
  terminal_device().write(out.data(), out.size());
}

void finish_screen_output() {
  ScreenState& s = screen_state();
  if (s.cells_pending) show_changed_cells(false);
  if (s.terminal.coloured) {
    terminal_device().write("\x1b[0m", 4);
    s.terminal.coloured = false;
    s.terminal.video = -1;
  }
}

void resend_all_cells() {
  ScreenState& s = screen_state();
  std::memset(s.shown_cells, 0, sizeof s.shown_cells);
}

uint16_t normal_blank_attribute() {
  return static_cast<uint16_t>(screen_state().video_attributes[0] << 8);
}
