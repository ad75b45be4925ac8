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
