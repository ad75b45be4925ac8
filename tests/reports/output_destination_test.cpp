// The choice of the output destination on the prompt line, the printer
// records of the configuration file, and the start and end of output on
// each destination. Printers 1 and 2 are files of the test directory
// (QXPRINTER1, QXPRINTER2); printer 3 is not set.
#include "reports/output_destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "config_file_writer.h"
#include "help_file_writer.h"
#include "report_fixture.h"
#include "reports/report_lines.h"
#include "system/printers.h"
#include "system/printers_internal.h"
#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/station_startup_internal.h"

namespace {

// The hex escape ends at the first character that is no hex digit, so "[" here and "O" in kF1 are
// safely separate characters. A letter from A to F right after \x1b would be read as part of the
// number.
constexpr const char* kUp = "\x1b[A";
constexpr const char* kF1 = "\x1bOP";

// True for a directory as well as a file, and false for whatever reason stat fails.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class OutputDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_limit_ = startup_state().printer_limit;
    // With a limit of 3, printer 7 is refused by its number, while printer 3 passes that check and
    // fails only when it is opened. The tests need both kinds of failure.
    startup_state().printer_limit = 3;
    // Values inherited from the environment would otherwise give printer 3, which has to stay
    // unset, a file to open.
    for (int n = 0; n <= 5; ++n) unsetenv(("QXPRINTER" + std::to_string(n)).c_str());
    setenv("QXPRINTER1", report_.path("lpt1.txt").c_str(), 1);
    setenv("QXPRINTER2", report_.path("lpt2.txt").c_str(), 1);

    ConfigFile config;
    PrinterRecord first;
    // The index is the printer mode. Printer 1 gets codes for mode 0 and printer 2 for mode 5, so
    // the string found later tells which record was read.
    first.start_strings[0] = "<C>";
    first.end_strings[0] = "</C>";
    PrinterRecord second;
    second.start_strings[5] = "<M5>";
    second.end_strings[5] = "</M5>";
    config.printers[1] = first;
    config.printers[2] = second;
    std::string error;
    ASSERT_EQ(write_config_file(report_.directory(), config, &error), 0) << error;
    // The letter of each help text is the character code of the number in it: 'E' is 69, 'F' 70,
    // 'N' 78, 'P' 80 and 'T' 84. A new text has to keep the two in step for its wording to stay
    // true.
    ASSERT_EQ(write_help_file(report_.directory(), "UTILHELP.DAT",
                              {HelpText{0, 0, 'E', 0, {"Help 69: delete the file?"}},
                               HelpText{0, 0, 'F', 0, {"Help 70: the file name."}},
                               HelpText{0, 0, 'N', 0, {"Help 78: the printer."}},
                               HelpText{0, 0, 'P', 0, {"Help 80: the destination."}},
                               HelpText{0, 0, 'T', 0, {"Help 84: wait for it?"}}}),
              0);
  }
  void TearDown() override {
    // The startup state and the environment outlive the fixture, so both are put back for the
    // tests that follow.
    startup_state().printer_limit = saved_limit_;
    for (int n = 0; n <= 5; ++n) unsetenv(("QXPRINTER" + std::to_string(n)).c_str());
  }

  // Rows count from 0; this is the row directly above message row 23.
  std::string prompt_line() { return report_.terminal().row(22); }
  // The start string of a mode in the printer configuration read.
  std::string start_string(int mode) {
    // The start strings lie one after another, kStringSize bytes each, so mode 5 begins five sizes
    // past kStartStrings. The text is read up to its zero byte.
    return reinterpret_cast<const char*>(output_state().printer_config +
                                         printer_record::kStartStrings +
                                         printer_record::kStringSize * mode);
  }

  ReportFixture report_;
  int16_t saved_limit_ = 0;
};

TEST_F(OutputDestinationTest, ChoosesTheDestinationAndThePrinter) {
  struct Case {
    const char* name;
    std::string keys;
    int16_t result;
    char destination;
    int16_t printer;     // open afterwards, -1 none
    int16_t mode;
    const char* confirmation;
    const char* shown;   // also on the screen, "" nothing
  };
  // The keys answer the questions in turn. In "5\r2\r" the 5 answers the destination question and
  // is kept as destination 'C' with mode 5, and the 2 is the printer number. A bare Return takes
  // the answer offered: P for the destination, 0 for the printer.
  const Case cases[] = {
      {"screen", "S\r", 0, 'S', -1, 0, "Screen Selected.", ""},
      {"aux port", "a\r", 0, 'A', -1, 0, "Aux Port Selected.", ""},
      {"the answer starts as P", "\r1\r", 0, 'P', 1, 0, "Printer 1 Selected.", ""},
      {"printer 0", "P\r\r", 0, 'P', 0, 0, "Printer 0 Selected.", ""},
      {"a digit is a mode", "5\r2\r", 0, 'C', 2, 5, "Printer 2 Selected Mode 5.", ""},
      {"mode 0 is compressed", "0\r1\r", 0, 'C', 1, 0, "Printer 1 Selected Compressed.", ""},
      {"C is mode 0", "C\r1\r", 0, 'C', 1, 0, "Printer 1 Selected Compressed.", ""},
      {"unknown answer", "X\rS\r", 0, 'S', -1, 0, "Screen Selected.", ":69/62"},
      {"printer above the limit", "P\r7\r1\r", 0, 'P', 1, 0, "Printer 1 Selected.", ":69/62"},
      {"help on the destination", std::string(kF1) + " S\r", 0, 'S', -1, 0, "Screen Selected.",
       "Help 80: the destination."},
      {"help on the printer number", std::string("P\r") + kF1 + " 2\r", 0, 'P', 2, 0,
       "Printer 2 Selected.", "Help 78: the printer."},
      {"back out", kUp, 45, 0, -1, 0, "", ""},
      {"back from the printer number to the question", std::string("P\r") + kUp + "S\r", 0, 'S',
       -1, 0, "Screen Selected.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a text searched for below cannot come from the case before.
    report_.terminal().clear_output();
    report_.terminal().type(c.keys);
    EXPECT_EQ(select_output(), c.result);
    // A key left over would be taken as the first answer of the next case.
    EXPECT_EQ(report_.terminal().keys_left(), 0u);
    EXPECT_EQ(output_destination(), c.destination);
    // A handle of -1 means that no printer is open, which is expected for the screen, the aux port
    // and backing out.
    EXPECT_EQ(printer_state().handle != -1, c.printer >= 0);
    if (c.printer >= 0) {
      EXPECT_EQ(printer_state().current_number, c.printer);
    }
    EXPECT_EQ(output_state().lines_on_page, 0);
    // Padding to the full 80 columns also proves that nothing of the question is left behind the
    // confirmation. After backing out the whole row must be blank.
    std::string expected_line = c.confirmation;
    expected_line.resize(80, ' ');
    EXPECT_EQ(prompt_line(), expected_line);
    if (c.destination == 'C') {
      // The expected string below knows just two pairs, printer 2 with mode 5 and printer 1 with
      // mode 0. A case with another pair needs its own string there.
      EXPECT_EQ(output_state().printer_mode, c.mode);
      // The chosen printer's record is read for its codes.
      EXPECT_EQ(start_string(c.mode), c.printer == 2 ? "<M5>" : "<C>");
    }
    // An empty text is found in every string, so the search would prove nothing.
    if (c.shown[0] != 0) {
      EXPECT_NE(report_.terminal().output().find(c.shown), std::string::npos) << c.shown;
    }
    // The cases share one fixture: the destination, the printer and the message are let go before
    // the next choice.
    release_output();
    sys_close_printer();
    report_.clear_message();
  }
}

TEST_F(OutputDestinationTest, APrinterThatDoesNotOpenIsWaitedForOnRequest) {
  // Printer 3 is not set: the open fails; the operator asks for help,
  // declines to wait, backs out of the number and of the question.
  report_.terminal().type(std::string("P\r3\r") + kF1 + " N\r" + kUp + kUp);
  EXPECT_EQ(select_output(), 45);
  EXPECT_EQ(report_.terminal().keys_left(), 0u);
  const std::string& output = report_.terminal().output();
  // The terminal's whole output is searched, because later prompts may have replaced the message
  // on the screen.
  EXPECT_TRUE(report_.output_shows(69, 9));
  EXPECT_NE(output.find("Do You Want To Wait   (Y/N)"), std::string::npos);
  EXPECT_NE(output.find("Help 84: wait for it?"), std::string::npos);
  EXPECT_EQ(output_destination(), 0);
  EXPECT_EQ(printer_state().handle, -1);
}

TEST_F(OutputDestinationTest, AFileIsCreatedEmptyOrAnOldOneEmptiedOnRequest) {
  // The names on disk are in upper case, while the operator types them in lower case below. The
  // choice has to find OLD.TXT when given old.txt.
  const std::string old_file = report_.path("OLD.TXT");
  const std::string new_file = report_.path("NEW.TXT");
  struct Case {
    const char* name;
    std::string keys;
    const char* chosen;       // the file name kept, "" none
    bool old_kept;
    const char* shown;
  };
  const std::string old_name = report_.path("old.txt");
  const std::string new_name = report_.path("new.txt");
  // Answering N or pressing the up arrow at the delete question leads back to the file name, so a
  // new name follows directly in the keys. Q leaves the question standing, and a lower case y is
  // accepted.
  const Case cases[] = {
      {"a new file", "F\r" + new_name + "\r", "new.txt", true, ""},
      {"an old file kept, another name", "F\r" + old_name + "\rN\r" + new_name + "\r", "new.txt",
       true, "File already exists - Delete   (Y/N)"},
      {"an old file emptied", "F\r" + old_name + "\rY\r", "old.txt", false, ""},
      {"an answer neither Y nor N", "F\r" + old_name + "\rQ\r" + kF1 + " y\r", "old.txt", false,
       "Help 69: delete the file?"},
      {"back from the delete question", "F\r" + old_name + "\r" + kUp + new_name + "\r",
       "new.txt", true, ""},
      {"a directory that does not exist",
       "F\r" + report_.path("none/x.txt") + "\r" + kF1 + " " + new_name + "\r", "new.txt", true,
       "Help 70: the file name."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is ignored, since there may be no such file yet. Without the removal, a file from
    // an earlier case would satisfy the check for a new one.
    std::remove(new_file.c_str());
    // Written afresh for each case, because some cases empty it.
    ASSERT_EQ(write_file_bytes(old_file, {'o', 'l', 'd'}), 0);
    report_.terminal().clear_output();
    report_.terminal().type(c.keys);
    EXPECT_EQ(select_output(), 0);
    EXPECT_EQ(report_.terminal().keys_left(), 0u);
    EXPECT_EQ(output_destination(), 'F');
    // kOutputFileChosen marks a file that is chosen but not open; it is no handle to read or
    // close. The file itself is opened by begin_output.
    EXPECT_EQ(output_file_handle(), kOutputFileChosen);
    EXPECT_FALSE(output_file_open());
    const std::string chosen = report_.path(c.chosen);
    // The name is kept as typed, in lower case, although the file on disk is in upper case.
    EXPECT_EQ(std::string(output_state().file_name), chosen);
    std::string confirmation = "File " + chosen + " Selected.";
    confirmation.resize(80, ' ');
    EXPECT_EQ(prompt_line(), confirmation);
    EXPECT_EQ(ReportFixture::file_bytes(old_file), c.old_kept ? "old" : "");
    // Checked both ways: NEW.TXT must exist when it was chosen, and must not when the old file
    // was.
    EXPECT_EQ(c.chosen == std::string("new.txt"), exists(new_file));
    if (c.shown[0] != 0) {
      EXPECT_NE(report_.terminal().output().find(c.shown), std::string::npos) << c.shown;
    }
    EXPECT_TRUE(ReportFixture::no_file_open());
    // Released without printing: the empty file stays.
    release_output();
    EXPECT_EQ(output_destination(), 0);
    EXPECT_EQ(output_file_handle(), -1);
    EXPECT_EQ(output_state().file_name[0], 0);
    report_.clear_message();
  }
  // The failure to create in a missing directory was shown.
  report_.terminal().clear_output();
  // The failed creation leaves the file name question open. The first up arrow returns to the
  // destination question and the second leaves it with 45.
  report_.terminal().type("F\r" + report_.path("none/x.txt") + "\r" + kUp + kUp);
  EXPECT_EQ(select_output(), 45);
  EXPECT_TRUE(report_.output_shows(69, 1));
}

TEST_F(OutputDestinationTest, PrinterModesFrameTheReportWithTheirCodes) {
  report_.terminal().type("5\r2\r");
  ASSERT_EQ(select_output(), 0);
  ASSERT_EQ(begin_output(), 0);
  EXPECT_EQ(report_state().watch_enabled, 1);
  output_line("first");
  output_line("second");
  EXPECT_EQ(output_state().lines_on_page, 2);
  // Two lines are on the page, so the release first ends it, then sends the end string of mode 5
  // and closes the printer. The form feed therefore stands before "</M5>" in the file.
  release_output();
  EXPECT_EQ(printer_state().handle, -1);
  // No report format in use: the page ends with a form feed line.
  EXPECT_EQ(ReportFixture::file_bytes(report_.path("lpt2.txt")),
            "<M5>first\r\nsecond\r\n\f\r\n</M5>");
  EXPECT_EQ(output_destination(), 0);
  EXPECT_EQ(output_state().lines_on_page, 0);

  // A plain printer with nothing printed: no page is ended.
  report_.terminal().type("P\r1\r");
  ASSERT_EQ(select_output(), 0);
  ASSERT_EQ(begin_output(), 0);
  release_output();
  EXPECT_EQ(ReportFixture::file_bytes(report_.path("lpt1.txt")), "");
}

TEST_F(OutputDestinationTest, PrinterRecordsThatCannotBeRead) {
  struct Case {
    const char* name;
    bool remove_file;
    int16_t printer;
    int code;
  };
  // The case that deletes the configuration file has to come last, as the other one needs the file
  // to be there.
  const Case cases[] = {
      {"no record for the printer", false, 9, 5},
      {"no configuration file", true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A leftover is planted so that the empty string expected below shows that the failed read
    // cleared the old codes.
    output_state().printer_config[printer_record::kStartStrings] = 'x';
    if (c.remove_file) std::remove(report_.path(kConfigFileName).c_str());
    // Called directly, without the prompt, so printer 9 gets past the limit of 3 and reaches the
    // search for its record.
    EXPECT_EQ(send_printer_codes(c.printer, 0), c.code);
    EXPECT_TRUE(report_.message_shown(78, c.code));
    // No codes are sent rather than those of another printer.
    EXPECT_EQ(start_string(0), "");
    EXPECT_TRUE(ReportFixture::no_file_open());
    report_.clear_message();
  }
}

TEST_F(OutputDestinationTest, TheAuxPortIsSwitchedAroundTheReport) {
  std::strcpy(reinterpret_cast<char*>(station_config().record + station::kAuxPortOn), "<ON>");
  std::strcpy(reinterpret_cast<char*>(station_config().record + station::kAuxPortOff), "<OFF>");
  report_.terminal().type("A\r");
  ASSERT_EQ(select_output(), 0);
  report_.terminal().clear_output();
  ASSERT_EQ(begin_output(), 0);
  output_line("to the port");
  EXPECT_EQ(finish_report(), 0);
  EXPECT_EQ(release_output(), 0);
  // The port is switched on and off around the line, and again around the form feed that
  // finish_report sends to end the page. The exact comparison also shows that release_output adds
  // nothing.
  EXPECT_EQ(report_.terminal().output(), "<ON>to the port\r\n<OFF><ON>\f\r\n<OFF>");
}

TEST_F(OutputDestinationTest, ScreenOutputScrollsOutsideTheRecordedScreen) {
  std::strcpy(reinterpret_cast<char*>(station_config().record + station::kScreenStart), "<TOP>");
  report_.terminal().type("S\r");
  ASSERT_EQ(select_output(), 0);
  // The counter is compared with its value before the start: one lower while the report runs, and
  // the same again after its end.
  const int16_t recording = screen_state().recording;
  report_.terminal().clear_output();
  ASSERT_EQ(begin_output(), 0);
  EXPECT_EQ(station_config().loaded, 0);
  EXPECT_EQ(screen_state().recording, recording - 1);
  EXPECT_EQ(report_.terminal().text(0, 0, 5), "<TOP>");
  EXPECT_EQ(report_.terminal().cursor_row(), 23);
  // Were the start repeated in full, the counter would drop twice and the single end could not
  // bring it back.
  EXPECT_EQ(begin_output(), 0) << "a second start changes nothing";
  EXPECT_EQ(screen_state().recording, recording - 1);

  output_line("a line");
  // The key has to be waiting before finish_report asks for it; x serves as well as Return.
  report_.terminal().type("x");
  EXPECT_EQ(finish_report(), 0);
  EXPECT_NE(report_.terminal().output().find("a line\r\n\r\n\r\nPlease Enter RTN To Continue:"),
            std::string::npos);
  EXPECT_EQ(report_.terminal().keys_left(), 0u);
  EXPECT_EQ(station_config().loaded, 1);
  EXPECT_EQ(screen_state().recording, recording);
  report_.terminal().type("y");
  EXPECT_EQ(finish_report(), 0) << "a second end changes nothing";
  EXPECT_EQ(screen_state().recording, recording);

  // Earlier steps may have cleared the screen too, so the count is taken just before the release.
  const int clears = report_.terminal().clears();
  EXPECT_EQ(release_output(), 0);
  EXPECT_GT(report_.terminal().clears(), clears) << "the screen is cleared";
  EXPECT_EQ(output_destination(), 0);
}

TEST_F(OutputDestinationTest, ReleasingAnUnfinishedScreenReportRestoresTheScreen) {
  report_.terminal().type("S\r");
  ASSERT_EQ(select_output(), 0);
  const int16_t recording = screen_state().recording;
  ASSERT_EQ(begin_output(), 0);
  // Without finish_report, the release itself has to bring back the station's loaded flag and the
  // recording that begin_output took away.
  EXPECT_EQ(release_output(), 0);
  EXPECT_EQ(station_config().loaded, 1);
  // draw_header(-1) sets the recording counter to 1 afresh.
  EXPECT_GE(screen_state().recording, recording);
}

}  // namespace
