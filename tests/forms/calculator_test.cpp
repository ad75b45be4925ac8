// The pop-up calculator on the virtual terminal: its operations and the
// display they leave, the memory, the paper tape with its scrolling and its
// overwriting of old lines, the number S stores into the field, and leaving
// with Q or Esc.
#include "forms/calculator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/line_editor_internal.h"
#include "forms/messages.h"
#include "forms/windows.h"
#include "scripted_terminal.h"
#include "station_fixture.h"
#include "system/heap.h"
#include "system/screen.h"
#include "system/screen_internal.h"

namespace {

// The window is opened at row 4, column 12: window row r, column c is
// screen row 4 + r, column 12 + c.
constexpr int kDisplayRow = 7;     // window row 3
constexpr int kDisplayColumn = 19; // window column 7, 17 characters
constexpr int kErrorColumn = 14;   // window column 2
constexpr int kMemoryRow = 5;      // window row 1
constexpr int kLabelColumn = 13;   // window column 1
constexpr int kTapeRow = 5;        // first tape row, window row 1
constexpr int kTapeColumn = 40;    // window column 28, 26 characters

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string display(const ScreenGrid& shot) {
  return trimmed(shot.text(kDisplayRow, kDisplayColumn, 17));
}
std::string memory(const ScreenGrid& shot) {
  return trimmed(shot.text(kMemoryRow, kDisplayColumn, 17));
}
std::string tape_row(const ScreenGrid& shot, int i) {
  return shot.text(kTapeRow + i, kTapeColumn, 26);
}

class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh(); }
  void TearDown() override {
    install_terminal_device(&station_.terminal());
    heap_reset();
  }

  // A new script and screen: each run starts from an empty screen.
  ScriptedKeys& fresh() {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    heap_reset();
    screen_state().recording = 1;
    set_message_pending(false);
    line_editor_state() = LineEditorState{};
    return *keys_;
  }
  ScriptedKeys& keys() { return *keys_; }

  // Types keys into a fresh calculator, takes the screen, and leaves with Q.
  ScreenGrid run(const std::string& typed, int* bells = nullptr) {
    fresh();
    keys().press(typed);
    keys().snapshot();
    keys().press("Q");
    char result[16] = "kept";
    EXPECT_EQ(calculator(result, 10), 0);
    EXPECT_STREQ(result, "kept") << typed;
    EXPECT_EQ(keys().left(), 0u) << typed;
    if (bells != nullptr) *bells = keys().bells();
    return keys().shot(0);
  }

  StationFixture station_;
  std::unique_ptr<ScriptedKeys> keys_;
};

TEST_F(CalculatorTest, OpensWithItsKeypadMemoryAndDisplay) {
  keys().snapshot();
  keys().press("q");
  char result[8] = "";
  ASSERT_EQ(calculator(result, 6), 0);
  const ScreenGrid& s = keys().shot(0);
  EXPECT_EQ(s.text(4, 30, 16), "Calculator-02.09");
  EXPECT_EQ(s.text(kMemoryRow, kLabelColumn, 6), "Memory");
  EXPECT_EQ(s.text(kMemoryRow, kDisplayColumn, 17), "           0.0000");
  EXPECT_EQ(s.text(kDisplayRow, kDisplayColumn, 17), "           0.0000");
  EXPECT_EQ(s.text(9, 14, 22), "MC    7    8    9    *");
  EXPECT_EQ(s.text(15, 14, 22), "M+    0    .    =    +");
  EXPECT_EQ(s.text(17, 15, 21), "S   Q   C   N   T   %");
  EXPECT_EQ(s.text(18, 17, 7), "F1=Help");
  EXPECT_EQ(s.text(6, 13, 25), std::string(25, '-'));
  EXPECT_EQ(s.text(8, 13, 27), std::string(25, '-') + "| ");
  EXPECT_EQ(s.attribute(9, 14), 32);
  // The cursor waits on the units digit of 0.
  EXPECT_EQ(s.cursor_row(), kDisplayRow);
  EXPECT_EQ(s.cursor_column(), 12 + 18);
  // Leaving puts the screen back.
  EXPECT_EQ(screen_state().window_level, 0);
  EXPECT_EQ(trimmed(keys().row(4)), "");
  EXPECT_EQ(trimmed(keys().row(kDisplayRow)), "");
}

TEST_F(CalculatorTest, OperationsLeaveTheirResultInTheDisplay) {
  struct Case {
    const char* keys;
    const char* display;
    int bells;
  };
  const Case cases[] = {
      {"2+3=", "5.0000", 0},
      {"2+3==", "8.0000", 0},  // the last operand 3 is added again
      {"200+10%", "20.0000", 0},
      {"200+10%=", "220.0000", 0},
      {"5+*2=", "10.0000", 0},  // the second operator replaces the first
      {"10-4=", "6.0000", 0},
      {"6*7\r", "42.0000", 0},  // Enter counts as =
      {"1/4=", "0.2500", 0},
      {"2/3=", "0.6667", 0},
      {"2+3=+4=", "9.0000", 0},  // an operator after = goes on from the result
      {"7=", "7.0000", 0},
      {"1.23456", "1.2345", 1},  // a fifth decimal only rings
      {"1..5", "1.5000", 1},     // a second point rings
      {"123\x7f", "12.0000", 0},  // Backspace drops the units digit
      {"1.25\x7f", "1.2000", 0},  // and the last decimal typed
      {"1.25\x7f\x7f\x7f", "0.0000", 0},
      {"9999999999", "999,999,999.0000", 0},  // the tenth digit is ignored
      {"1234567.5", "1,234,567.5000", 0},
      {"1234", "1,234.0000", 0},
      {"123", "123.0000", 0},
      {"3-5=", "-2.0000", 0},
      {"0-1234567=", "-1,234,567.0000", 0},
      {"7n", "-7.0000", 0},
      {"5N.5", "-5.5000", 0},    // decimals typed keep the sign
      {"12N\x7f", "-1.0000", 0},  // and so does Backspace
      {"12N3", "-123.0000", 0},
      {"12C", "0.0000", 0},
      {"5x", "5.0000", 1},       // a key without meaning rings and changes nothing
      {"5x+1=", "6.0000", 1},
      {"5+3\x1b[C", "3.0000", 0},  // Right shows the entry again
  };
  for (const Case& c : cases) {
    int bells = 0;
    const ScreenGrid s = run(c.keys, &bells);
    EXPECT_EQ(display(s), c.display) << c.keys;
    EXPECT_EQ(bells, c.bells) << c.keys;
  }
}

TEST_F(CalculatorTest, CursorFollowsTheDigitsAndDecimals) {
  // "12.0000": the cursor waits just before the first digit; in the
  // decimals on the next decimal place.
  EXPECT_EQ(run("12").cursor_column(), 12 + 6 + 10);
  EXPECT_EQ(run("1.").cursor_column(), 12 + 19 + 1);
  EXPECT_EQ(run("1.2").cursor_column(), 12 + 19 + 2);
}

TEST_F(CalculatorTest, OverflowAndDivisionByZeroShowErrorAndClear) {
  for (const char* typed : {"999999999*10=", "8/0=", "8/0+"
                                                     "3="}) {
    int bells = 0;
    fresh();
    keys().press(typed);
    keys().snapshot();
    // The next key blanks the Error; the registers were cleared, so 2 = is 2.
    keys().press("+2");
    keys().snapshot();
    keys().press("=");
    keys().snapshot();
    keys().press("Q");
    char result[16] = "";
    ASSERT_EQ(calculator(result, 10), 0);
    bells = keys().bells();
    EXPECT_EQ(keys().shot(0).text(kDisplayRow, kErrorColumn, 5), "Error") << typed;
    EXPECT_GE(bells, 1) << typed;
    EXPECT_EQ(keys().shot(1).text(kDisplayRow, kErrorColumn, 5), "     ") << typed;
    EXPECT_EQ(display(keys().shot(2)), "2.0000") << typed;
  }
}

TEST_F(CalculatorTest, MemoryKeys) {
  struct Case {
    const char* keys;
    const char* display;
    const char* memory;
  };
  const Case cases[] = {
      {"7M+", "7.0000", "7.0000"},
      {"7m+", "7.0000", "7.0000"},
      {"7M+C3M-", "3.0000", "4.0000"},
      {"7M+3", "73.0000", "7.0000"},  // M+ does not end the number being typed
      {"7M+CMR", "7.0000", "7.0000"},
      {"7M+CMC", "7.0000", "0.0000"},  // shown, then cleared
      {"7M+CMC+1=", "8.0000", "0.0000"},
      {"2+3M+", "3.0000", "3.0000"},  // after a digit: the entry
      {"2+M+", "2.0000", "2.0000"},   // after an operator: the running result
      {"7Mx", "7.0000", "0.0000"},    // M and a key without meaning rings
  };
  for (const Case& c : cases) {
    const ScreenGrid s = run(c.keys);
    EXPECT_EQ(display(s), c.display) << c.keys;
    EXPECT_EQ(memory(s), c.memory) << c.keys;
  }

  // A memory beyond the display shows Error at its label and is cleared;
  // the next key puts the label back.
  fresh();
  keys().press("999999999M+M+");
  keys().snapshot();
  keys().press("1");
  keys().snapshot();
  keys().press("Q");
  char result[16] = "";
  ASSERT_EQ(calculator(result, 10), 0);
  EXPECT_EQ(keys().shot(0).text(kMemoryRow, kLabelColumn, 6), " Error");
  EXPECT_EQ(keys().shot(1).text(kMemoryRow, kLabelColumn, 6), "Memory");
  EXPECT_EQ(memory(keys().shot(1)), "0.0000");
}

TEST_F(CalculatorTest, TapeRecordsTheCalculation) {
  ScreenGrid s = run("2+3=");
  EXPECT_EQ(tape_row(s, 0), "           2.0000  + |   1");
  EXPECT_EQ(tape_row(s, 1), "           3.0000  = |   2");
  EXPECT_EQ(tape_row(s, 2), "           5.0000    |   3");
  EXPECT_EQ(tape_row(s, 3), "                     |   4");
  EXPECT_EQ(tape_row(s, 4), "                     |    ");

  s = run("5+*2=");
  EXPECT_EQ(tape_row(s, 0), "           5.0000  + |   1");
  EXPECT_EQ(tape_row(s, 1), "                   * |   2");
  EXPECT_EQ(tape_row(s, 2), "           2.0000  = |   3");
  EXPECT_EQ(tape_row(s, 3), "          10.0000    |   4");

  s = run("7M+CMR9M-MC");
  EXPECT_EQ(tape_row(s, 0), "           7.0000  M+|   1");
  EXPECT_EQ(tape_row(s, 1), "           0.0000  C |   2");
  EXPECT_EQ(tape_row(s, 2), "           7.0000  MR|   3");
  EXPECT_EQ(tape_row(s, 3), "           9.0000  M-|   4");
  EXPECT_EQ(tape_row(s, 4), "          -2.0000  MC|   5");

  s = run("200+10%");
  EXPECT_EQ(tape_row(s, 1), "          10.0000  % |   2");

  // T empties the tape; the next line is line 1 again.
  s = run("2+3=T4+");
  EXPECT_EQ(tape_row(s, 0), "           4.0000  + |   1");
  EXPECT_EQ(tape_row(s, 1), "                     |    ");

  s = run("999999999*10=");
  EXPECT_EQ(tape_row(s, 2), "Overflow Error       |   3");
}

TEST_F(CalculatorTest, TapeKeepsTheLast130LinesAndScrolls) {
  fresh();
  std::string typed;
  for (int i = 1; i <= 131; ++i) typed += std::to_string(i % 10) + "+";
  keys().press(typed);
  keys().snapshot();
  // Up to the oldest line kept: line 1 was overwritten by line 131.
  for (int i = 0; i < 118; ++i) keys().press(xterm_keys::kUp);
  keys().snapshot();
  for (int i = 0; i < 117; ++i) keys().press(xterm_keys::kDown);
  keys().snapshot();
  keys().press(xterm_keys::kDown);
  keys().press("Q");
  char result[16] = "";
  ASSERT_EQ(calculator(result, 10), 0);

  // The last thirteen lines, 119 to 131.
  EXPECT_EQ(tape_row(keys().shot(0), 0), "           9.0000  + | 119");
  EXPECT_EQ(tape_row(keys().shot(0), 12), "           1.0000  + | 131");
  // 117 steps up reach line 2; the 118th rings.
  EXPECT_EQ(tape_row(keys().shot(1), 0), "           2.0000  + |   2");
  EXPECT_EQ(tape_row(keys().shot(1), 12), "           4.0000  + |  14");
  EXPECT_EQ(tape_row(keys().shot(2), 12), "           1.0000  + | 131");
  EXPECT_EQ(keys().bells(), 2);
}

TEST_F(CalculatorTest, StoreGivesTheEntryToTheFieldQuitAndEscLeaveIt) {
  struct Case {
    const char* keys;
    bool pause_after;
    int16_t length;
    const char* result;
  };
  const Case cases[] = {
      {"1234.5S", false, 6, "1234.5"},  // the first six characters of 1234.5000
      {"2/3=S", false, 10, "0.6667"},
      {"5ns", false, 10, "-5.0000"},
      {"12.345S", false, 3, "12."},
      {"7Q", false, 6, "kept"},
      {"7\x1b", true, 6, "kept"},
  };
  for (const Case& c : cases) {
    fresh();
    keys().press(c.keys);
    if (c.pause_after) keys().pause();
    char result[16] = "kept";
    EXPECT_EQ(calculator(result, c.length), 0) << c.keys;
    EXPECT_STREQ(result, c.result) << c.keys;
    EXPECT_EQ(keys().left(), 0u) << c.keys;
    EXPECT_EQ(screen_state().window_level, 0) << c.keys;
  }
}

TEST_F(CalculatorTest, CtrlCInAFieldStoresIntoIt) {
  // From the start of a field the stored number becomes its text; Q leaves
  // the text as it was.
  char text[16] = "abc";
  keys().press(std::string(xterm_keys::kCtrlC) + "12.5S" + xterm_keys::kEnter);
  EXPECT_EQ(edit_line(3, 10, 0, 8, text), 0);
  EXPECT_STREQ(text, "12.5000");
  EXPECT_EQ(keys().text(3, 10, 8), "12.5000.");  // the fill character after it

  std::strcpy(text, "abc");
  keys().press(std::string(xterm_keys::kCtrlC) + "12Q" + xterm_keys::kEnter);
  EXPECT_EQ(edit_line(3, 10, 0, 8, text), 0);
  EXPECT_STREQ(text, "abc");

  // Ctrl-C inside the calculator rings instead of opening a second one.
  keys().press(std::string(xterm_keys::kCtrlC) + xterm_keys::kCtrlC);
  keys().snapshot();
  keys().press(std::string("Q") + xterm_keys::kEnter);
  const int bells = keys().bells();
  EXPECT_EQ(edit_line(3, 10, 0, 8, text), 0);
  EXPECT_EQ(keys().bells(), bells + 1);
  EXPECT_EQ(keys().left(), 0u);
  EXPECT_EQ(screen_state().window_level, 0);
}

TEST_F(CalculatorTest, NoWindowLeftReturnsMinusOneAndDrawsNothing) {
  for (int i = 0; i < kMaxWindowLevel; ++i) ASSERT_EQ(open_window(0, 0, 3, 3, 0), 0);
  keys().clear_output();
  keys().press("1S");
  char result[8] = "kept";
  EXPECT_EQ(calculator(result, 6), -1);
  EXPECT_STREQ(result, "kept");
  EXPECT_EQ(keys().left(), 2u);
  EXPECT_EQ(keys().output().find("Calculator"), std::string::npos);
}

TEST_F(CalculatorTest, WithoutRoomForATapeItStillCalculates) {
  // The heap holds the window's save buffer and nothing more (a block is
  // only taken from a free block that keeps room for a header behind it).
  constexpr uint16_t kWindowSave = 15 * 55 * 2;
  void* room = heap_alloc(kWindowSave + 12);
  ASSERT_NE(room, nullptr);
  for (uint16_t size : {1024, 64, 2}) {
    while (heap_alloc(size) != nullptr) {
    }
  }
  heap_free(room);
  keys().press("2+3=");
  keys().snapshot();
  keys().press(std::string(xterm_keys::kUp) + "Q");
  char result[8] = "";
  ASSERT_EQ(calculator(result, 6), 0);
  EXPECT_EQ(display(keys().shot(0)), "5.0000");
  EXPECT_EQ(tape_row(keys().shot(0), 0), "                     |    ");
  EXPECT_EQ(keys().bells(), 1);  // no tape to scroll
}

}  // namespace
