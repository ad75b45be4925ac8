// The screen and keyboard layer through the virtual terminal: the bytes a
// console terminal is sent, the emulated adapter of the direct methods, the
// window save buffers and the key reads.
#include "system/screen.h"
#include "system/screen_internal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <string>

#include "station_fixture.h"
#include "system/heap.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"

namespace {

void set_station_text(int offset, const char* text) {
  uint8_t* field = station_config().record + offset;
  std::memset(field, 0, kStationTextWidth);
  std::strncpy(reinterpret_cast<char*>(field), text, kStationTextWidth - 1);
}

// Opens a window at level 1 by hand, as the window module does: entry
// filled, save buffer from the heap, level raised.
WindowEntry& open_test_window(int16_t top, int16_t left, int16_t last_row, int16_t last_column) {
  ScreenState& s = screen_state();
  WindowEntry& w = s.windows[1];
  w = WindowEntry{};
  w.top = top;
  w.left = left;
  w.last_row = last_row;
  w.last_column = last_column;
  w.save_size = static_cast<uint16_t>((last_row + 1) * (last_column + 1) * 2);
  w.save = static_cast<uint16_t*>(heap_alloc(w.save_size));
  std::memset(w.save, 0, w.save_size);
  s.window_level = 1;
  return w;
}

class ConsoleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_reset(); }
  void TearDown() override { heap_reset(); }
  VirtualTerminal& vt() { return station.terminal(); }
  StationFixture station;
};

class DirectScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_reset(); }
  void TearDown() override { heap_reset(); }
  VirtualTerminal& vt() { return station.terminal(); }
  uint16_t cell(int row, int column) { return screen_state().video_memory[row * 80 + column]; }
  StationFixture station{StationFixture::Access::Direct};
};

TEST_F(ConsoleScreenTest, CursorAddressInEachCoordinateForm) {
  struct Case {
    const char* prefix;
    const char* separator;
    const char* suffix;
    uint8_t row_offset, column_offset, row_first, form;
    int16_t row, column;
    std::string expected;
  };
  const Case cases[] = {
      {"\x1b[", ";", "H", 1, 1, 'Y', 2, 4, 9, "\x1b[05;10H"},
      {"\x1b[", ";", "H", 1, 1, 'Y', 3, 4, 9, "\x1b[005;010H"},
      {"\x1b[", ";", "H", 1, 1, 'N', 2, 4, 9, "\x1b[10;05H"},
      {"\x1b[", ";", "H", 0, 0, 'Y', 0, 23, 79, "\x1b[23;79H"},  // any other form: two digits
      {"\x1b=", "", "", 32, 32, 'Y', 1, 4, 9, "\x1b=" "\x24" "\x29"},
      // A coordinate of 10 is a line feed byte, sent as it is (no CR).
      {"\x1b=", "", "", 1, 1, 'Y', 1, 9, 0, std::string("\x1b=" "\x0a" "\x01")},
      {"\x1b=", "", "", 0, 0, 'Y', 1, 0, 0, std::string("\x1b=\0\0", 4)},
  };
  for (const Case& c : cases) {
    set_station_text(station::kCursorPrefix, c.prefix);
    set_station_text(station::kCursorSeparator, c.separator);
    set_station_text(station::kCursorSuffix, c.suffix);
    station_config().record[station::kRowOffset] = c.row_offset;
    station_config().record[station::kColumnOffset] = c.column_offset;
    station_config().record[station::kRowFirst] = c.row_first;
    station_config().record[station::kCoordinateForm] = c.form;
    // Another terminal description: where its cursor stands is not known.
    forget_terminal_state();
    vt().clear_output();
    move_cursor(c.row, c.column);
    flush_console();
    EXPECT_EQ(vt().output(), c.expected) << "form " << int(c.form) << " row " << c.row;
    EXPECT_EQ(vt().cursor_row(), c.row);
    EXPECT_EQ(vt().cursor_column(), c.column);
  }
}

TEST_F(ConsoleScreenTest, AttributeSequencesBitZeroOrNormalThenBitsOneToFive) {
  struct Case {
    int16_t flags;
    std::string expected;
  };
  const Case cases[] = {
      {5, "\x1b[0;7m\x1b[4m"},                                 // bit 0, then bit 2
      {0, "\x1b[0m"},
      {4, "\x1b[0m\x1b[4m"},                                   // normal, then bit 2
      {0x3E, "\x1b[0m\x1b[1m\x1b[4m\x1b[7m\x1b[5m\x1b[2m"},    // bits 1 to 5 in order
      {0x41, "\x1b[0;7m"},                                     // only the low six bits
  };
  for (const Case& c : cases) {
    vt().clear_output();
    set_attribute(c.flags);
    EXPECT_EQ(vt().output(), c.expected) << "flags " << c.flags;
    EXPECT_EQ(vt().current_attribute(), c.flags & 0x3F);
  }
  // use_attribute sends nothing for the flags already selected.
  vt().clear_output();
  use_attribute(1);
  EXPECT_EQ(vt().output(), "");
  use_attribute(2);
  EXPECT_EQ(vt().output(), "\x1b[0m\x1b[1m");
}

TEST_F(DirectScreenTest, HighestSetBitChoosesTheVideoAttribute) {
  struct Case {
    int16_t flags;
    int video;
  };
  const Case cases[] = {{0, 0x07}, {1, 0x70}, {5, 0x1F}, {0x18, 0x87}, {0x21, 0x02}, {0x40, 0x07}};
  int16_t column = 0;
  for (const Case& c : cases) {
    set_attribute(c.flags);
    EXPECT_EQ(screen_state().cell_attribute, c.video << 8) << "flags " << c.flags;
    print_at(2, column, c.flags, "A");
    flush_console();
    EXPECT_EQ(vt().video(2, column), c.video) << "flags " << c.flags;
    ++column;
  }
  // No attribute sequence reaches the terminal on a direct method, only the
  // cells with their colours.
  EXPECT_EQ(vt().row(2).substr(0, 6), "AAAAAA");
}

TEST_F(ConsoleScreenTest, ConsoleBufferHoldsEightyCharacters) {
  for (int i = 0; i < 80; ++i) put_char('a' + i % 26);
  EXPECT_EQ(vt().output(), "");
  put_char('!');
  EXPECT_EQ(vt().output().size(), 80u);
  flush_console();
  EXPECT_EQ(vt().output().size(), 81u);
  EXPECT_EQ(vt().row(1).substr(0, 1), "!");
}

TEST_F(ConsoleScreenTest, RecordingInsideAWindowAndRedrawFromIt) {
  screen_state().recording = 1;
  open_test_window(5, 10, 4, 19);
  print_at(1, 2, 4, "HELLO");
  EXPECT_EQ(vt().text(6, 12, 5), "HELLO");
  const WindowEntry& w = screen_state().windows[1];
  EXPECT_EQ(w.save[20 * 1 + 2], ('H' << 8) | 4);
  EXPECT_EQ(w.save[20 * 1 + 6], ('O' << 8) | 4);
  EXPECT_EQ(w.save[20 * 1 + 7], 0);  // the sequences were not recorded

  vt().clear_screen();
  // Limits beyond the window are cut to its last row and column.
  EXPECT_EQ(redraw_region(0, 0, 30, 90, 1), 0);
  EXPECT_EQ(vt().text(6, 10, 20), "  HELLO             ");
  EXPECT_EQ(vt().attribute(6, 12), 1);  // drawn in the given flags
  EXPECT_EQ(vt().text(9, 10, 20), std::string(20, ' '));
  EXPECT_EQ(vt().text(10, 10, 20), std::string(20, ' '));
  EXPECT_EQ(vt().at(11, 10), ' ');       // nothing below the window
  EXPECT_EQ(vt().at(10, 30), ' ');

  // A window without a save buffer cannot be redrawn.
  screen_state().windows[2] = WindowEntry{};
  screen_state().window_level = 2;
  EXPECT_EQ(redraw_region(0, 0, 3, 3, 0), -1);
}

TEST_F(ConsoleScreenTest, FirstRecordedCharacterGivesTheWindowAFullScreenBuffer) {
  ScreenState& s = screen_state();
  s.recording = 1;
  move_cursor(3, 4);
  put_char('Z');
  EXPECT_EQ(s.windows[0].save, s.full_screen_save);
  EXPECT_EQ(s.windows[0].save_size, kFullScreenSaveSize);
  EXPECT_EQ(s.windows[0].last_row, 23);
  EXPECT_EQ(s.windows[0].last_column, 79);
  EXPECT_EQ(s.full_screen_save[80 * 3 + 4], 'Z' << 8);

  s.windows[1] = WindowEntry{};
  s.window_level = 1;
  put_char('Y');
  ASSERT_NE(s.windows[1].save, nullptr);
  EXPECT_GE(heap_size(s.windows[1].save), kFullScreenSaveSize);
  EXPECT_EQ(s.windows[1].save[0], 'Y' << 8);

  // With the heap full the window goes unrecorded; the screen still shows
  // what was written.
  while (heap_alloc(1000) != nullptr) {
  }
  s.windows[2] = WindowEntry{};
  s.window_level = 2;
  move_cursor(0, 0);
  put_char('X');
  flush_console();
  EXPECT_EQ(s.windows[2].save_size, 0);
  EXPECT_EQ(s.windows[2].save, nullptr);
  EXPECT_EQ(vt().at(0, 0), 'X');
}

TEST_F(ConsoleScreenTest, RecordingOutsideTheBufferRowsIsDropped) {
  // Row 24 and negative positions have no cell in the full-screen buffer.
  ScreenState& s = screen_state();
  s.recording = 1;
  put_char(' ');  // gives level 0 its buffer
  const uint16_t before[2] = {s.full_screen_save[0], s.full_screen_save[1919]};
  move_cursor(24, 79);
  put_char('X');
  put_char('Y');
  move_cursor(-1, -3);
  put_char('W');
  EXPECT_EQ(s.full_screen_save[0], before[0]);
  EXPECT_EQ(s.full_screen_save[1919], before[1]);
  for (int i = 0; i < 1920; ++i) EXPECT_NE(s.full_screen_save[i] >> 8, 'X');
}

TEST_F(ConsoleScreenTest, ControlCharactersMoveTheRecordingCursor) {
  ScreenState& s = screen_state();
  s.recording = 1;
  move_cursor(23, 0);
  put_char('\b');  // stays at column 0
  put_char('A');
  put_char('\n');  // stays on the last row
  put_char('B');
  put_char('\x01');  // not recorded, cursor unmoved
  put_char('C');
  put_char('\r');
  put_char('D');
  EXPECT_EQ(s.full_screen_save[80 * 23 + 0], 'D' << 8);
  EXPECT_EQ(s.full_screen_save[80 * 23 + 1], 'C' << 8);
  EXPECT_EQ(s.windows[0].cursor_row, 23);
  EXPECT_EQ(s.windows[0].cursor_column, 1);
}

TEST_F(DirectScreenTest, EightyFirstCharacterGoesToTheNextRow) {
  const std::string text = std::string(80, 'a') + "Z";
  print_at(5, 0, 0, "%s", text);
  flush_console();
  EXPECT_EQ(cell(5, 79) & 0xFF, 'a');
  EXPECT_EQ(cell(6, 0), 0x0700 | 'Z');
  EXPECT_EQ(vt().row(5), std::string(80, 'a'));
  EXPECT_EQ(vt().at(6, 0), 'Z');
  EXPECT_EQ(screen_state().cursor_row, 6);
  EXPECT_EQ(screen_state().cursor_column, 1);
}

TEST_F(DirectScreenTest, LineFeedOnRowTwentyThreeScrollsRowsZeroToTwentyThree) {
  for (int16_t row = 0; row < 24; ++row) print_at(row, 0, 0, "row %d", row);
  write_cell_colour(24, 0, 0x0700 | 'K');
  put_char('\n');
  flush_console();
  EXPECT_EQ(cell(0, 0) & 0xFF, 'r');
  EXPECT_EQ(vt().row(0).substr(0, 6), "row 1 ");
  EXPECT_EQ(vt().row(22).substr(0, 6), "row 23");
  EXPECT_EQ(cell(23, 0), 0x0020);  // blanked with attribute 0
  EXPECT_EQ(vt().row(23), std::string(80, ' '));
  EXPECT_EQ(cell(24, 0), 0x0700 | 'K');  // row 24 untouched
  EXPECT_EQ(vt().at(24, 0), 'K');
  EXPECT_EQ(screen_state().cursor_row, 23);
  EXPECT_EQ(screen_state().hardware_row, 23);
}

TEST_F(DirectScreenTest, ControlCharacters) {
  move_cursor(4, 0);
  put_char('\b');   // not below column 0
  put_char('A');
  put_char('\x02');  // not shown
  put_char('B');
  put_char('\r');
  put_char('C');
  put_char('\a');
  flush_console();
  EXPECT_EQ(vt().text(4, 0, 3), "CB ");
  EXPECT_EQ(vt().bells(), 1);
}

TEST_F(DirectScreenTest, OnlyChangedCellsAreSentAndKeyReadsPlaceTheCursor) {
  print_at(3, 5, 0, "ab");
  EXPECT_EQ(vt().output(), "") << "print_at leaves the cells for the next flush or key read";
  flush_console();
  // The cursor was put where the hardware cursor is (moved by move_cursor,
  // not by each character); a flush with nothing changed sends nothing.
  EXPECT_EQ(vt().cursor_column(), 5);
  vt().clear_output();
  flush_console();
  EXPECT_EQ(vt().output(), "");
  print_at(3, 6, 0, "X");
  vt().type("k");
  vt().clear_output();
  EXPECT_EQ(get_key(0), 'k');
  EXPECT_EQ(vt().text(3, 5, 2), "aX");
  EXPECT_EQ(vt().cursor_row(), 3);
  EXPECT_EQ(vt().cursor_column(), 7);
  EXPECT_EQ(vt().output().find('a'), std::string::npos);
}

TEST_F(DirectScreenTest, EchoedKeyIsWrittenIntoTheCells) {
  move_cursor(7, 3);
  vt().type("m");
  EXPECT_EQ(get_key(1), 'm');
  EXPECT_EQ(cell(7, 3) & 0xFF, 'm');
}

TEST_F(ConsoleScreenTest, EchoedKeyGoesToTheTerminal) {
  vt().type("m");
  EXPECT_EQ(get_key(1), 'm');
  EXPECT_EQ(vt().output(), "m");
}

TEST_F(ConsoleScreenTest, LookAheadKeepsTheKeyForTheNextRead) {
  vt().type("x");
  EXPECT_EQ(get_key(-1), 'x');
  EXPECT_EQ(get_key(-1), 'x');
  EXPECT_EQ(get_key(0), 'x');
  EXPECT_EQ(get_key(-1), 0);
  // A zero key is kept as FFh and read as 0 each time.
  vt().type_byte(0);
  vt().type("K");
  EXPECT_EQ(get_key(-1), 0);
  EXPECT_EQ(screen_state().key_pushback, 0xFF);
  EXPECT_EQ(get_key(-1), 0);
  EXPECT_EQ(get_key(0), 0);
  EXPECT_EQ(get_key(0), 'K');
  // The timed read takes a key seen by a look-ahead, and gives -1 for none.
  vt().type("y");
  EXPECT_EQ(get_key(-1), 'y');
  EXPECT_EQ(get_key_timed(50), 'y');
  EXPECT_EQ(get_key_timed(50), -1);
  vt().type("z");
  EXPECT_EQ(get_key_timed(50), 'z');
}

TEST_F(ConsoleScreenTest, ReadingPastTheLastKeyIsAHangUp) {
  // With no key and none to come, the wait would never end: the station
  // ends as it does on a hang-up.
  vt().type("x");
  EXPECT_EQ(get_key(0), 'x');
  EXPECT_EXIT(get_key(0), ::testing::KilledBySignal(SIGHUP), "none is scripted");
}

TEST_F(ConsoleScreenTest, ClearLineWidths) {
  struct Case {
    int16_t row;
    bool window;
    std::string expected;
  };
  const Case cases[] = {
      {23, false, "\x1b[24;01H" + std::string(79, ' ')},
      {22, false, "\x1b[23;01H" + std::string(80, ' ')},
      {0, false, "\x1b[01;01H" + std::string(80, ' ')},
      // Inside a window: its last column, from the window's left edge.
      {2, true, "\x1b[05;04H" + std::string(40, ' ')},
  };
  for (const Case& c : cases) {
    heap_reset();
    if (c.window) open_test_window(2, 3, 10, 40);
    set_attribute(1);
    vt().clear_output();
    EXPECT_EQ(clear_line(c.row), c.row);
    EXPECT_EQ(vt().output(), c.expected.substr(0, 8) + "\x1b[0m" + c.expected.substr(8))
        << "row " << c.row;
  }
}

TEST_F(ConsoleScreenTest, MoveCursorIsLimitedInsideAWindow) {
  open_test_window(2, 3, 10, 40);
  move_cursor(30, 90);
  flush_console();
  EXPECT_EQ(screen_state().windows[1].cursor_row, 10);
  EXPECT_EQ(screen_state().windows[1].cursor_column, 40);
  EXPECT_EQ(vt().output(), "\x1b[13;44H");
  // The full screen has no such limit.
  screen_state().window_level = 0;
  vt().clear_output();
  move_cursor(30, 90);
  flush_console();
  EXPECT_EQ(vt().output(), "\x1b[31;91H");
}

TEST_F(DirectScreenTest, MoveCursorIsLimitedInsideAWindow) {
  open_test_window(2, 3, 10, 40);
  move_cursor(30, 90);
  EXPECT_EQ(screen_state().cursor_row, 12);
  EXPECT_EQ(screen_state().cursor_column, 43);
  EXPECT_EQ(screen_state().hardware_row, 12);
}

TEST(ScreenMethod, DirectOnlyWhenLoadedAndByteOneToThree) {
  StationFixture station;
  struct Case {
    int16_t loaded;
    uint8_t access;
    int method;
  };
  const Case cases[] = {{0, 2, 0}, {1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 0}};
  for (const Case& c : cases) {
    station_config().loaded = c.loaded;
    station_config().record[station::kScreenAccess] = c.access;
    EXPECT_EQ(screen_method(), c.method) << int(c.access) << " loaded " << c.loaded;
  }
}

TEST(ScreenMethod, EmulatedAdapterAnswersAtBothSegments) {
  StationFixture station;
  screen_state().video_memory[0] = 0x1234;
  EXPECT_EQ(adapter_present(0xB000), 1);
  EXPECT_EQ(adapter_present(0xB800), 1);
  EXPECT_EQ(adapter_present(0xA000), 0);
  EXPECT_EQ(screen_state().video_memory[0], 0x1234);
  EXPECT_EQ(choose_screen_method(0), 0);
  EXPECT_EQ(choose_screen_method(1), 1);
  EXPECT_EQ(choose_screen_method(2), 2);
  EXPECT_EQ(choose_screen_method(7), 3);
}

TEST(TerminalOutput, CodePage437AsUtf8) {
  struct Case {
    uint8_t byte;
    std::string utf8;
  };
  const Case cases[] = {
      {'A', "A"},
      {0x82, "\xC3\xA9"},          // e acute
      {0x9E, "\xE2\x82\xA7"},      // peseta sign
      {0xB3, "\xE2\x94\x82"},      // vertical line
      {0xC4, "\xE2\x94\x80"},      // horizontal line
      {0xDA, "\xE2\x94\x8C"},      // top-left corner
      {0xC9, "\xE2\x95\x94"},      // double top-left corner
      {0xDB, "\xE2\x96\x88"},      // full block
      {0xE1, "\xC3\x9F"},          // sharp s
      {0xFF, "\xC2\xA0"},          // no-break space
  };
  for (const Case& c : cases) {
    char out[4];
    const int n = cp437_to_utf8(c.byte, out);
    EXPECT_EQ(std::string(out, n), c.utf8) << std::hex << int(c.byte);
  }
  const char text[] = "a\xC4\xB3";
  EXPECT_EQ(encode_terminal_output(text, 3, false), text);
  EXPECT_EQ(encode_terminal_output(text, 3, true), "a\xE2\x94\x80\xE2\x94\x82");
}

// Standard output left non-blocking (by an earlier program on the same
// terminal) refuses writes while it is full; the screen must still arrive
// whole.
TEST(TerminalOutput, ANonBlockingOutputGetsEveryByte) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) std::exit(2);
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        size_t received = 0;
        std::thread reader([&] {
          char buffer[512];
          ssize_t n;
          while ((n = read(fds[0], buffer, sizeof buffer)) > 0) received += static_cast<size_t>(n);
        });
        install_terminal_device(nullptr);
        const std::string screen(300000, 'x');  // several times what a pipe holds
        terminal_device().write(screen.data(), screen.size());
        close(STDOUT_FILENO);
        reader.join();
        std::exit(received == screen.size() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TerminalOutput, LocaleDecidesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "C.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {"C", nullptr, "en_US.UTF-8", false},   // LC_ALL first
      {"", "C.UTF-8", "C", true},             // empty counts as unset
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "C", false},
      {nullptr, "UTF-8", "C", true},          // the character set alone
      {nullptr, "POSIX", nullptr, false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_is_utf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
