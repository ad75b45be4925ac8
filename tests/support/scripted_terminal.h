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

class ScriptedKeys : public VirtualTerminal {
 public:
  void press(std::string_view keys);
  void pause();
  void snapshot();
  void typing_ahead(bool on) { typing_ahead_ = on; }

  size_t left() const { return script_.size(); }
  // The screens taken at the snapshots, and the screen now.
  const std::vector<ScreenGrid>& shots() const { return shots_; }
  const ScreenGrid& shot(size_t i) const { return shots_.at(i); }
  const ScreenGrid& now() const { return screen(); }

  int read_byte(int timeout_ms) override;

 private:
  static constexpr int kPause = -1;
  static constexpr int kSnapshot = -2;
  void take_snapshots();

  std::deque<int> script_;
  std::vector<ScreenGrid> shots_;
  bool typing_ahead_ = false;
};
