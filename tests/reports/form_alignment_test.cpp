// Form alignment: patterns of 'X' printed until the operator answers Y,
// on printer 1 (QXPRINTER1, a file of the test directory) and on the
// auxiliary port (the station's terminal). The form is an across section of
// two occurrences and two lines, written by the kit.
#include "reports/form_alignment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "help_file_writer.h"
#include "report_fixture.h"
#include "report_formats_writer.h"
#include "system/printers.h"
#include "system/printers_internal.h"
#include "virtual_terminal.h"

namespace {

constexpr int kWidth = 30;

ReportField pattern_field(uint8_t row, uint8_t column, uint8_t width) {
  return layout_field(1, row, column, row, 'T', width);
}

ReportLayout form() {
  ReportLayout r = layout_header(22, 1, "Form", 10, kWidth, 0);
  r.records.push_back(report_section_record(1, 'R', 2));
  r.records.push_back(report_across_record(1, {0, 15}));
  r.records.push_back(report_field_record(pattern_field(1, 1, 5)));
  r.records.push_back(report_text_record(1, 1, 8, "Box"));
  r.records.push_back(report_field_record(pattern_field(2, 3, 4)));
  return r;
}

std::string line(const std::string& text) {
  std::string l = text;
  l.resize(kWidth, ' ');
  return l + "\r\n";
}

// One pattern: both lines with both occurrences.
const std::string kPattern = line("XXXXX  Box     XXXXX  Box") + line("  XXXX           XXXX");

// The operator types each answer after looking at the pattern: keys come
// only to reads that wait, never to the print's look at the keyboard.
using OperatorTerminal = WaitingKeysTerminal;

// Takes the printer away at the first Enter typed, so that it cannot be
// opened again after the pattern.
class PrinterTakingTerminal : public OperatorTerminal {
 public:
  int read_byte(int timeout_ms) override {
    const int byte = OperatorTerminal::read_byte(timeout_ms);
    if (byte == '\r') unsetenv("QXPRINTER1");
    return byte;
  }
};

class FormAlignmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(write_report_formats(fixture_.directory(), "QXPR", "01", {form()}, &error), 0) << error;
    ASSERT_EQ(write_help_file(fixture_.directory(), "UTILHELP.DAT",
                              {HelpText{0, 0, 'A', 0, {"Answer N for another pattern."}}}),
              0);
    set_chosen_report(1);
    ASSERT_EQ(load_report_formats(), 0);
    setenv("QXPRINTER1", fixture_.path("lpt1.txt").c_str(), 1);
    install_terminal_device(&terminal_);
  }
  void TearDown() override {
    unsetenv("QXPRINTER1");
    install_terminal_device(&fixture_.terminal());
  }

  void to_printer() {
    ASSERT_EQ(sys_open_printer(1), 0);
    set_output_destination(kDestinationPrinter);
  }
  std::string printed() { return ReportFixture::file_bytes(fixture_.path("lpt1.txt")); }

  ReportFixture fixture_;
  OperatorTerminal terminal_;
};

TEST_F(FormAlignmentTest, ScreenAndFileAreNeverAligned) {
  for (char destination : {kDestinationScreen, kDestinationFile}) {
    SCOPED_TRACE(destination);
    set_output_destination(destination);
    terminal_.clear_output();
    EXPECT_EQ(alignment_check(1, 2, 2), 0);
    EXPECT_EQ(terminal_.output(), "");
  }
}

TEST_F(FormAlignmentTest, PatternsOnThePrinterUntilYes) {
  struct Case {
    const char* name;
    const char* keys;
    int16_t result;
    int patterns;
    bool invalid;  // message 62 on the way
    bool help;
  };
  const Case cases[] = {
      {"right at once", "Y\r", 0, 0, false, false},
      {"two patterns", "N\rn\ry\r", 0, 2, false, false},
      {"Enter keeps the answer N", "\r\rY\r", 0, 2, false, false},
      // As many patterns as a message number or the back-out code: the
      // count is no code.
      {"nine patterns", "N\rN\rN\rN\rN\rN\rN\rN\rN\rY\r", 0, 9, false, false},
      {"another answer is asked again", "Z\rY\r", 0, 0, true, false},
      {"help", "\x1bOP\rY\r", 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(fixture_.path("lpt1.txt").c_str());
    fixture_.clear_message();
    terminal_.clear_output();
    to_printer();
    terminal_.type(c.keys);

    int16_t patterns = -1;
    EXPECT_EQ(alignment_check(1, 2, 2, &patterns), c.result);
    EXPECT_EQ(patterns, c.patterns);
    EXPECT_EQ(terminal_.keys_left(), 0u);
    EXPECT_NE(terminal_.output().find("Alignment Correct   (Y/N)"), std::string::npos);
    EXPECT_EQ(terminal_.output().find(":81/62 ") != std::string::npos, c.invalid);
    EXPECT_EQ(terminal_.output().find("Answer N for another pattern.") != std::string::npos,
              c.help);
    EXPECT_EQ(terminal_.text(22, 55, 25), std::string(25, ' '));
    // The printer stays open for the form run.
    EXPECT_EQ(printer_state().handle, kPrinterHandle);
    std::string expected;
    for (int n = 0; n < c.patterns; ++n) expected += kPattern;
    sys_close_printer();
    EXPECT_EQ(printed(), expected);
  }
}

TEST_F(FormAlignmentTest, BackingOutClosesThePrinter) {
  to_printer();
  terminal_.type("N\r\x1b[A");
  EXPECT_EQ(alignment_check(1, 2, 2), 45);
  EXPECT_EQ(printer_state().handle, -1);
  EXPECT_EQ(printed(), kPattern);
}

TEST_F(FormAlignmentTest, PrinterThatDoesNotOpenAgain) {
  PrinterTakingTerminal terminal;
  install_terminal_device(&terminal);
  to_printer();
  terminal.type("N\r");
  EXPECT_EQ(alignment_check(1, 2, 2), 9);
  EXPECT_NE(terminal.row(23).find(":81/9 "), std::string::npos) << terminal.row(23);
  EXPECT_TRUE(message_pending());
  EXPECT_EQ(printed(), kPattern);
  install_terminal_device(&terminal_);
}

TEST_F(FormAlignmentTest, AuxiliaryPortKeepsThePrinterAlone) {
  set_output_destination(kDestinationAux);
  terminal_.type("N\rY\r");
  int16_t patterns = 0;
  EXPECT_EQ(alignment_check(1, 2, 2, &patterns), 0);
  EXPECT_EQ(patterns, 1);
  EXPECT_NE(terminal_.output().find("XXXXX  Box     XXXXX  Box"), std::string::npos);
  EXPECT_EQ(printer_state().handle, -1);
}

}  // namespace
