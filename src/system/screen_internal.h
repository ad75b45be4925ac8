// Pieces the screen and keyboard files share among themselves; not for use
// outside src/system/.
#pragma once

#include <cstdint>
#include <string>

#include "system/screen.h"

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
