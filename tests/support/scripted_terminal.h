// A virtual terminal that plays a script of keys with pauses and snapshots,
// for dialogs that stay open over many keys (the select window, the
// calculator).
//
//   ScriptedKeys t;
//   t.press("2+3=");
//   t.snapshot();        // the screen as it is when the next key is awaited
//   t.press("Q");
//   calculator(...);
//   t.shot(0).text(7, 19, 17)
//
// A pause stands for the operator stopping: a key sequence's wait sees no
// byte there (so a lone Esc is an Esc), and neither does the look-ahead.
// The look-ahead sees the scripted keys only with typing_ahead(true), as on
// a station where the operator types faster than the screen is drawn.
// A waiting read with no key left throws, so that a test that runs out of
// keys fails instead of hanging up the station.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "virtual_terminal.h"

// The screen at one moment: characters and attribute flags of every cell.
struct ScreenShot {
  std::vector<std::string> rows;
  std::vector<std::vector<int>> flags;
  int cursor_row = 0;
  int cursor_column = 0;

  std::string text(int row, int column, int length) const {
    return rows[static_cast<size_t>(row)].substr(static_cast<size_t>(column),
                                                 static_cast<size_t>(length));
  }
  int attribute(int row, int column) const {
    return flags[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
};

class ScriptedKeys : public VirtualTerminal {
 public:
  void press(std::string_view keys);
  void pause();
  void snapshot();
  void typing_ahead(bool on) { typing_ahead_ = on; }

  size_t left() const { return script_.size(); }
  const std::vector<ScreenShot>& shots() const { return shots_; }
  const ScreenShot& shot(size_t i) const { return shots_.at(i); }
  ScreenShot now() const;

  int read_byte(int timeout_ms) override;

 private:
  static constexpr int kPause = -1;
  static constexpr int kSnapshot = -2;
  void take_snapshots();

  std::deque<int> script_;
  std::vector<ScreenShot> shots_;
  bool typing_ahead_ = false;
};
