// The screen layer's state and the pieces the screen and keyboard files
// share among themselves. Nothing outside src/system/ writes it; tests may
// include this header to look at it or to set a case up.
#pragma once

#include <cstdint>
#include <string>

#include "system/screen.h"

// What the screen layer knows of the terminal itself: where its cursor
// stands, which attributes it has selected and, on a console terminal,
// which cells are still blank from the station's clear-screen text. No
// cursor address or attribute is sent again while it holds, and no blank
// over a blank. Anything the layer cannot follow (a line feed, an escape
// sequence inside text, a write it did not make) makes it unknown, and the
// next move, attribute and text are sent in full.
struct TerminalKnown {
  bool cursor_known = false;
  int16_t row = 0;            // on the screen, from 0
  int16_t column = 0;
  int16_t flags = -1;         // console: the attribute flags selected; -1 not known
  int16_t video = -1;         // direct: the PC attribute sent as colour escapes; -1 not known
  bool coloured = false;      // direct colours may be set: reset before console text and at the end
  // Console cells the clear-screen text blanked and nothing wrote since.
  bool cleared[kScreenRows * kScreenColumns] = {};
  // Where the next console character goes when a cursor move has not been
  // sent yet: it goes with the next character that has to be written, or
  // with a flush when move_cursor made it (explicit). Not known: wherever
  // the terminal's cursor is. A column of 80: past the last cell, which was
  // a blank left out.
  bool next_known = false;
  bool next_explicit = false;
  int16_t next_row = 0;
  int16_t next_column = 0;
  // How much of the station's clear-screen text the last bytes were, and
  // the attribute flags it began under.
  int16_t clear_matched = 0;
  int16_t clear_flags = -1;
};

struct ScreenState {
  int16_t cursor_row = 0;     // direct methods
  int16_t cursor_column = 0;
  uint16_t cell_attribute = 0;  // video attribute of the current flags, in the high byte
  int16_t attribute_flags = 0;
  uint8_t video_attributes[7] = {};
  char console_buffer[kConsoleBufferSize] = {};
  int16_t console_count = 0;
  uint8_t key_pushback = 0;   // 0 none, 0xFF a zero key, else the key
  int16_t window_level = 0;
  int16_t window_counter = 0;
  int16_t recording = 0;      // characters are recorded while above 0
  WindowEntry windows[kWindowLevels];
  uint16_t full_screen_save[kFullScreenSaveSize / 2] = {};
  uint16_t video_memory[kScreenRows * kScreenColumns] = {};  // the emulated adapter
  // The emulated hardware cursor of the direct methods.
  int16_t hardware_row = 0;
  int16_t hardware_column = 0;
  // What the terminal shows of the emulated adapter, so that only changed
  // cells are sent (0: nothing sent yet).
  uint16_t shown_cells[kScreenRows * kScreenColumns] = {};
  // The adapter or its cursor changed since the terminal was last shown
  // them, under the direct method recorded here; bells rung meanwhile.
  bool cells_pending = false;
  int16_t cells_method = 0;
  int16_t bells_pending = 0;
  TerminalKnown terminal;
};

ScreenState& screen_state();


// The direct path of put_char: draws c into the emulated adapter.
void direct_put_char(uint8_t c);
// Records c into the current window's save buffer (recording counter > 0).
void record_char(uint8_t c);
// The window entry of the current window level.
WindowEntry& current_window();
// Appends the station's cursor-address sequence for a screen position:
// prefix, first coordinate, separator, second coordinate, suffix, with the
// offsets added and each coordinate in the station's coordinate form.
void append_cursor_address(std::string& out, int row, int column);
// The cell writer of the method in effect.
void write_cell(int16_t row, int16_t column, uint16_t cell);
// Appends a cursor or attribute sequence to the console output buffer. It
// goes out with the text around it, but it is not text: it is neither
// recorded nor followed as cursor movement.
void put_console_sequence(const std::string& bytes);
// The console path's cursor move to a screen position. An exact one (see
// TerminalKnown) waits for the next character that has to be written;
// any other is sent at once and leaves the terminal's cursor unknown.
void move_console_cursor(int16_t row, int16_t column, bool exact);
// Sends the console cursor move still waiting, if any.
void send_console_move();
// The console path's attribute selection, sent unless the terminal has it.
void select_console_attribute(int16_t flags);
// The direct methods wrote over the terminal: what its console cells show
// is no longer known, and console text goes where the cursor stands.
void forget_console_screen();
// The adapter or the hardware cursor changed: the terminal is to be shown
// them at the next flush, key read, console output, pause or end.
void mark_cells_pending();
// send_changed_cells; with colour_at_cursor (before a key read) the
// colours of the cell at the cursor are selected last.
void show_changed_cells(bool colour_at_cursor);
// The console part of flush_console: the direct methods' cells wait.
void flush_console_text();
