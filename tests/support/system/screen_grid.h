// The one screen grid of the tests: 80 x 25 cells, each a character with
// the attribute flags (bits 0 to 5) and the PC video attribute it was
// written with, a cursor, and the ANSI parser that the in-process virtual
// terminal and the pseudo-terminal driver both use.
//
// The parser knows what an xterm does with the bytes our screen layer and
// our programs send: printable bytes (with autowrap and scrolling), CR, LF,
// BS, TAB and BEL; ESC [ r ; c H (and f), the cursor moves A to D, ESC [ J
// and K, and the colours of ESC [ ... m as PC video attributes. Other CSI
// sequences and two- and three-byte escapes are taken and ignored.
//
//   ScreenGrid screen;
//   screen.feed("\x1b[05;10Hhere");
//   screen.row(4).substr(9, 4) == "here"
//
// A sequence split between two feeds is kept until it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ScreenGrid {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kNormalVideo = 0x07;

  enum class Match { None, Partial, Full };

  ScreenGrid();

  // Interprets bytes as an xterm would.
  void feed(std::string_view bytes);
  // Interprets the unit at the front of s (one escape sequence, or one
  // byte) and sets *length to its size; None when an ESC begins no
  // sequence (it is dropped, *length 1); Partial, with nothing done, when s
  // ends inside an escape sequence. For terminals that match sequences of
  // their own first and leave the rest to the grid.
  Match take(std::string_view s, size_t* length);

  // Row n (0 to 24) as 80 characters; cells never written are blanks.
  std::string row(int n) const;
  std::string operator[](size_t n) const { return row(static_cast<int>(n)); }
  // Columns [column, column + length) of row n.
  std::string text(int n, int column, int length) const;
  // All rows, each ended by '\n'.
  std::string text() const;
  // The row that holds text, or -1 when none does.
  int row_of(std::string_view text) const;
  char at(int row, int column) const;
  // The attribute flags the cell was written with (-1 off the screen).
  int attribute(int row, int column) const;
  // The PC video attribute of the cell, kNormalVideo when never set.
  int video(int row, int column) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int bells() const { return bells_; }
  // Whole-screen clears seen.
  int clears() const { return clears_; }

  // For the terminal that drives the grid with its own sequences.
  void clear();  // every cell blank and normal, the cursor home
  void count_clear() { ++clears_; }
  void move_to(int row, int column);
  void put(uint8_t byte);  // a plain byte: CR, LF, BS, TAB, BEL or a character
  void set_flags(int flags) { flags_ = flags; }
  int flags() const { return flags_; }

 private:
  void csi(std::string_view parameters, char final);
  void erase(int row, int from, int to);
  void line_feed();

  uint8_t chars_[kRows][kColumns];
  uint8_t flags_grid_[kRows][kColumns];
  uint8_t video_grid_[kRows][kColumns];
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int flags_ = 0;
  int video_ = kNormalVideo;
  int bells_ = 0;
  int clears_ = 0;
  std::string pending_;  // the start of a sequence split between feeds
};
