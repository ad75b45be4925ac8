// The state of one open select window, shared by the window's key loop
// (select_window.cpp) and its list pages (select_window_pages.cpp). It lives
// on the stack of one select_window call; nothing of it outlasts the call.
#pragma once

#include <cstdint>

#include "datafiles/key_index.h"

struct ScreenEntry;

// The select window entry (kind 6) of a field, at the field's row and column.
namespace select_entry {
constexpr int kKeyField = 8;      // 2, big-endian: 0 lists by record number
constexpr int kDescription = 10;  // 2, big-endian: the field shown on each line
constexpr int kModuleCode = 12;   // 5, NUL-terminated; blank: the field's own
constexpr int kModuleSize = 5;
constexpr int kDataFile = 17;
constexpr int kIndexFile = 18;    // 0 lists by record number
constexpr int kJustify = 19;      // 'R': the key text is right-justified
}  // namespace select_entry

constexpr int kSelectLines = 7;        // list lines on rows 1 to 7
constexpr int16_t kSelectFlags = 16;   // everything the window draws
constexpr int16_t kSelectMarkFlags = 32;
constexpr int kSearchTextSize = 81;    // a field is at most 80 characters

struct SelectList {
  int16_t data = -1;       // data file handle
  int16_t index = -1;      // index file handle, -1 for a record-number list
  bool by_record = false;  // the list follows record numbers
  bool right_justified = false;
  uint16_t description = 0;  // the descriptive field of record type 2
  char description_type = 'T';
  int16_t width = 0;         // of the field served
  int16_t shown_width = 0;   // of the key text on a line (the window keeps on the screen)
  int16_t shown_length = 0;  // of the descriptive text on a line
  int16_t window_width = 0;  // W
  int16_t key_length = 0;    // of the index's key values, or the field width
  uint8_t vertical = '|';

  // Seven line buffers of key_length + 5 bytes in the heap, line i at
  // (i - 1) * line_size, and the record each line shows.
  uint8_t* lines = nullptr;
  int line_size = 0;
  int32_t records[kSelectLines + 1] = {};
  int16_t filled = 0;   // lines given a record, 0 to 7
  int16_t current = 1;  // the marked line, 1 to 7
  bool drawn = false;

  // Where the next page forward starts: the key after key (key lists), the
  // record after position (record-number lists).
  uint8_t key[kMaxKeyLength] = {};
  int32_t position = 0;
  int32_t highest = 0;  // highest record number of a record-number list

  // What the operator typed, and what row 10 shows: the typed text, or the
  // current line's key while nothing is typed.
  char typed[kSearchTextSize] = {};
  int16_t typed_count = 0;
  char search[kSearchTextSize] = {};
};

// Line i's buffer (1 to 7).
uint8_t* select_line(SelectList& list, int line);
// Line i's key text as it goes into the field: at most the field width and
// never into the record number behind the key's fields, NUL-terminated.
void select_line_text(SelectList& list, int line, char* text, int capacity);

// Fills the lines from where the last page ended (the key buffer or the
// position) and draws them. The current line becomes the line that shows
// the key value (or record number) current_key names, when given and found,
// else the last line filled.
void fill_page_forward(SelectList& list, const uint8_t* current_key = nullptr,
                       int32_t current_record = 0);
// The page before line 1, wrapping round to the last page from the first.
void fill_page_backward(SelectList& list);
// Draws the filled lines and blanks the rest; stops early, with drawn left
// false, as soon as a key is typed.
void draw_lines(SelectList& list);
void mark_line(const SelectList& list, int line, bool marked);
