// The standard terminal device end to end: a small program of ours runs
// under a pseudo-terminal (raw mode, code page 437 output by locale) and
// through pipes (bytes unchanged).
#include "pty_driver.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

TEST(PtyDriver, KeysArriveRawAndTheExitStatusIsCollected) {
  PtyDriver driver;
  ASSERT_TRUE(driver.start(test_program("key_echo")));
  ASSERT_TRUE(driver.wait_for_text("key_echo ready")) << driver.screen_text();
  // Ctrl-C and Ctrl-Z are keys, not signals; Enter is 13; nothing is echoed.
  driver.type("a\x03\x1a\r");
  ASSERT_TRUE(driver.wait_for_text("key 13")) << driver.screen_text();
  EXPECT_EQ(driver.row(0), "key_echo ready" + std::string(66, ' '));
  EXPECT_EQ(driver.row(1).substr(0, 12), "box \xC4\xB3\xDA end ");  // LANG=C: bytes
  EXPECT_EQ(driver.row(2).substr(0, 8), "key 97  ");
  EXPECT_EQ(driver.row(3).substr(0, 7), "key 3  ");
  EXPECT_EQ(driver.row(4).substr(0, 8), "key 26  ");
  EXPECT_EQ(driver.row(5).substr(0, 8), "key 13  ");
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 3);
  EXPECT_EQ(driver.row(6).substr(0, 8), "key 113 ");
}

TEST(PtyDriver, Utf8LocaleGetsLineDrawingCharactersAsUtf8) {
  PtyDriver driver;
  ASSERT_TRUE(driver.start(test_program("key_echo"), {}, {"LANG=C.UTF-8"}));
  ASSERT_TRUE(driver.wait_for_text("end")) << driver.screen_text();
  EXPECT_NE(driver.output().find("box \xE2\x94\x80\xE2\x94\x82\xE2\x94\x8C end"), std::string::npos);
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 3);
}

TEST(PtyDriver, ScreenFollowsCursorAddressesAndScrolling) {
  ScreenGrid screen;
  screen.feed("\x1b[H\x1b[2Jtop\x1b[05;10Hhere\x1b[0;7m!\x1b[0m");
  EXPECT_EQ(screen.row(0).substr(0, 4), "top ");
  EXPECT_EQ(screen.row(4).substr(9, 6), "here! ");
  screen.feed("\x1b[25;01Hlast\r\n");
  EXPECT_EQ(screen.row(23).substr(0, 5), "last ");
  EXPECT_EQ(screen.row(3).substr(9, 5), "here!");
  screen.feed("\x1b[01;79Hab");  // the 81st column goes to the next row only with the next character
  EXPECT_EQ(screen.cursor_row(), 0);
  screen.feed("c");
  EXPECT_EQ(screen.row(1).substr(0, 1), "c");
}

// What the grid does with the sequences an xterm acts on, each fed after
// "abcdef" on row 3 with the cursor back on the 'c'.
TEST(PtyDriver, ScreenErasesMovesAndColoursAsAnXterm) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row3;  // its first 8 columns
    int cursor_column;
  };
  const Case cases[] = {
      {"erase to the end of the line", "\x1b[K", "ab      ", 2},
      {"erase to the cursor", "\x1b[1K", "   def  ", 2},
      {"erase the line", "\x1b[2K", "        ", 2},
      {"erase below", "\x1b[J", "ab      ", 2},
      {"cursor right and left", "\x1b[2CX\x1b[3DY", "abYdXf  ", 3},
      {"a tab stops at column 8", "\tZ", "abcdef  ", 9},
      {"a sequence split between feeds", "\x1b[0", "abcdef  ", 2},
      {"private modes and character sets change no cell", "\x1b[?25l\x1b(BQ", "abQdef  ", 3},
      // A number far beyond the screen moves to its edge; it must not
      // overflow on the way.
      {"a huge count stops at the edge", "\x1b[99999999999999999999DW", "Wbcdef  ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenGrid screen;
    screen.feed("\x1b[04;01Habcdef\x1b[04;03H");
    screen.feed(c.bytes);
    EXPECT_EQ(screen.text(3, 0, 8), c.row3);
    EXPECT_EQ(screen.cursor_column(), c.cursor_column);
    EXPECT_EQ(screen.cursor_row(), 3);
  }
  // The rest of the split sequence, then the colours: red on blue, bright.
  ScreenGrid screen;
  screen.feed("\x1b[1;3");
  screen.feed("1;44mR\x1b[0mN");
  EXPECT_EQ(screen.video(0, 0), 0x1C);
  EXPECT_EQ(screen.video(0, 1), ScreenGrid::kNormalVideo);
  screen.feed("\x1b[2J");
  EXPECT_EQ(screen.at(0, 0), ' ') << "the whole screen is erased";
  EXPECT_EQ(screen.video(0, 0), ScreenGrid::kNormalVideo);
  EXPECT_EQ(screen.clears(), 1);
}

// Runs key_echo with its standard input and output on pipes.
std::string run_through_pipes(const std::string& keys, const char* lang, int* status) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string program = test_program("key_echo");
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  std::string lang_entry = std::string("LANG=") + lang;
  char* envp[] = {const_cast<char*>(lang_entry.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (spawned != 0) return "";
  if (!keys.empty()) {
    ssize_t written = write(in[1], keys.data(), keys.size());
    (void)written;
  }
  close(in[1]);  // end of input after the keys
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(out[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

TEST(PipeDevice, BytesGoInAndOutUnchanged) {
  int status = 0;
  // Even with a UTF-8 locale a pipe gets the bytes themselves.
  const std::string output = run_through_pipes("\xC4\r", "C.UTF-8", &status);
  EXPECT_EQ(output,
            "key_echo ready\r\nbox \xC4\xB3\xDA end\r\nkey 196\r\nkey 13\r\nend of input\r\n");
  EXPECT_EQ(status, 2);
}

}  // namespace
