// What the screen layer sends a terminal: no cursor address or attribute the
// terminal has already, no blank over a blank the clear-screen text left, on
// a direct method one send per key read, and on the standard device one
// write for everything up to a key read. The screens themselves stay as
// they were; only bytes are saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "station_fixture.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/pause.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"

namespace {

// A virtual terminal that counts the writes it is given.
class CountingTerminal : public VirtualTerminal {
 public:
  void write(const char* bytes, size_t count) override {
    ++writes;
    VirtualTerminal::write(bytes, count);
  }
  int writes = 0;
};

class ConsoleBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_reset(); }
  void TearDown() override { heap_reset(); }
  VirtualTerminal& vt() { return station.terminal(); }
  // The station's clear-screen text, sent as the header sends it (normal
  // attributes first, then the text in the frame's); then normal
  // attributes again.
  void clear_screen_as_the_header_does() {
    set_attribute(0);
    print_at(0, 0, 4, "%s", station_text(station::kClearScreen));
    set_attribute(0);
  }
  StationFixture station;
};

TEST_F(ConsoleBytesTest, AnEchoAtTheCursorSendsOnlyTheCharacter) {
  // The line editor's turn: cursor on the field, its attributes selected,
  // a key read; the key is shown where the cursor is, and the cursor and
  // attributes are asked for again for the next key.
  move_cursor(10, 20);
  set_attribute(9);
  vt().type("7");
  ASSERT_EQ(get_key(0), '7');
  vt().clear_output();
  print_at(10, 20, 9, "%c", '7');
  move_cursor(10, 21);
  set_attribute(9);
  vt().type("8");
  ASSERT_EQ(get_key(0), '8');
  EXPECT_EQ(vt().output(), "7");
  EXPECT_EQ(vt().at(10, 20), '7');
  EXPECT_EQ(vt().attribute(10, 20), 9);
  EXPECT_EQ(vt().cursor_column(), 21);
}

TEST_F(ConsoleBytesTest, WhatTheTerminalHasIsNotSentAgain) {
  struct Case {
    const char* name;
    void (*before)();
    void (*step)();
    std::string sent;
  };
  const Case cases[] = {
      {"a move to where the cursor stands", [] { move_cursor(5, 5); }, [] { move_cursor(5, 5); }, ""},
      {"a move to where text left the cursor", [] { print_at(5, 5, 0, "ab"); }, [] { move_cursor(5, 7); },
       ""},
      {"the attributes selected", [] { set_attribute(4); }, [] { set_attribute(4); }, ""},
      {"other attributes", [] { set_attribute(4); }, [] { set_attribute(2); }, "\x1b[0m\x1b[1m"},
      {"a move elsewhere", [] { move_cursor(5, 5); }, [] { move_cursor(5, 6); }, "\x1b[06;07H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    flush_console();
    vt().clear_output();
    c.step();
    flush_console();
    EXPECT_EQ(vt().output(), c.sent);
  }
}

TEST_F(ConsoleBytesTest, WhatTheLayerCannotFollowIsSentInFull) {
  struct Case {
    const char* name;
    void (*unknown)();
    std::string sent;  // for a move back to (5, 7) and 'c' in flags 4
  };
  const std::string address = "\x1b[06;08H";
  const std::string attribute = "\x1b[0m\x1b[4m";
  const Case cases[] = {
      // The cursor is lost; the attributes are not.
      {"a line feed in text", [] { format_to_console("\n"); }, address + "c"},
      {"another character after the last column", [] { print_at(5, 79, 4, "xy"); }, address + "c"},
      // Both are lost.
      // (one that leaves the cells alone: an erase would take "ab" away)
      {"an escape sequence in text", [] { print_at(5, 7, 4, "\x1b[?25l"); }, address + attribute + "c"},
      {"an echo the layer did not write",
       [] {
         static_cast<VirtualTerminal&>(terminal_device()).type("q");
         get_key(1);
       },
       address + attribute + "c"},
      {"another terminal description", [] { forget_terminal_state(); }, address + attribute + "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    print_at(5, 5, 4, "ab");
    c.unknown();
    flush_console();
    vt().clear_output();
    move_cursor(5, 7);
    set_attribute(4);
    put_char('c');
    flush_console();
    EXPECT_EQ(vt().output(), c.sent);
    EXPECT_EQ(vt().text(5, 5, 3), "abc");
  }
}

TEST_F(ConsoleBytesTest, BlanksOverTheClearedScreenAreNotSent) {
  clear_screen_as_the_header_does();
  vt().clear_output();
  clear_line(5);
  EXPECT_EQ(vt().output(), "") << "80 blanks on a blank row";
  // Short gaps between words are cheaper to write than to jump over.
  print_at(6, 2, 0, "A B");
  print_at(6, 30, 0, "C");
  EXPECT_EQ(vt().output(), "\x1b[07;03HA B\x1b[07;31HC");
  EXPECT_EQ(vt().row(6), std::string(2, ' ') + "A B" + std::string(25, ' ') + "C" + std::string(49, ' '));
}

TEST_F(ConsoleBytesTest, BlanksThatShowAreSent) {
  struct Case {
    const char* name;
    int16_t flags;
    const char* first;  // written over the cleared row before the blanks
    std::string sent;
  };
  const Case cases[] = {
      // Bit 0 of the test station is reverse video: its blanks show.
      {"reverse blanks", 1, "", "\x1b[0;7m  "},
      // Bit 1 is bold, which a blank does not show.
      {"bold blanks", 2, "", ""},
      {"blanks over characters", 0, "ab", "\x1b[06;01H  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_screen_as_the_header_does();
    print_at(5, 0, 0, "%s", c.first);
    vt().clear_output();
    print_at(5, 0, c.flags, "  ");
    set_attribute(0);
    EXPECT_EQ(vt().output().substr(0, c.sent.size()), c.sent);
    if (c.sent.empty()) {
      EXPECT_EQ(vt().output().find(' '), std::string::npos) << vt().output();
    }
    EXPECT_EQ(vt().text(5, 0, 2), "  ");
  }
}

TEST_F(ConsoleBytesTest, ACharacterAfterBlanksLeftOutLandsWhereItWould) {
  // Blanks to the end of a row leave the cursor waiting past the last
  // column; the next character goes to the next row, as it would have, in
  // the attributes selected after the blanks.
  clear_screen_as_the_header_does();
  print_at(5, 75, 0, "     ");
  set_attribute(1);
  put_char('Z');
  flush_console();
  EXPECT_EQ(vt().at(6, 0), 'Z');
  EXPECT_EQ(vt().attribute(6, 0), 1);
  EXPECT_EQ(vt().row(5), std::string(80, ' '));
  EXPECT_EQ(vt().attribute(5, 79), 0) << "the last blank in the attributes it was written in";
}

TEST_F(ConsoleBytesTest, AKeyReadPutsTheCursorWhereTheProgramHasIt) {
  clear_screen_as_the_header_does();
  print_at(5, 0, 0, "    ");  // left out: blanks over blanks
  vt().type("k");
  EXPECT_EQ(get_key(0), 'k');
  EXPECT_EQ(vt().cursor_row(), 5);
  EXPECT_EQ(vt().cursor_column(), 4);
}

class DirectBytesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heap_reset();
    install_terminal_device(&terminal);
  }
  void TearDown() override { heap_reset(); }
  StationFixture station{StationFixture::Access::Direct};
  CountingTerminal terminal;
};

TEST_F(DirectBytesTest, APaintIsSentOnceAtTheKeyRead) {
  for (int16_t row = 2; row < 12; ++row) print_at(row, 4, row % 3, "row %d", row);
  EXPECT_EQ(terminal.writes, 0);
  terminal.type("k");
  EXPECT_EQ(get_key(0), 'k');
  EXPECT_EQ(terminal.writes, 1);
  for (int16_t row = 2; row < 12; ++row) {
    EXPECT_EQ(terminal.text(row, 4, 6), "row " + std::to_string(row) + (row < 10 ? " " : ""));
  }
}

TEST_F(DirectBytesTest, AnEchoAtTheCursorSendsOnlyTheCharacter) {
  print_at(10, 20, 8, "....");
  move_cursor(10, 20);
  terminal.type("7");
  ASSERT_EQ(get_key(0), '7');
  terminal.clear_output();
  print_at(10, 20, 8, "%c", '7');
  move_cursor(10, 21);
  terminal.type("8");
  ASSERT_EQ(get_key(0), '8');
  EXPECT_EQ(terminal.output(), "7");
  EXPECT_EQ(terminal.at(10, 20), '7');
  EXPECT_EQ(terminal.video(10, 20), terminal.video(10, 21));
}

TEST_F(DirectBytesTest, ConsoleTextAndTheEndGetTheTerminalsOwnColours) {
  print_at(3, 3, 1, "coloured");
  terminal.type("k");
  ASSERT_EQ(get_key(0), 'k');
  // Report output to the screen goes through the console.
  station_config().loaded = 0;
  print_at(5, 0, 0, "plain");
  EXPECT_EQ(terminal.video(5, 0), 0x07);
  station_config().loaded = 1;
  print_at(3, 3, 1, "again");
  terminal.type("k");
  ASSERT_EQ(get_key(0), 'k');
  terminal.clear_output();
  restore_terminal();
  EXPECT_EQ(terminal.output(), "\x1b[0m");
}

// Console text the layer cannot follow may erase what the adapter's cells
// put on the terminal (ESC [ 2 K takes the row away): the next refresh
// sends every cell again, not only those changed since.
TEST_F(DirectBytesTest, AnEraseInConsoleTextHasEveryCellSentAgain) {
  print_at(5, 5, 0, "ab");
  terminal.type("k");
  ASSERT_EQ(get_key(0), 'k');
  ASSERT_EQ(terminal.text(5, 5, 2), "ab");
  set_station_loaded(false);
  print_at(5, 7, 0, "\x1b[2K");
  set_station_loaded(true);
  print_at(5, 7, 0, "c");
  terminal.type("k");
  ASSERT_EQ(get_key(0), 'k');
  EXPECT_EQ(terminal.text(5, 5, 3), "abc");
}

// The standard device holds what is written until a key is read, and then
// sends it in one write. Run in a child with standard input and output on
// pipes; the exit code tells which step failed.
void hold_output_until_the_key_read() {
  int out[2];
  int in[2];
  if (pipe(out) != 0 || pipe(in) != 0) std::exit(2);
  dup2(out[1], STDOUT_FILENO);
  dup2(in[0], STDIN_FILENO);
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  install_terminal_device(nullptr);
  TerminalDevice& device = terminal_device();
  device.write("one ", 4);
  device.write("two ", 4);
  char buffer[64];
  if (read(out[0], buffer, sizeof buffer) != -1 || errno != EAGAIN) std::exit(3);
  if (::write(in[1], "k", 1) != 1) std::exit(4);
  if (device.read_byte(-1) != 'k') std::exit(5);
  // One read takes both writes: they went as one.
  if (read(out[0], buffer, sizeof buffer) != 8) std::exit(6);
  // A pause shows what was written before it, too.
  device.write("three", 5);
  sys_sleep_ms(1);
  if (read(out[0], buffer, sizeof buffer) != 5) std::exit(7);
  std::exit(0);
}

TEST(StandardDeviceTest, OutputWaitsForTheKeyReadAndGoesInOneWrite) {
  EXPECT_EXIT(hold_output_until_the_key_read(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
