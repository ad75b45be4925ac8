// An in-process terminal device for tests. It interprets what the screen
// layer writes with the terminal description of the station record in use
// (cursor address, the seven attribute sequences, clear screen) and leaves
// the rest to the ANSI parser of the screen grid (screen_grid.h), the grid
// of characters and attribute flags that tests read; and it gives scripted
// keys to the key reads.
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
#include <vector>

#include "screen_grid.h"
#include "system/terminal.h"

class VirtualTerminal : public TerminalDevice {
 public:
  static constexpr int kRows = ScreenGrid::kRows;
  static constexpr int kColumns = ScreenGrid::kColumns;

  // TerminalDevice
  void write(const char* bytes, size_t count) override;
  int read_byte(int timeout_ms) override;

  // Scripts keys: the bytes are read one by one in order.
  void type(std::string_view bytes);
  void type_byte(int byte);
  size_t keys_left() const { return keys_.size(); }
  int waits_past_end() const { return waits_past_end_; }

  // The screen as it stands.
  const ScreenGrid& screen() const { return grid_; }
  // Row n (0 to 24) as 80 characters; cells never written are blanks.
  std::string row(int n) const { return grid_.row(n); }
  // Columns [column, column + length) of row n.
  std::string text(int n, int column, int length) const { return grid_.text(n, column, length); }
  char at(int row, int column) const { return grid_.at(row, column); }
  // The attribute flags (bits 0 to 5) the cell was written with.
  int attribute(int row, int column) const { return grid_.attribute(row, column); }
  // The PC video attribute of the cell (direct methods), 0x07 when never set.
  int video(int row, int column) const { return grid_.video(row, column); }
  int cursor_row() const { return grid_.cursor_row(); }
  int cursor_column() const { return grid_.cursor_column(); }
  int bells() const { return grid_.bells(); }
  int clears() const { return grid_.clears(); }
  // The attribute flags now selected.
  int current_attribute() const { return grid_.flags(); }

  // Everything written, byte for byte; clear_output() forgets it (the
  // screen grid stays).
  const std::string& output() const { return output_; }
  void clear_output() { output_.clear(); }

  // Blanks the grid (normal attributes) and puts the cursor home.
  void clear_screen() { grid_.clear(); }

 private:
  using Match = ScreenGrid::Match;

  void settle();
  Match match_text(std::string_view s, std::string_view sequence, size_t* length) const;
  Match match_cursor_address(std::string_view s, size_t* length, int* row, int* column) const;
  void apply_attribute_sequence(std::string_view sequence);

  ScreenGrid grid_;
  std::string pending_;  // bytes that may begin a sequence
  std::string output_;
  std::deque<uint8_t> keys_;
  int waits_past_end_ = 0;
};

// A virtual terminal whose keys only a waiting read receives: the
// look-ahead with which a message window throws away the keys typed before
// it opened sees none, so a test can type the key that closes the window.
class WaitingKeysTerminal : public VirtualTerminal {
 public:
  int read_byte(int timeout_ms) override {
    return timeout_ms == 0 ? -1 : VirtualTerminal::read_byte(timeout_ms);
  }
};

// A waiting-keys terminal that takes a picture of the screen each time the
// program waits for a key without limit: the screen as the operator sees
// it then. pictures[i][row] is a row of picture i.
class PicturingTerminal : public WaitingKeysTerminal {
 public:
  int read_byte(int timeout_ms) override {
    if (timeout_ms < 0) pictures.push_back(screen());
    return WaitingKeysTerminal::read_byte(timeout_ms);
  }
  std::vector<ScreenGrid> pictures;
};
