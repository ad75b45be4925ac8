// Field entry: takes the operator through the fields of one screen (or of
// one occurrence of its repeat group), field by field, with the line editor.
// Each field's current value is shown for editing; what is typed is checked
// against the field's type and its check entry, converted and stored into
// the file field or program variable the field is bound to, and entry moves
// forward, backward or by jumps (";n" or "@n" typed in a field).
//
// Programs call enter_fields for their screens; the line editor serves
// prompts directly.
#pragma once

#include <cstdint>
#include <span>

#include "forms/screen_formats.h"

// The site shown with every message of field entry, and the message shown
// for every rejected entry (kept in the message cache).
constexpr int16_t kSiteFieldEntry = 76;
constexpr int16_t kMessageNotValid = 62;

// Entry positions (enter_fields' in/out position).
constexpr int16_t kPositionFirst = 0;    // start at the first enterable field
constexpr int16_t kPositionFinish = -1;  // check every field and leave at once;
                                         // on return: left by a finishing jump
constexpr int16_t kPositionLast = -2;    // start at the last enterable field

// Entry modes (byte 23 of a field).
constexpr char kEntryInput = 'I';
constexpr char kEntryVariable = 'V';
constexpr char kEntryMandatory = 'M';

// Check types of a field check entry (kind 4, byte 34); any other value is
// a range check.
namespace field_check {
constexpr int kLow = 8;          // 12: lowest value as text, NUL-terminated
constexpr int kHigh = 20;        // 12: highest value as text
constexpr int kRangeSize = 12;
constexpr int kItemCount = 8;    // list: the number of items
constexpr int kItems = 9;        // list: the items, each followed by '|'
constexpr int kItemsEnd = 34;    // list items end before the check type
constexpr int kModuleCode = 8;   // file checks: 5, NUL-terminated
constexpr int kFileNumber = 13;  // file checks
constexpr int kType = 34;
}  // namespace field_check

// Entry of the fields of a screen. A negative screen number makes Enter cut
// the text at the cursor in every field. occurrence selects the repeat-group
// occurrence as for show_fields. *position on call: 0 start at the first
// enterable field, -2 at the last, n > 0 n fields forward as with a jump, -1
// check every field and leave the screen at once unless a mandatory field or
// a failing check stops the move.
// Returns 0 when the operator went forward past the last enterable field
// (*position 0 after Enter or Down, -1 after a finishing jump), also for a
// screen without enterable fields; 45 when the operator went back from the
// first enterable field (*position -2, so that the next call starts at the
// last field); or the message number of a failed store (shown at site 76),
// the current field staying where it was.
int16_t enter_fields(int16_t screen, int16_t occurrence, int16_t* position);

// Checks, converts and stores the typed text of the current field. text is
// also changed: padded, or completed by a key check. Returns 0, -1 (not
// valid), or a message number (12 when the field's file is not open; that
// of store_field or find_variable_cell).
int16_t accept_field(int16_t screen, std::span<char> text);

// The check of the current field (only for a field that is entered and has
// byte 26 'Y'): 0 valid, -1 not valid. A key check completes text to the key
// found.
int16_t check_field(int16_t screen, std::span<char> text);

// The check of a list entry: 0 when text equals one of its items, -1 not.
int16_t check_value_list(const ScreenEntry& check, const char* text);

// low <= text <= high, all three read as numbers: 0 pass, 1 fail (also for a
// text that is not a number).
int16_t check_range(const char* low, const char* text, const char* high);

// Movement primitives of enter_fields, on the current field.
// True unless the current field is entered (entry mode 'I', 'M' or 'V').
bool field_skipped();
// Makes the screen's last enterable field current.
void last_field(int16_t screen);
// Moves the current field forward by *position (see enter_fields). Returns
// 0 at a field to enter, -1 when the move left the screen's fields, -2
// when a field's check failed (the move stops there, *position 0).
int16_t next_field(int16_t screen, int16_t* position);

// The text a field shows for editing: its value formatted as text only,
// without trailing spaces and, for a non-text field or a right-justified
// text field, without leading spaces. "" when the value cannot be fetched.
void field_value_text(ScreenEntry* entry, std::span<char> text);
