// Runs one of our executables under a pseudo-terminal, as an operator at an
// 80 x 25 xterm would: a test types bytes, waits until a text shows on the
// screen, reads the screen (the tests' one screen grid, screen_grid.h) and
// collects the exit status.
//
//   PtyDriver driver;
//   ASSERT_TRUE(driver.start(test_program("key_echo"), {"--lines"}));
//   ASSERT_TRUE(driver.wait_for_text("ready"));
//   driver.type("a\r");
//   EXPECT_EQ(driver.wait_exit(), 3);
//
// The program's environment is TERM=xterm and LANG=C (so bytes stay bytes),
// PATH and HOME passed on, plus the "NAME=value" entries given to start,
// which also replace the defaults. Every wait has a limit so a test fails
// instead of hanging.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen_grid.h"

class PtyDriver {
 public:
  PtyDriver() = default;
  ~PtyDriver();
  PtyDriver(const PtyDriver&) = delete;
  PtyDriver& operator=(const PtyDriver&) = delete;

  // Starts program (a path) with args as argv[1...]. False when the
  // pseudo-terminal or the process could not be made.
  bool start(const std::string& program, const std::vector<std::string>& args = {},
             const std::vector<std::string>& environment = {});
  // Sends bytes as typed keys.
  void type(std::string_view bytes);
  // Reads the output until text is on the screen (in one row) or the time
  // is up; true when it showed.
  bool wait_for_text(std::string_view text, int timeout_ms = 10000);
  // The screen as it stands after reading what output is waiting.
  const ScreenGrid& screen();
  std::string row(int n);
  std::string screen_text();
  // Every byte the program wrote.
  const std::string& output();
  // Waits for the program to end, reading its output meanwhile: its exit
  // status, 128 + the signal number when a signal ended it, -1 when it
  // was still running at the limit.
  int wait_exit(int timeout_ms = 10000);
  pid_t pid() const { return pid_; }

 private:
  // Reads output for at most timeout_ms (0: only what is there).
  void pump(int timeout_ms);

  int master_ = -1;
  pid_t pid_ = -1;
  int exit_status_ = -1;
  std::string output_;
  ScreenGrid screen_;
};

// The path of a test program built from tests/programs/NAME.cpp.
std::string test_program(const std::string& name);
