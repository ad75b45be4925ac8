// The kit's writer of a module's screen formats file "%4sSCFM.DAT": the
// screen entries of every program of the module as 36-byte records sorted
// by (program, sequence byte, screen), and after them the program index
// records that lead from a program number straight to its first record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One screen entry: screen, kind, row and column, and the kind's own bytes
// 8-35 of the record.
struct ScreenRecord {
  uint8_t screen = 0;
  uint8_t kind = 0;
  uint8_t row = 0;
  uint8_t column = 0;
  std::array<uint8_t, 28> data{};  // record bytes 8 to 35

  // Record byte offset (8 to 35) of the kind's bytes.
  uint8_t& at(int offset) { return data[static_cast<size_t>(offset - 8)]; }
};

// Kind 0: the header of a screen and its area.
ScreenRecord screen_header_record(uint8_t screen, uint8_t top, uint8_t left, uint8_t bottom,
                                  uint8_t right);
// Kind 1: a text of at most 25 characters ('|' and '~' stand for the
// station's vertical and horizontal line characters).
ScreenRecord text_record(uint8_t screen, uint8_t row, uint8_t column, const std::string& text,
                         bool highlighted = false);
// Kind 2: a horizontal line from column to end_column (end_row = row), or a
// vertical run of the character from row to end_row.
ScreenRecord line_record(uint8_t screen, uint8_t row, uint8_t column, uint8_t end_row,
                         uint8_t end_column, char character, bool highlighted = false);
// Kind 2 with a negative step: the numbers first, first + 1, ... on every
// -step-th row from row to end_row, each in width columns.
ScreenRecord number_column_record(uint8_t screen, uint8_t row, uint8_t column, uint8_t end_row,
                                  int step, int first, int width, bool highlighted = false);

// Kind 3: a field.
struct ScreenField {
  uint8_t screen = 1;
  uint8_t row = 0;
  uint8_t column = 0;
  uint16_t number = 0;        // file field number, or variable number of a 'V' field
  std::string module = "QXPR";
  uint8_t file_number = 0;
  uint8_t record_type = 2;
  char source = 'V';          // 'V' variable, 'D' file field
  uint8_t width = 0;
  char type = 'T';            // 'D', 'F', 'I', 'L', 'J', 'T', 'Y'
  uint8_t decimals = 0;       // bit 7: no sign column
  char rounding = 'N';
  char attribute = ' ';       // 'H' highlighted
  char entry_mode = 'I';      // 'I' or 'V' entered, 'M' mandatory, other skipped
  char display = 'D';         // 'D' shown, 'Z' blank when zero, other not shown
  char justify = 'L';
  char checked = 'N';
  bool repeat_group = false;  // the first field of a screen with a repeat group
  uint8_t decimals_class = 0;
};
ScreenRecord field_record(const ScreenField& field);

// Kind 5: the positions of occurrences 2 to count of a repeat group whose
// first field is at (row, column), twelve to an entry. positions[i] is
// occurrence i + 2.
std::vector<ScreenRecord> repeat_records(uint8_t screen, uint8_t row, uint8_t column, int count,
                                         const std::vector<std::pair<uint8_t, uint8_t>>& positions);

// The entries of one program, screens in any order; within a screen the
// order given is kept (header first, then background, fields, auxiliary
// entries). Screen 0's header, which carries the block's counts, is added
// when it is not given.
struct ScreenProgram {
  uint8_t number = 0;
  std::vector<ScreenRecord> records;
};

// The file image; without with_index no program index records follow the
// sorted records (programs are then found by the binary search).
std::vector<uint8_t> screen_formats_image(const std::vector<ScreenProgram>& programs,
                                          bool with_index = true);

// Writes "<module>SCFM.DAT" into directory. Returns 0, or 1 with the reason
// in *error.
int write_screen_formats(const std::string& directory, const std::string& module_code,
                         const std::vector<ScreenProgram>& programs, std::string* error = nullptr,
                         bool with_index = true);
