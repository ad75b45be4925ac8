// Numbered messages, the message window, help and the pop-up windows,
// through the virtual terminal, with message and help files written by the
// kit into a temporary AFILES directory.
#include "forms/messages.h"
#include "forms/messages_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/message_cache.h"
#include "forms/message_window.h"
#include "forms/windows.h"
#include "help_file_writer.h"
#include "message_file_writer.h"
#include "program_state.h"
#include "scoped_variable.h"
#include "station_fixture.h"
#include "system/heap.h"
#include "system/os_call_count.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "temp_dir.h"

namespace {

using namespace xterm_keys;

// A terminal on which the scripted keys are typed only once the program
// waits for a key: a look-ahead finds nothing (so the keys thrown away
// before a message window are not the test's), and every wait first takes
// a picture of the screen as the operator sees it then.
using OperatorTerminal = PicturingTerminal;

// Station characters that differ from the characters screen texts use.
constexpr char kVertical = '!';
constexpr char kHorizontal = '=';
constexpr char kCorner = '#';

std::string padded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_terminal_device(&terminal_);
    uint8_t* record = station_config().record;
    record[station::kVerticalLine] = kVertical;
    record[station::kHorizontalLine] = kHorizontal;
    for (int offset : {station::kTopLeft, station::kTopRight, station::kBottomLeft, station::kBottomRight}) {
      record[offset] = kCorner;
    }
    screen_state().recording = 1;
    unsetenv("AHELP");
    start_test_program("QXPR", "1.00", 22);
    write_messages(standard_messages());
  }
  void TearDown() override {
    EXPECT_EQ(terminal_.keys_left(), 0u) << "keys were scripted that were never read";
    EXPECT_EQ(terminal_.waits_past_end(), 0);
    unsetenv("AHELP");
    message_cache() = MessageCache{};
    message_state() = MessageState{};
    heap_reset();
  }

  static std::vector<MessageText> standard_messages() {
    return {
        {1, 'R', ' ', {"File not found"}},
        {9, 'F', ' ', {"Fatal condition"}},
        {12, 'R', ' ', {"File is not open"}},
        {62, 'R', ' ', {"Invalid entry"}},
        {70, 'R', 'W', {"Line one for %s", "Second line", "Third %s line"}},
    };
  }
  void write_messages(const std::vector<MessageText>& messages) {
    std::string error;
    ASSERT_EQ(write_message_file(dir_.path(), messages, &error), 0) << error;
  }
  void write_help(const std::string& name, const std::vector<HelpText>& entries) {
    std::string error;
    ASSERT_EQ(write_help_file(dir_.path(), name, entries, &error), 0) << error;
  }

  OperatorTerminal& vt() { return terminal_; }
  // "QXPR22: 1.00:" then the site, number and severity.
  static std::string line_of(const std::string& rest) { return "QXPR22: 1.00:" + rest; }

  TempDir dir_;
  // The message and help files are looked for in dir_ while the test runs.
  ScopedVariable afiles_{"AFILES", dir_.path()};
  StationFixture station_;
  OperatorTerminal terminal_;
};

TEST_F(MessagesTest, MessageZeroShowsNothing) {
  EXPECT_EQ(report_message(5, 0, "text"), 0);
  EXPECT_EQ(vt().row(23), std::string(80, ' '));
  EXPECT_EQ(vt().bells(), 0);
  EXPECT_FALSE(message_pending());
}

TEST_F(MessagesTest, ShowsTheMessageLineAndHoldsTheNextOne) {
  EXPECT_EQ(report_message(58, 12, "QXPR0105.DAT"), 12);
  const std::string first = padded(line_of("58/12R-File is not open"), 79) + " ";
  EXPECT_EQ(vt().row(23), first);
  EXPECT_EQ(vt().attribute(23, 0), 2);
  EXPECT_EQ(vt().bells(), 1);
  EXPECT_TRUE(message_pending());
  // A second failure before the operator's next input shows nothing.
  EXPECT_EQ(report_message(76, 62, ""), 62);
  EXPECT_EQ(vt().row(23), first);
  EXPECT_EQ(vt().bells(), 1);
}

TEST_F(MessagesTest, CachedMessageNeedsNoFile) {
  load_message_cache();
  ASSERT_NE(find_cached_message(62), nullptr);
  std::remove(dir_.file(kMessageFileName).c_str());
  const uint64_t calls = os_call_count().calls;
  EXPECT_EQ(report_message(76, 62, ""), 62);
  EXPECT_EQ(os_call_count().calls, calls) << "the cached message touched a file";
  EXPECT_EQ(vt().row(23).substr(0, 30), padded(line_of("76/62R-Invalid entry"), 30));
}

TEST_F(MessagesTest, MessageMissingFromTheCacheIsReadFromTheFile) {
  // The file did not open when the cache was loaded: every entry is empty.
  std::remove(dir_.file(kMessageFileName).c_str());
  load_message_cache();
  EXPECT_EQ(find_cached_message(62), nullptr);
  write_messages(standard_messages());
  EXPECT_EQ(report_message(76, 62, ""), 62);
  EXPECT_EQ(vt().row(23).substr(0, 30), padded(line_of("76/62R-Invalid entry"), 30));
}

TEST_F(MessagesTest, MessageTheFileDoesNotGiveWaitsForReturn) {
  struct Case {
    const char* name;
    bool remove_file;
    int16_t number;
  };
  const Case cases[] = {
      {"no message file", true, 12},
      {"number above the highest record", false, 300},
      {"a free record", false, 20},
      {"a negative number", false, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_messages(standard_messages());
    if (c.remove_file) std::remove(dir_.file(kMessageFileName).c_str());
    vt().pictures.clear();
    vt().type("x");
    EXPECT_EQ(report_message(58, c.number, "QXPR0105.DAT"), c.number);
    ASSERT_EQ(vt().pictures.size(), 1u);
    const ScreenGrid& seen = vt().pictures[0];
    EXPECT_EQ(seen[23].substr(0, 75),
              padded(line_of("58/" + std::to_string(c.number) +
                             "-Please refer to manual for error description."),
                     75));
    EXPECT_EQ(seen[22].substr(0, 29), "Please Enter RTN To Continue:");
    // The key clears both lines and lets the next message through.
    EXPECT_EQ(vt().row(22), std::string(80, ' '));
    EXPECT_FALSE(message_pending());
  }
}

TEST_F(MessagesTest, FatalMessageEndsTheProcess) {
  EXPECT_EXIT(report_message(5, 9, ""), ::testing::ExitedWithCode(0), "");
  write_messages({{62, 'F', ' ', {"Cached and fatal"}}});
  message_cache() = MessageCache{};
  load_message_cache();
  EXPECT_EXIT(report_message(5, 62, ""), ::testing::ExitedWithCode(0), "");
}

TEST_F(MessagesTest, ConsoleFormBeforeTheConfigurationIsLoaded) {
  station_config().loaded = 0;
  vt().clear_output();
  vt().type("x");
  EXPECT_EQ(report_message(50, 12, "UTCONFIG.DAT"), 12);
  EXPECT_NE(vt().output().find("\r\n\a" + line_of("50/12R-File is not open")), std::string::npos);
  EXPECT_NE(vt().output().find("\r\nPress Press RTN To Continue:"), std::string::npos);
  EXPECT_EQ(vt().pictures.size(), 1u);
  EXPECT_TRUE(message_pending());
}

TEST_F(MessagesTest, WindowMessageWithItsTrailer) {
  print_at(8, 0, 0, "%s", std::string(80, 'b').c_str());
  const std::vector<std::string> before = [&] {
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r) rows.push_back(vt().row(r));
    return rows;
  }();
  vt().type("x");
  EXPECT_EQ(report_message(76, 70, "EMPLOYEE"), 70);
  ASSERT_EQ(vt().pictures.size(), 1u);
  const ScreenGrid& seen = vt().pictures[0];
  // Five text rows (three lines, the rule, the number line) and the key
  // row in a frame: rows 7 to 14, centred about row 10.
  const std::string rule(60, kHorizontal);
  const std::string expected[] = {
      "#" + std::string(60, kHorizontal) + "#",
      "!" + padded("Line one for EMPLOYEE", 60) + "!",
      "!" + padded("Second line", 60) + "!",
      "!" + padded("Third EMPLOYEE line", 60) + "!",
      "!" + rule + "!",
      "!" + padded("Message Number: 76/ 70R:   Program:QXPR22:    Version:1.00:", 60) + "!",
      "!" + padded("", 33) + padded("Touch any key to continue:", 27) + "!",
      "#" + std::string(4, kHorizontal) + "F1=Standard Keys" + std::string(40, kHorizontal) + "#",
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[7 + i].substr(9, 62), expected[i]);
  }
  EXPECT_EQ(seen[6], before[6]);
  EXPECT_EQ(seen[15], before[15]);
  EXPECT_EQ(vt().attribute(8, 10), 0) << "closed: the screen is back";
  for (int r = 0; r < 24; ++r) EXPECT_EQ(vt().row(r), before[r]) << "row " << r;
  EXPECT_TRUE(message_pending());
}

// A window message of 32 lines: pages of 16 lines, the trailer on each.
TEST_F(MessagesTest, LongWindowMessageKeepsItsTrailerOnEveryPage) {
  MessageText long_message{72, 'R', 'W', {}};
  for (int i = 1; i <= 32; ++i) long_message.lines.push_back("Line " + std::to_string(i) + " of %s");
  write_messages({long_message});
  vt().type(std::string(kDown) + kDown + "x");
  EXPECT_EQ(report_message(4, 72, "ME"), 72);
  ASSERT_EQ(vt().pictures.size(), 3u);
  const int first_line[] = {1, 17, 17};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const ScreenGrid& seen = vt().pictures[static_cast<size_t>(p)];
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(seen[2 + i].substr(10, 60), padded("Line " + std::to_string(first_line[p] + i) + " of ME", 60));
    }
    EXPECT_EQ(seen[18].substr(10, 60), std::string(60, kHorizontal));
    EXPECT_EQ(seen[19].substr(10, 25), "Message Number:  4/ 72R: ");
    EXPECT_EQ(seen[20].substr(10, 25), "Up/Dn Arrows to see more.");
  }
}

// A message record is a format for the caller's text. One with more
// conversions than values, a %n, or widths past the line only changes what
// the line shows.
TEST_F(MessagesTest, HostileMessageFormatsStayInsideTheirLines) {
  write_messages({{71, 'R', 'W',
                   {"%s %d %s %n %c|%ld|%-300s|%s", "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s",
                    "%32767r%*s%%"}}});
  vt().type("x");
  EXPECT_EQ(report_message(3, 71, "ABCDEFGHIJ"), 71);
  ASSERT_EQ(vt().pictures.size(), 1u);
  const ScreenGrid& seen = vt().pictures[0];
  EXPECT_EQ(seen[8].substr(9, 62), "!" + padded("ABCDEFGHIJ 0  n |0|", 60) + "!");
  EXPECT_EQ(seen[9].substr(9, 62), "!" + padded("ABCDEFGHIJ", 60) + "!");
  EXPECT_EQ(seen[10].substr(9, 62), "!" + std::string(60, ' ') + "!");
}

TEST_F(MessagesTest, HelpEntryOfFortyLinesIsPaged) {
  HelpText entry{22, 1, 'V', 5, {}};
  for (int i = 1; i <= 40; ++i) entry.lines.push_back("Line " + std::to_string(i));
  write_help("QXPRHELP.DAT", {{22, 1, 'V', 4, {"Another entry"}}, entry});
  // Down twice to the last page, Down again stays, Up twice to the first,
  // Up again stays, any other key closes.
  vt().type(std::string(kDown) + kDown + kDown + kUp + kUp + kUp + "x");
  EXPECT_EQ(show_help(22, 1, 'V', 5), 0);
  ASSERT_EQ(vt().pictures.size(), 7u);
  const int first_line[] = {1, 19, 37, 37, 19, 1, 1};
  for (int p = 0; p < 7; ++p) {
    SCOPED_TRACE(p);
    const ScreenGrid& seen = vt().pictures[static_cast<size_t>(p)];
    // 18 text rows: the window spans rows 1 to 21.
    EXPECT_EQ(seen[1].substr(9, 3), "#==");
    for (int i = 0; i < 18; ++i) {
      const int n = first_line[p] + i;
      const std::string text = n <= 40 ? "Line " + std::to_string(n) : "";
      EXPECT_EQ(seen[2 + i].substr(9, 62), "!" + padded(text, 60) + "!");
    }
    EXPECT_EQ(seen[20].substr(10, 25), "Up/Dn Arrows to see more.");
    EXPECT_EQ(seen[20].substr(43, 26), "Touch any key to continue:");
    EXPECT_EQ(seen[21].substr(14, 16), "F1=Standard Keys");
  }
  EXPECT_EQ(screen_state().window_level, 0);
}

TEST_F(MessagesTest, HelpComesFromTheStandardOrTheModuleFile) {
  write_help("UTILHELP.DAT", {{0, 0, 'Y', 0, {"Standard confirmation"}},
                              {0, 22, 'X', 0, {"Not here"}},
                              {0, 0, 'X', 0, {"Standard keys"}}});
  write_help("QXPRHELP.DAT", {{0, 22, 'X', 0, {"Module menu help"}},
                              {0, 0, 'Y', 0, {"Not here"}},
                              {0, 0, 'O', 0, {"Outside any program"}}});
  struct Case {
    int16_t program, section;
    char kind;
    int16_t number;
    int16_t result;
    const char* text;  // "" nothing shown
  };
  const Case cases[] = {
      {0, 0, 'Y', 0, 0, "Standard confirmation"},
      {0, 22, 'X', 0, 0, "Module menu help"},
      {0, 0, 'O', 0, 0, "Outside any program"},
      {22, 1, 'D', 7, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    vt().pictures.clear();
    if (c.result == 0) vt().type("x");
    EXPECT_EQ(show_help(c.program, c.section, c.kind, c.number), c.result);
    if (c.result != 0) {
      EXPECT_TRUE(vt().pictures.empty());
      continue;
    }
    ASSERT_EQ(vt().pictures.size(), 1u);
    // One line: the window spans rows 9 to 12, its text on row 10.
    EXPECT_EQ(vt().pictures[0][10].substr(10, 60), padded(c.text, 60));
  }
  // F1 in a help window shows the standard keys, which offer no F1 again.
  vt().pictures.clear();
  vt().type(std::string(kF1) + "x" + "y");
  EXPECT_EQ(show_help(0, 0, 'Y', 0), 0);
  ASSERT_EQ(vt().pictures.size(), 3u);
  EXPECT_EQ(vt().pictures[0][12].substr(14, 16), "F1=Standard Keys");
  EXPECT_EQ(vt().pictures[1][10].substr(10, 13), "Standard keys");
  EXPECT_EQ(vt().pictures[1][12].substr(9, 62), "#" + std::string(60, kHorizontal) + "#");
  EXPECT_EQ(vt().pictures[2][10].substr(10, 21), "Standard confirmation");
  EXPECT_EQ(screen_state().window_level, 0);
}

TEST_F(MessagesTest, HelpFailures) {
  // No module help file: the open error with the file's name.
  EXPECT_EQ(show_help(22, 1, 'V', 5), 1);
  EXPECT_EQ(vt().row(23).substr(0, 34), line_of("149/1R-File not found"));
  // An entry whose file ends inside it shows the lines that were read.
  message_state() = MessageState{};
  write_help("QXPRHELP.DAT", {{22, 1, 'V', 5, {"Only line"}}});
  {
    std::vector<uint8_t> bytes = help_file_image({{22, 1, 'V', 5, {"Only line"}}});
    bytes[kHelpRecordLength + help_record::kLineCount] = 3;
    FILE* file = std::fopen(dir_.file("QXPRHELP.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  vt().type("x");
  EXPECT_EQ(show_help(22, 1, 'V', 5), 0);
  ASSERT_EQ(vt().pictures.size(), 1u);
  EXPECT_EQ(vt().pictures[0][9].substr(10, 9), "Only line");
  EXPECT_EQ(vt().pictures[0][10].substr(10, 60), std::string(60, ' '));
}

TEST_F(MessagesTest, HelpKeyWindowForTheWriterOfHelpTexts) {
  setenv("AHELP", "1", 1);
  vt().type(std::string("a") + kF1 + kEsc);
  EXPECT_EQ(show_help(22, 3, 'D', 17), 0);
  ASSERT_EQ(vt().pictures.size(), 3u);
  const ScreenGrid& seen = vt().pictures[0];
  EXPECT_EQ(seen[9].substr(11, 26), "Help for application:QXPR:");
  EXPECT_EQ(seen[10].substr(11, 20), "         Program:22:");
  EXPECT_EQ(seen[11].substr(11, 19), "         Section:3:");
  EXPECT_EQ(seen[12].substr(11, 19), "   Data or Value:D:");
  EXPECT_EQ(seen[13].substr(11, 20), "     Data Number:17:");
  EXPECT_EQ(seen[14].substr(11, 10), "<ESC>=Quit");
  EXPECT_EQ(screen_state().window_level, 0);
}

// Two overlapping windows over a drawn screen: closing each draws back
// exactly what was below it, from the window under it where that one
// covers the cell and from the full screen elsewhere.
TEST_F(MessagesTest, ClosingWindowsRestoresWhatIsBelow) {
  auto picture = [&] {
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r) rows.push_back(vt().row(r));
    return rows;
  };
  for (int16_t r = 0; r < 23; ++r) print_at(r, 0, r % 2, "%s", std::string(80, static_cast<char>('a' + r)).c_str());
  const auto screen = picture();
  const int screen_attribute = vt().attribute(5, 30);

  ASSERT_EQ(open_window(3, 10, 6, 30, 4), 0);
  print_at(2, 2, 4, "first window text");
  const auto with_first = picture();
  EXPECT_EQ(with_first[3].substr(10, 31), "#" + std::string(29, kHorizontal) + "#");
  EXPECT_EQ(with_first[5].substr(10, 31), "! first window text" + std::string(11, ' ') + "!");

  ASSERT_EQ(open_window(5, 25, 8, 40, 16), 0);
  print_at(1, 1, 16, "second");
  EXPECT_EQ(vt().row(6).substr(25, 8), "!second ");

  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(picture(), with_first);
  EXPECT_EQ(vt().attribute(5, 30), 4) << "the first window's cell keeps its attribute";
  EXPECT_EQ(vt().attribute(11, 50), 1) << "the full screen's cell keeps its attribute";

  EXPECT_EQ(close_window(), 0);
  EXPECT_EQ(picture(), screen);
  EXPECT_EQ(vt().attribute(5, 30), screen_attribute);
  EXPECT_EQ(close_window(), -1);
}

TEST_F(MessagesTest, AtMostNineWindows) {
  for (int i = 0; i < 9; ++i) ASSERT_EQ(open_window(static_cast<int16_t>(i), 0, 3, 10, 0), 0);
  vt().clear_output();
  EXPECT_EQ(open_window(0, 0, 3, 10, 0), -1);
  EXPECT_TRUE(vt().output().empty()) << "a tenth window draws nothing";
  // A window is cut to end on row 23 and column 79.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(close_window(), 0);
  ASSERT_EQ(open_window(20, 70, 10, 20, 0), 0);
  EXPECT_EQ(screen_state().windows[1].last_row, 3);
  EXPECT_EQ(screen_state().windows[1].last_column, 9);
  EXPECT_EQ(vt().row(23).substr(70, 10), "#" + std::string(8, kHorizontal) + "#");
  EXPECT_EQ(close_window(), 0);
}

}  // namespace
