// Pictures: a screen, or the lines of a report section, drawn in a source as
// a text block that looks the way the station or the printer shows it. The
// screen and report compilers share this reader; it turns the block into the
// pieces the formats are made of:
//
//   texts   runs of ordinary characters (single spaces inside a run belong
//           to it, two or more end it), cut into pieces of at most the
//           record's text length
//   lines   the box-drawing characters ─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼: on a screen a
//           run along a row becomes a horizontal line and a run down a
//           column a vertical one, drawn with the station's own line
//           characters ('~' and '|' in the records); corners and ┬ ┴ join
//           the row they stand in, ├ ┤ ┼ the column. In a report a run along
//           the line becomes a ruled line of '-' and │ the character '|'.
//   places  the places of fields: a word made of one letter repeated, as
//           wide as the field ("aaaaaa" is a field six wide, "b" one wide).
//           A small letter always marks a place and must be in the
//           picture's table of marks; a capital letter marks a place only
//           when the table names it, so that texts such as "Y/N" stay
//           texts. A word is a run of letters, digits and apostrophes
//           ("1099's" is text). Two places side by side need a character
//           between them.
//
// The picture's first line is its top row; its first character is its left
// column. Rows and columns outside the frame the caller allows, tabs, and
// characters the stations cannot show are problems at the picture's own
// source line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source_document.h"

struct PictureText {
  int row = 0;
  int column = 0;
  std::string text;  // station bytes (code page 437)
  int line = 0;      // source line
};

struct PictureLine {
  int row = 0;
  int column = 0;
  int end_row = 0;     // equal to row for a horizontal line
  int end_column = 0;  // equal to column for a vertical line
  int line = 0;
  bool vertical() const { return end_row > row; }
};

struct PicturePlace {
  char mark = 0;
  int row = 0;
  int column = 0;
  int width = 0;
  int line = 0;
};

struct Picture {
  std::vector<PictureText> texts;
  std::vector<PictureLine> lines;
  std::vector<PicturePlace> places;  // in reading order: row by row, left to right
  int top = 0;
  int left = 0;
  int rows = 0;        // lines of the block, blank ones included
  int width = 0;       // characters of its longest line
  int first_line = 0;  // source line of its first row
};

// Where a picture may draw.
struct PictureFrame {
  int top = 0;           // row of the picture's first line
  int left = 0;          // column of its first character
  int first_row = 0;     // rows the picture may use
  int last_row = 0;
  int last_column = 79;  // the rightmost column a character may use
  size_t text_limit = 25;
  bool report = false;   // lines become ruled lines and '|' texts
  std::string what = "screen";  // "screen" or "line width": for the problem texts
};

// Reads table[key] as a picture within frame. declared holds the letters of
// the picture's table of marks. False when the picture had problems (all
// recorded); the pieces found are in *picture either way.
bool read_picture(SourceReader& source, const toml::table& table, std::string_view key,
                  const std::string& where, const PictureFrame& frame, const std::string& declared,
                  Picture* picture);

// Whether a field of a value type (D, F, I, J, L, T, Y) can be shown in
// width columns with its decimals byte (bit 7: no sign column); false with
// the reason in a clerk's words ("a date takes 8 columns, not 6").
bool field_width_fits(char type, int width, uint8_t decimals_byte, std::string* why);

// A place as problem texts name it: "the place of a at row 5, column 20".
std::string place_text(const PicturePlace& place);
