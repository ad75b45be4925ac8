// An in-process terminal device for tests. It interprets what the screen
// layer writes with the terminal description of the station record in use
// (cursor address, the seven attribute sequences, clear screen) plus CR, LF,
// BS and BEL, into an 80 x 25 grid of characters and attribute flags, and
// gives scripted keys to the key reads.
//
// On a direct screen method the layer sends the emulated adapter's cells
// with the station's cursor address and colour escape sequences
// (ESC [ 0 ; 3f ; 4b [;1] [;5] m); the terminal turns those back into the
// PC video attribute of each cell, see video().
//
// Key reads never block: with no scripted key left, read_byte returns -1
// whatever the timeout. A read that would wait without limit is counted in
// waits_past_end() and reported on stderr, so a test that runs out of keys
// fails instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "system/terminal.h"

class VirtualTerminal : public TerminalDevice {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  VirtualTerminal();

  // TerminalDevice
  void write(const char* bytes, size_t count) override;
  int read_byte(int timeout_ms) override;

  // Scripts keys: the bytes are read one by one in order.
  void type(std::string_view bytes);
  void type_byte(int byte);
  size_t keys_left() const { return keys_.size(); }
  int waits_past_end() const { return waits_past_end_; }

  // Row n (0 to 24) as 80 characters; cells never written are blanks.
  std::string row(int n) const;
  // Columns [column, column + length) of row n.
  std::string text(int n, int column, int length) const;
  char at(int row, int column) const;
  // The attribute flags (bits 0 to 5) the cell was written with.
  int attribute(int row, int column) const;
  // The PC video attribute of the cell (direct methods), 0x07 when never set.
  int video(int row, int column) const;
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int bells() const { return bells_; }
  int clears() const { return clears_; }
  // The attribute flags now selected.
  int current_attribute() const { return flags_; }

  // Everything written, byte for byte; clear_output() forgets it (the
  // screen grid stays).
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }

  // Blanks the grid (normal attributes) and puts the cursor home.
  void clear_screen();

 private:
  enum class Match { None, Partial, Full };

  void settle();
  Match match_text(std::string_view s, std::string_view sequence, size_t* length) const;
  Match match_cursor_address(std::string_view s, size_t* length, int* row, int* column) const;
  Match match_csi(std::string_view s, size_t* length) const;
  void apply_attribute_sequence(std::string_view sequence);
  void apply_csi(std::string_view s);
  void put_plain(uint8_t byte);
  void line_feed();

  uint8_t chars_[kRows][kColumns];
  uint8_t flags_grid_[kRows][kColumns];
  uint8_t video_grid_[kRows][kColumns];
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool pending_wrap_ = false;
  int flags_ = 0;
  int video_ = 0x07;
  int bells_ = 0;
  int clears_ = 0;
  std::string pending_;  // bytes that may begin a sequence
  std::string output_;
  std::deque<uint8_t> keys_;
  int waits_past_end_ = 0;
};
