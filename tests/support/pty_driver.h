// Runs one of our executables under a pseudo-terminal, as an operator at an
// 80 x 25 xterm would: a test types bytes, waits until a text shows on the
// screen, reads screen rows and collects the exit status.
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

// A small xterm screen: printable bytes, CR, LF, BS, TAB, BEL, autowrap and
// scrolling; ESC [ r ; c H, ESC [ J and K, the cursor moves A to D. SGR
// attributes (ESC [ ... m) and other escapes are taken and ignored.
class AnsiScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  AnsiScreen();
  void feed(std::string_view bytes);
  std::string row(int n) const;
  // All rows, each ended by '\n'.
  std::string text() const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

 private:
  void put(uint8_t byte);
  void line_feed();
  void csi(char final);

  char cells_[kRows][kColumns];
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  enum class State { Text, Escape, EscapeArgument, Csi } state_ = State::Text;
  std::string params_;
};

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
  AnsiScreen screen_;
};

// The path of a test program built from tests/programs/NAME.cpp.
std::string test_program(const std::string& name);
