// Report lines and pages: sections composed into lines (texts, ruled
// lines, fields with their sign styles, across sections), lines sent to a
// file, a printer and the screen, pages ended, and the keyboard watched
// while a report prints. The report is written by the kit; the output file
// and printer 1 (QXPRINTER1) are files of the test directory.
#include "reports/report_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "control/dispatcher.h"
#include "definitions_writer.h"
#include "path_table_writer.h"
#include "report_fixture.h"
#include "forms/header.h"
#include "report_formats_writer.h"
#include "scripted_terminal.h"
#include "system/printers.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"

namespace {

constexpr int kWidth = 30;
constexpr int kPageLength = 10;

ReportField text_field(uint8_t section, uint8_t row, uint8_t column, uint16_t number,
                       uint8_t width) {
  return layout_field(section, row, column, number, 'T', width);
}

// Program 22, report 1, 30 characters wide, 10 lines to a page:
//   1  three lines, the entries on line 2: a text and a field
//   2  a text of 25 characters
//   3  a field cut to its width, and one cut at the end of the line
//   4  an across section of three occurrences: a field and a rule
//   5  a rule past the end of the line
//   6  an amount with the report sign styles
//   7  a header and no entries
//   8  a text at column 0 and one at column 28
//   9  padding: the report needs a table of 1,800 bytes
ReportLayout report() {
  ReportLayout r = layout_header(22, 1, "Lines", kPageLength, kWidth, 1);
  auto& e = r.records;
  e.push_back(report_section_record(1, 'N', 3));
  e.push_back(report_text_record(1, 2, 3, "Mid"));
  e.push_back(report_field_record(text_field(1, 2, 10, 1, 5)));
  e.push_back(report_section_record(2, 'N', 1));
  e.push_back(report_text_record(2, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY"));
  e.push_back(report_section_record(3, 'N', 1));
  e.push_back(report_field_record(text_field(3, 1, 1, 1, 4)));
  e.push_back(report_field_record(text_field(3, 1, 26, 2, 10)));
  e.push_back(report_section_record(4, 'R', 1));
  e.push_back(report_across_record(4, {0, 10, 20}));
  e.push_back(report_field_record(text_field(4, 1, 1, 1, 8)));
  e.push_back(report_rule_record(4, 1, 9, 12, '|'));
  e.push_back(report_section_record(5, 'N', 1));
  e.push_back(report_rule_record(5, 1, 1, 40, '-'));
  e.push_back(report_section_record(6, 'N', 1));
  ReportField amount;
  amount.section = 6;
  amount.number = 1;
  amount.type = 'D';
  amount.width = 10;
  amount.decimals = 2;
  amount.flag = 'D';
  e.push_back(report_field_record(amount));
  e.push_back(report_section_record(7, 'N', 2));
  e.push_back(report_section_record(8, 'N', 1));
  e.push_back(report_text_record(8, 1, 0, "zero"));
  e.push_back(report_text_record(8, 1, 28, "end"));
  e.push_back(report_section_record(9, 'N', 45));
  for (uint8_t row = 1; row <= 45; ++row) e.push_back(report_text_record(9, row, 1, "pad"));
  return r;
}

std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }
// A line of the file: text padded to the line width, and the line end.
std::string line(const std::string& text) {
  std::string l = text;
  l.resize(kWidth, ' ');
  return l + "\r\n";
}

class ReportLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("QXPRINTER1");
    std::string error;
    ASSERT_EQ(write_report_formats(fixture_.directory(), "QXPR", "01", {report()}, &error), 0)
        << error;
    set_chosen_report(1);
  }
  void TearDown() override { unsetenv("QXPRINTER1"); }

  void load(bool from_file = false) {
    if (from_file) fill_heap_leaving_a_hole();
    ASSERT_EQ(load_report_formats(), 0);
    ASSERT_EQ(report_read_from_file(), from_file);
    ASSERT_EQ(bind_variable('R', 1, 1, name_), 0);
    ASSERT_EQ(bind_variable('R', 3, 1, name_), 0);
    ASSERT_EQ(bind_variable('R', 3, 2, other_), 0);
    ASSERT_EQ(bind_variable('R', 4, 1, name_), 0);
    ASSERT_EQ(bind_variable('R', 6, 1, &amount_), 0);
  }
  // Output to the file OUT.TXT, opened by begin_output.
  void to_file() {
    fixture_.output_to_file();
    ASSERT_TRUE(output_file_open());
  }
  // Closes the output file and gives what it holds.
  std::string file_output() { return fixture_.output_file_bytes(); }
  void to_printer() {
    setenv("QXPRINTER1", fixture_.path("lpt1.txt").c_str(), 1);
    ASSERT_EQ(sys_open_printer(1), 0);
    set_output_destination(kDestinationPrinter);
    ASSERT_EQ(begin_output(), 0);
  }
  std::string printer_output() {
    sys_close_printer();
    return ReportFixture::file_bytes(fixture_.path("lpt1.txt"));
  }
  // A report to the screen of a station whose keys are scripted (typed
  // ahead, so that each pause takes the key pressed for it).
  void to_screen_with(ScriptedKeys* keys) {
    keys->typing_ahead(true);
    install_terminal_device(keys);
    load();
    set_output_destination(kDestinationScreen);
    ASSERT_EQ(begin_output(), 0);
  }
  void end_screen_report() {
    output_state().lines_on_page = 0;
    finish_report();
    release_output();
    install_terminal_device(&fixture_.terminal());
  }

  ReportFixture fixture_;
  char name_[32] = "Smith";
  char other_[32] = "ABCDEFGHIJ";
  double amount_ = -1234.565;
};

TEST_F(ReportLinesTest, SectionsBecomeLines) {
  struct Call {
    int16_t section;
    int16_t line;
    int16_t mode;
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    std::string expected;
  };
  const Case cases[] = {
      {"entries on line 2 of 3", {{1, 0, 'N'}},
       line("") + line("  Mid    Smith") + line("")},
      {"nothing placed", {{1, 0, 'Y'}}, line("") + line("") + line("")},
      {"the alignment pattern", {{1, 0, 'X'}}, line("") + line("  Mid    XXXXX") + line("")},
      {"a blank line keeps its spaces in a file", {{1, 0, 'A'}}, line("")},
      {"texts print 24 characters", {{2, 0, 'N'}}, line("ABCDEFGHIJKLMNOPQRSTUVWX")},
      {"fields cut to their width and to the line", {{3, 0, 'N'}},
       line("Smit" + spaces(21) + "ABCDE")},
      {"a rule ends with the line", {{5, 0, 'N'}}, line(std::string(kWidth, '-'))},
      {"a section without entries prints nothing", {{7, 0, 'N'}}, ""},
      {"no section", {{12, 0, 'N'}}, ""},
      {"column 0 has no place; a text ends with the line", {{8, 0, 'N'}},
       line(spaces(27) + "end")},
  };
  for (bool from_file : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (from_file ? " (from the file)" : ""));
      heap_reset();
      load(from_file);
      to_file();
      // "  Mid    Smith" has the whole field; the 'X' case wants it whole too.
      for (const Call& call : c.calls) EXPECT_EQ(print_section(call.section, call.line, call.mode), 0);
      EXPECT_EQ(file_output(), c.expected);
      EXPECT_EQ(output_state().lines_on_page, std::count(c.expected.begin(), c.expected.end(), '\n'));
      output_state().lines_on_page = 0;
      release_output();
      release_report_formats();
      fixture_.clear_message();
    }
  }
}

TEST_F(ReportLinesTest, SignStylesOfTheMode) {
  struct Case {
    int16_t mode;
    const char* text;
  };
  // -1234.565 in ten columns with two decimals and a sign column.
  const Case cases[] = {
      {0, " 1234.57-"},   // row -3: trailing minus
      {1, " 1234.57CR"},  // row -4
      {2, "(1234.57)"},   // row -5
      {3, " 1234.57"},    // row -6: no sign
      {'N', " 1234.57 "}, // row -81: the sign reversed, then a trailing minus
  };
  load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    to_file();
    print_section(6, 0, c.mode);
    EXPECT_EQ(file_output(), line(c.text));
  }
}

TEST_F(ReportLinesTest, AnAcrossSectionSendsItsLineOnEveryThirdCall) {
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "from the file" : "in memory");
    heap_reset();
    load(from_file);
    to_file();
    const char* names[] = {"one", "two", "six", "ten"};
    for (int i = 0; i < 4; ++i) {
      std::strcpy(name_, names[i]);
      EXPECT_EQ(print_section(4, 1, 'N'), 0);
      if (i < 2) {
        EXPECT_EQ(output_state().lines_on_page, 0) << "only the buffer is filled";
      }
    }
    EXPECT_EQ(report_state().across_counter, 1);
    // The rule shifted with the last occurrence still ends with the line.
    EXPECT_EQ(file_output(), line("one     ||two     ||six     ||"));
    report_state().across_counter = 0;
    output_state().lines_on_page = 0;
    release_output();
    release_report_formats();
  }
}

TEST_F(ReportLinesTest, BlankLinesAndPagesOnAPrinter) {
  // Without a report format a page ends with a form feed line.
  to_printer();
  output_line("hello");
  EXPECT_EQ(new_page(), 0);
  EXPECT_EQ(output_state().lines_on_page, 0);
  EXPECT_EQ(printer_output(), "hello\r\n\f\r\n");

  // With one, a blank line is sent as the line end alone and the page is
  // filled to its length with them.
  std::remove(fixture_.path("lpt1.txt").c_str());
  load();
  to_printer();
  print_section(1, 0, 'N');
  EXPECT_EQ(new_page(), 0);
  std::string expected = "\r\n" + std::string("  Mid    Smith") + spaces(16) + "\r\n";
  for (int i = 2; i < kPageLength; ++i) expected += "\r\n";
  EXPECT_EQ(printer_output(), expected);
  release_output();
}

TEST_F(ReportLinesTest, FinishingAFileEndsItsPageAndClosesIt) {
  load();
  to_file();
  print_section(2, 0, 'N');
  EXPECT_EQ(finish_report(), 0);
  EXPECT_FALSE(output_file_open());
  EXPECT_EQ(output_file_handle(), kOutputFileChosen);
  std::string expected = line("ABCDEFGHIJKLMNOPQRSTUVWX");
  for (int i = 1; i < kPageLength; ++i) expected += line("");
  EXPECT_EQ(ReportFixture::file_bytes(fixture_.path("OUT.TXT")), expected);
  EXPECT_TRUE(ReportFixture::no_file_open());
}

TEST_F(ReportLinesTest, LayoutOfASection) {
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "from the file" : "in memory");
    heap_reset();
    load(from_file);
    fixture_.terminal().clear_output();
    output_state().lines_on_page = 4;
    struct Case {
      int16_t section;
      int16_t result;
      int16_t lines;
      int16_t across;
    };
    const Case cases[] = {{1, 0, 3, 0}, {4, 0, 1, 3}, {9, 0, 45, 0}, {12, 52, -9, -9}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.section);
      int16_t usable = -9, on_page = -9, lines = -9, across = -9;
      EXPECT_EQ(report_layout(c.section, &usable, &on_page, &lines, &across), c.result);
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(across, c.across);
      if (c.result == 0) {
        EXPECT_EQ(usable, kPageLength - 1);
        EXPECT_EQ(on_page, 4);
      } else {
        // Read from the file, the search shows the missing section first,
        // and the layout's own message waits behind it.
        EXPECT_EQ(fixture_.output_shows(67, 52), !from_file);
        EXPECT_EQ(fixture_.output_shows(66, 42), from_file);
      }
    }
    output_state().lines_on_page = 0;
    fixture_.clear_message();
    release_report_formats();
  }
}

TEST_F(ReportLinesTest, TheScreenAsksForReturnBeforeEveryTwentyFirstLine) {
  // The screen is taken as it stands when each prompt waits for its key.
  ScriptedKeys keys;
  to_screen_with(&keys);
  // Ctrl-Z at the first prompt brings the navigation prompt (A goes on);
  // the key typed after it is thrown away. A space answers the second.
  keys.snapshot();
  keys.press("\x1a" "A" "x");
  for (int i = 1; i <= 41; ++i) {
    std::strcpy(name_, ("L" + std::to_string(i)).c_str());
    // Without keyboard checks, so that the prompts get the keys.
    print_section(-3, 0, 'N');
    if (i == 21) {
      EXPECT_EQ(keys.left(), 0u);
      keys.snapshot();
      keys.press(" ");
    }
  }
  EXPECT_EQ(keys.left(), 0u);
  const std::string& output = keys.output();
  const std::string prompt = std::string("Please Enter RTN To Continue:") + spaces(50);
  const size_t first = output.find(prompt);
  ASSERT_NE(first, std::string::npos);
  ASSERT_EQ(keys.shots().size(), 2u);
  // Line 20 is on the screen under the first prompt, line 21 comes after it.
  EXPECT_GE(keys.shot(0).row_of(prompt), 0);
  EXPECT_GE(keys.shot(0).row_of("L20 "), 0);
  EXPECT_LT(keys.shot(0).row_of("L21 "), 0);
  EXPECT_NE(output.find("Abort exit, Quit, Product menu, Module menu:"), std::string::npos);
  const size_t second = output.find(prompt, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_GE(keys.shot(1).row_of(prompt), 0);
  EXPECT_GE(keys.shot(1).row_of("L40 "), 0);
  EXPECT_LT(keys.shot(1).row_of("L41 "), 0);
  EXPECT_EQ(output.find(prompt, second + 1), std::string::npos);
  end_screen_report();
}

TEST_F(ReportLinesTest, ALongScreenReportPausesEveryTwentyLinesThroughout) {
  // 300 lines without a new page: a pause before lines 21, 41, ... 281,
  // also past the 255th line.
  ScriptedKeys keys;
  to_screen_with(&keys);
  for (int i = 1; i <= 300; ++i) {
    std::strcpy(name_, ("L" + std::to_string(i)).c_str());
    print_section(-3, 0, 'N');
    // The pause throws away keys typed ahead: one key each, just in time.
    if (i % 20 == 0 && i < 300) keys.press(" ");
  }
  EXPECT_EQ(keys.left(), 0u);
  const std::string& output = keys.output();
  const std::string prompt = std::string("Please Enter RTN To Continue:") + spaces(50);
  size_t prompts = 0;
  for (size_t at = output.find(prompt); at != std::string::npos; at = output.find(prompt, at + 1)) {
    ++prompts;
    // Each pause comes right after a line whose number is a multiple of 20.
    const size_t line_start = output.rfind('L', at);
    ASSERT_NE(line_start, std::string::npos);
    EXPECT_EQ(std::stoi(output.substr(line_start + 1)) % 20, 0) << output.substr(line_start, 8);
  }
  EXPECT_EQ(prompts, 14u);
  end_screen_report();
}

TEST_F(ReportLinesTest, TheKeyboardIsWatchedWhileAReportPrints) {
  struct Case {
    const char* name;
    const char* keys;
    int16_t section;          // printed four times
    size_t keys_left;
    bool paused;
    bool invalid_shown;
  };
  const Case cases[] = {
      {"other keys are thrown away", "xyz", 2, 0, false, false},
      {"S pauses, C goes on", "SC", 2, 0, true, false},
      {"s pauses too; a wrong answer asks again", "sqc", 2, 0, true, true},
      {"!! stops the watch for the rest", "!!S", 2, 1, false, false},
      {"! and another key do not", "!x!SC", 2, 0, true, false},
      {"a negative section is printed without checks", "S", -2, 1, false, false},
  };
  load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    to_file();
    fixture_.terminal().clear_output();
    fixture_.terminal().type(c.keys);
    for (int i = 0; i < 4; ++i) print_section(c.section, 0, 'N');
    EXPECT_EQ(fixture_.terminal().keys_left(), c.keys_left);
    const std::string& output = fixture_.terminal().output();
    EXPECT_EQ(output.find("\rSelect- Continue,Abort Print,Module Menu:.") != std::string::npos,
              c.paused);
    EXPECT_EQ(output.find("Invalid Entry - Try Again.") != std::string::npos, c.invalid_shown);
    // A pause closes the file and Continue opens it again at its end:
    // nothing is lost.
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += line("ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(file_output(), expected);
    while (fixture_.terminal().keys_left() > 0) fixture_.terminal().read_byte(0);
    output_state().lines_on_page = 0;
  }
}

// A file gets its lines a block at a time, and the keyboard is looked at
// after the first line and after each block written, not after every line:
// an S typed after the first line pauses the print once the block it falls
// in has been written, and no line is lost or put out of order.
TEST_F(ReportLinesTest, AFileIsWrittenInBlocksAndTheKeyboardIsWatchedWithThem) {
  load();
  to_file();
  fixture_.terminal().clear_output();
  const std::string printed = line("ABCDEFGHIJKLMNOPQRSTUVWX");
  const int lines_per_block = kFileBlockSize / static_cast<int>(printed.size());
  print_section(2, 0, 'N');
  fixture_.terminal().type("SC");
  for (int i = 1; i < lines_per_block; ++i) print_section(2, 0, 'N');
  // The block is full but not written yet: the keys still wait.
  EXPECT_EQ(fixture_.terminal().keys_left(), 2u);
  EXPECT_EQ(ReportFixture::file_bytes(fixture_.path("OUT.TXT")), "");
  // The next line goes into a new block; the full one is written and the
  // keyboard looked at: the print pauses and goes on.
  print_section(2, 0, 'N');
  EXPECT_EQ(fixture_.terminal().keys_left(), 0u);
  EXPECT_NE(fixture_.terminal().output().find("Select- Continue,Abort Print,Module Menu:"),
            std::string::npos);
  std::string expected;
  for (int i = 0; i <= lines_per_block; ++i) expected += printed;
  EXPECT_EQ(file_output(), expected);
  output_state().lines_on_page = 0;
}

// A file closed in the middle of a report (the program was left, and every
// file with it) takes the lines it held back with it: the next file gets
// none of them.
TEST_F(ReportLinesTest, LinesHeldForAFileLeftBehindStayOutOfTheNext) {
  load();
  to_file();
  print_section(2, 0, 'N');
  sys_close(output_file_handle());
  set_output_file_handle(kOutputFileChosen);
  to_file();
  print_section(2, 0, 'N');
  EXPECT_EQ(file_output(), line("ABCDEFGHIJKLMNOPQRSTUVWX"));
  output_state().lines_on_page = 0;
}

// A program that prints section 2 while the operator types S and then A
// (abort) or M (module menu).
const char* g_pause_keys = "";
int16_t printing_program() {
  std::strcpy(program_identity().module_code, "QXPR");
  program_identity().program_number = 22;
  load_report_formats();
  set_output_destination(kDestinationFile);
  set_output_file_handle(kOutputFileChosen);
  begin_output();
  static_cast<VirtualTerminal&>(terminal_device()).type(g_pause_keys);
  for (int i = 0; i < 3; ++i) print_section(2, 0, 'N');
  std::strcpy(next_program_name(), "RETURNED");
  return 0;
}

TEST_F(ReportLinesTest, AbortingThePrintRunsAnotherProgram) {
  // Where the programs live: the application table gives terminal 0
  // company 01, its company file every program from path index 1, the
  // path table the test directory (also the work files' directory).
  std::string error;
  ASSERT_EQ(write_path_table(fixture_.directory(), {fixture_.directory()}, &error), 0) << error;
  ASSERT_EQ(write_application_table(fixture_.directory(),
                                    {ApplicationModule::all_terminals("QXPR", "01")}),
            0);
  CompanyFile company;
  company.code = "01";
  company.all_programs_from(1);
  ASSERT_EQ(write_company_file(fixture_.directory(), "QXPR", company), 0);
  DefinitionsDescription definitions;
  definitions.work_file_path_index = 1;
  ASSERT_EQ(write_definitions_file(fixture_.directory(), "QXPR", "01", definitions, &error), 0)
      << error;
  const ProgramEntry table[] = {{"QXPR22", printing_program, "09"}, {nullptr, nullptr, nullptr}};

  struct Case {
    const char* keys;
    std::string next;
  };
  const Case cases[] = {
      {"SA", fixture_.directory() + "QXPR2202.OVR"},
      {"Sm", fixture_.directory() + "QXPR0002.OVR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string work_file = fixture_.path("QXPR00WK.DAT");
    ASSERT_EQ(write_file_bytes(work_file, {'w'}), 0);
    std::strcpy(output_state().file_name, fixture_.path("out.txt").c_str());
    ASSERT_EQ(write_file_bytes(fixture_.path("OUT.TXT"), {}), 0);
    g_pause_keys = c.keys;
    int16_t status = -1;
    run_program("QXPR2202.OVR", &status, table);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(next_program_name()), c.next);
    // The print stopped after its first line; everything is let go.
    EXPECT_EQ(ReportFixture::file_bytes(fixture_.path("OUT.TXT")),
              line("ABCDEFGHIJKLMNOPQRSTUVWX"));
    EXPECT_EQ(output_destination(), 0);
    EXPECT_TRUE(ReportFixture::no_file_open());
    struct stat st;
    EXPECT_NE(stat(work_file.c_str(), &st), 0) << "the work file is deleted";
    mark_format_blocks_empty();
  }
}

}  // namespace

namespace {

TEST(ReportScreenLinesTest, AFullLineWrapsByItselfOnADirectScreen) {
  struct Case {
    StationFixture::Access access;
    const char* between;  // what follows the full line before the next one
  };
  const Case cases[] = {
      {StationFixture::Access::Console, "\r\n"},
      {StationFixture::Access::Direct, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access == StationFixture::Access::Direct ? "direct" : "console");
    ReportFixture fixture(c.access);
    set_output_destination(kDestinationScreen);
    ASSERT_EQ(begin_output(), 0);
    EXPECT_EQ(station_config().loaded, 0);
    // The terminal was shown the cleared screen, the cursor on row 23.
    EXPECT_EQ(fixture.terminal().cursor_row(), 23);
    fixture.terminal().clear_output();
    const std::string full(80, 'a');
    output_line(full.c_str());
    output_line("next");
    EXPECT_EQ(fixture.terminal().output(), full + c.between + "next\r\n");
    output_state().lines_on_page = 0;
    finish_report();
    EXPECT_EQ(station_config().loaded, 1);
    if (c.access == StationFixture::Access::Direct) {
      // What the report wrote went past the emulated adapter: the refresh
      // at the end sends every cell again, and the terminal shows the
      // adapter's (blank) screen.
      for (int row = 0; row < 24; ++row) EXPECT_EQ(fixture.terminal().row(row), std::string(80, ' '));
    }
    release_output();
  }
}

// A report given up before its end (release_output without finish_report)
// also wrote past the emulated adapter: the screen cleared after it must
// not keep its lines where the adapter was blank before.
TEST(ReportScreenLinesTest, AnUnfinishedReportLeavesNoLinesOnADirectScreen) {
  ReportFixture fixture(StationFixture::Access::Direct);
  draw_header(kHeaderClearOnly);
  flush_terminal();
  set_output_destination(kDestinationScreen);
  ASSERT_EQ(begin_output(), 0);
  output_line("left behind");
  EXPECT_EQ(release_output(), 0);
  flush_terminal();
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(fixture.terminal().row(row).find("left behind"), std::string::npos) << "row " << row;
  }
}

}  // namespace

// A form of several lines across, printed line by line: each line gets
// the entries of its row at each occurrence. A report printed after it
// with other formats, whose section has the same header where the first
// one's stood, prints the entries of its own formats.
TEST_F(ReportLinesTest, AFormAcrossPrintsEachLinesEntriesInEveryReport) {
  // The second formats have one entry more on the first line.
  const auto form = [](const char* top, bool second) {
    ReportLayout r = report();
    auto& e = r.records;
    e.push_back(report_section_record(10, 'R', 3));
    e.push_back(report_across_record(10, {0, 15}));
    e.push_back(report_text_record(10, 1, 1, top));
    if (second) e.push_back(report_text_record(10, 1, 6, "X"));
    e.push_back(report_field_record(text_field(10, 2, 2, 1, 6)));
    e.push_back(report_rule_record(10, 3, 1, 4, '='));
    e.push_back(report_text_record(10, 3, 6, "end"));
    return r;
  };
  struct Case {
    const char* top;
    bool second;
    std::string expected;
  };
  const Case cases[] = {
      {"top", false, line("top            top") + line(" one            two") +
                         line("==== end       ==== end")},
      {"TOP", true, line("TOP  X         TOP  X") + line(" one            two") +
                        line("==== end       ==== end")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    std::string error;
    ASSERT_EQ(write_report_formats(fixture_.directory(), "QXPR", "01", {form(c.top, c.second)},
                                   &error),
              0)
        << error;
    heap_reset();
    load();
    ASSERT_EQ(bind_variable('R', 10, 1, name_), 0);
    to_file();
    for (int16_t row = 1; row <= 3; ++row) {
      for (const char* name : {"one", "two"}) {
        std::strcpy(name_, name);
        EXPECT_EQ(print_section(10, row, 'N'), 0);
      }
    }
    EXPECT_EQ(file_output(), c.expected);
    output_state().lines_on_page = 0;
    release_output();
    release_report_formats();
  }
}
