// The line editor: every line of input is typed through edit_line, a field
// of a screen as well as a menu answer, a Y/N question or a single key at a
// prompt. It edits a text of a given length at a row and column, decodes the
// station's key sequences (forms/key_table.h) and returns the key that ended
// the edit. From the start of any input Ctrl-C opens the calculator and
// Ctrl-Z the navigation prompt.
#pragma once

#include <cstdint>
#include <span>

#include "forms/entry_codes.h"

// Results besides the key codes of forms/key_table.h: kBackedOut for Up, or
// Tab at the first position, and this one for Down with the text unchanged.
constexpr int16_t kEditUnchanged = -kBackedOut;

// The work text holds at most this many characters.
constexpr int kEditTextLimit = 80;

// Attribute bit 6 of edit_line's flags: typed small letters become capitals.
constexpr int16_t kEditCapitals = 64;

// Edits a line of input.
// - row: screen row; a negative row means row -row, and Enter always cuts
//   the text at the cursor.
// - column: screen column; 80 or more means column - 80 with look-up allowed:
//   "F6=Look-Up" is shown on row 21 and F6 ends the edit.
// - flags: attribute flags of the text; bit 6 also turns typed small letters
//   into capitals. While editing, the text is shown with flags | 8 and the
//   rest of the field with fill characters in attribute 8.
// - length: above 0, the first length characters of text are edited; below 0,
//   an empty field of -length characters; 0 shows nothing and returns the
//   next key code (decoded). A field is at most 80 characters, and no longer
//   than text can hold with its terminator.
// - text: in/out, at least length + 1 bytes (may be empty for length 0).
// Results: 0 (Enter, or Down with a changed text), -45 (Down with the text
// unchanged), 45 (Up, or Tab at the first position), -1 (F1), -6 (F6 with
// look-up allowed); with length 0 any key code.
int16_t edit_line(int16_t row, int16_t column, int16_t flags, int16_t length, std::span<char> text);
