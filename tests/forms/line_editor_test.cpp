// The line editor and its key decoding, driven through the virtual terminal
// with the key sequences of an xterm.
#include "forms/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/key_table.h"
#include "forms/key_table_internal.h"
#include "forms/messages.h"
#include "forms/messages_internal.h"
#include "station_fixture.h"
#include "system/screen.h"
#include "system/screen_internal.h"

namespace {

using namespace xterm_keys;

// A test passes the row negated to pick another cutting rule, so it must not be 0. The column is
// also passed with 80 added to ask for look-up.
constexpr int16_t kRow = 5;
constexpr int16_t kColumn = 10;

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The decoder keeps undecoded bytes across calls of edit_line, so a byte left by one test
    // would be the first key of the next.
    key_decoder_state() = KeyDecoderState{};
    message_state() = MessageState{};
  }
  void TearDown() override {
    // Together with the next check this makes a script exactly as long as the input the editor
    // reads: an ending key that no longer ends the edit fails as much as one that ends it too
    // early.
    EXPECT_EQ(vt().keys_left(), 0u) << "keys were scripted that the editor never read";
    EXPECT_EQ(vt().waits_past_end(), 0);
  }

  VirtualTerminal& vt() { return station_.terminal(); }
  std::string field(int length) { return vt().text(kRow, kColumn, length); }

  StationFixture station_;
};

// Parts are joined up to their terminating zero, so a zero byte cannot be scripted this way.
std::string keys(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

// Editing "12345" in a field of 8 characters at (5, 10).
TEST_F(LineEditorTest, EditsTheFieldText) {
  struct Case {
    const char* name;
    std::string keys;
    int16_t result;
    const char* text;    // text afterwards
    const char* screen;  // the field's 8 columns afterwards
  };
  // The results tell how the edit ended: 0 for a changed text or Enter, -45 for Down on an
  // unchanged text, 45 for Up and Tab. Text and screen may differ afterwards. In "Tab only at the
  // first position" the 9 replaces the 1 and moves the cursor on, so the first Tab does nothing;
  // Left goes back, the second Tab ends with 45, and the caller keeps "12345" while the screen
  // still shows "92345...". F7 at position 2 stores 8 - 2 = 6 blanks, which the screen shows as
  // fill dots.
  const Case cases[] = {
      {"overwrite, Enter cuts at the cursor", keys({"9", kEnter}), 0, "9", "92345..."},
      {"insert mode keeps the rest", keys({kF9, "9", kEnter}), 0, "912345", "912345.."},
      {"Enter at the first position keeps the text", keys({kEnter}), 0, "12345", "12345..."},
      {"Down does not cut", keys({"9", kDown}), 0, "92345", "92345..."},
      {"Down on the unchanged text", keys({kDown}), -45, "12345", "12345..."},
      {"Tab at the first position", keys({kTab}), 45, "12345", "12345..."},
      {"Tab only at the first position", keys({"9", kTab, kLeft, kTab}), 45, "12345", "92345..."},
      {"Up keeps what was typed", keys({"9", kUp}), 45, "92345", "92345..."},
      {"Up drops a jump", keys({";3", kUp}), 45, "12345", ";3345..."},
      {"Down cuts a jump at the cursor", keys({";3", kDown}), 0, ";3", ";3345..."},
      {"F8 brings the text back", keys({"99", kF8, kDown}), -45, "12345", "12345..."},
      {"Backspace in the middle", keys({kRight, kRight, kRight, kBackspace, kDown}), 0, "1245",
       "1245...."},
      {"Backspace at the end", keys({kRight, kRight, kRight, kRight, kRight, kBackspace, kDown}), 0,
       "1234", "1234...."},
      {"Backspace at the first position", keys({kBackspace, kDown}), -45, "12345", "12345..."},
      {"Delete in the middle", keys({kRight, kDelete, kDown}), 0, "1345", "1345...."},
      {"Delete past the end", keys({kRight, kRight, kRight, kRight, kRight, kDelete, kDown}), -45,
       "12345", "12345..."},
      {"Right stops at the end of the text",
       keys({kRight, kRight, kRight, kRight, kRight, kRight, "6", kDown}), 0, "123456", "123456.."},
      {"Left stops at the first position", keys({kLeft, "9", kDown}), 0, "92345", "92345..."},
      {"F7 blanks from the cursor to the end of the field", keys({kRight, kRight, kF7, kDown}), 0,
       "12      ", "12......"},
      {"keys without a meaning here", keys({kF2, kF3, kF4, kF5, kF6, "\x01\xe9", kDown}), -45,
       "12345", "12345..."},
      {"the last printable character", keys({"~", kDown}), 0, "~2345", "~2345..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so each case needs its own reset.
    key_decoder_state() = KeyDecoderState{};
    vt().clear_screen();
    // The editor writes into this buffer, so it is filled again for each case. The longest result
    // is 8 characters and the terminating zero.
    char text[16] = "12345";
    vt().type(c.keys);
    EXPECT_EQ(edit_line(kRow, kColumn, 1, 8, text), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(field(8), c.screen);
    // Checked here as well as in TearDown, so that an unread key is reported under the case that
    // left it and not typed into the next one.
    EXPECT_EQ(vt().keys_left(), 0u);
  }
}

TEST_F(LineEditorTest, ShowsTheFieldAndTheModeIndicator) {
  char text[16] = "AB";
  vt().type(keys({kF9, kDown}));
  EXPECT_EQ(edit_line(kRow, kColumn, 2, 6, text), -45);
  EXPECT_EQ(field(6), "AB....");
  // The text in the caller's flags with bit 3, the empty rest in attribute 8.
  EXPECT_EQ(vt().attribute(kRow, kColumn), 2 | 8);
  // "AB" fills columns 10 and 11, so column 12 is the first of the empty rest.
  EXPECT_EQ(vt().attribute(kRow, kColumn + 2), 8);
  EXPECT_EQ(vt().text(21, 72, 3), "Ins");
  EXPECT_EQ(vt().attribute(21, 72), 4);

  // Every call starts in overwrite mode.
  vt().type(keys({kDown}));
  // "Ins" is still on the screen from the first call; that "Chg" replaces it shows the indicator
  // is drawn anew at the start of a call.
  EXPECT_EQ(edit_line(kRow, kColumn, 2, 6, text), -45);
  EXPECT_EQ(vt().text(21, 72, 3), "Chg");
}

TEST_F(LineEditorTest, EmptyFieldAndCapitals) {
  struct Case {
    int16_t flags;
    const char* typed;
    const char* text;
  };
  const Case cases[] = {
      {65, "ab1Cd", "AB1CD"},  // bit 6: capitals
      {1, "ab1Cd", "ab1Cd"},
  };
  for (const Case& c : cases) {
    char text[16] = "old";
    vt().clear_screen();
    vt().type(c.typed);
    vt().type(kEnter);
    // The negative length gives a field of 6 columns that starts empty: "old" is neither shown nor
    // kept.
    EXPECT_EQ(edit_line(kRow, kColumn, c.flags, -6, text), 0);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(field(6), std::string(c.text) + ".");
    // The capitals bit must not reach the attribute: 65 & 0x3F is 1, and with bit 3 it is 9, the
    // same as for flags of 1.
    EXPECT_EQ(vt().attribute(kRow, kColumn), (c.flags & 0x3F) | 8);
  }
}

TEST_F(LineEditorTest, NegativeRowCutsAtTheCursorInInsertMode) {
  char text[16] = "12345";
  vt().type(keys({kF9, "9", kEnter}));
  // With a positive row the same keys give "912345", because Enter in insert mode keeps the rest.
  // The negative row drops what follows the cursor, from the text but not from the screen.
  EXPECT_EQ(edit_line(-kRow, kColumn, 1, 8, text), 0);
  EXPECT_STREQ(text, "9");
  EXPECT_EQ(field(8), "912345..");
}

TEST_F(LineEditorTest, FullFieldRingsTheBell) {
  struct Case {
    std::string keys;
    const char* text;
    int bells;
  };
  const Case cases[] = {
      // Overwrite at the end of a full field: no room.
      {keys({kRight, kRight, kRight, kRight, kRight, "x", kDown}), "12345", 1},
      // Insert mode in a full field, even at the first position.
      {keys({kF9, "x", kDown}), "12345", 1},
      // Overwrite inside a full field replaces.
      {keys({"x", kDown}), "x2345", 0},
  };
  for (const Case& c : cases) {
    char text[8] = "12345";
    // The terminal's count runs on through the cases, so only the difference belongs to this one.
    const int before = vt().bells();
    vt().type(c.keys);
    edit_line(kRow, kColumn, 1, 5, text);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(vt().bells() - before, c.bells);
  }
  // On a full field the cursor waits on the field's last column.
  char text[8] = "12345";
  vt().type(keys({kRight, kRight, kRight, kRight, kRight, kDown}));
  edit_line(kRow, kColumn, 1, 5, text);
  EXPECT_EQ(vt().cursor_row(), kRow);
  // After five steps to the right the position is 5, behind the last character. Column 15 would
  // lie outside the field, so the cursor is shown on column 14.
  EXPECT_EQ(vt().cursor_column(), kColumn + 4);
}

TEST_F(LineEditorTest, LookUpLabelAndF6) {
  char text[16] = "AB";
  vt().type(keys({"C", kF6}));
  // The 80 added to the column turns look-up on, and the field itself still stands at column 10.
  EXPECT_EQ(edit_line(kRow, kColumn + 80, 1, 6, text), -6);
  // The label has to be searched in the output, because edit_line overwrites it with ten dashes,
  // its own length, before it returns.
  EXPECT_NE(vt().output().find("F6=Look-Up"), std::string::npos);
  EXPECT_STREQ(text, "CB");  // the work text goes back with F6
  EXPECT_EQ(vt().text(21, 17, 10), "----------");
  EXPECT_EQ(vt().attribute(21, 17), 4);

  // Ending with Enter redraws the field in the caller's flags.
  vt().type(keys({kRight, kRight, "D", kEnter}));
  EXPECT_EQ(edit_line(kRow, kColumn + 80, 1, 6, text), 0);
  EXPECT_STREQ(text, "CBD");
  // The rest is blank here, not dots: with look-up the field is redrawn as plain text when the
  // edit ends.
  EXPECT_EQ(field(6), "CBD   ");
  EXPECT_EQ(vt().attribute(kRow, kColumn), 1);
  EXPECT_EQ(vt().text(21, 17, 10), "----------");

  // Tab shows the text the caller keeps.
  vt().type(keys({"Z", kLeft, kTab}));
  // Z replaces the C on the screen only. Without look-up such a Tab leaves the typed character
  // standing; here the redraw from the caller's text removes it.
  EXPECT_EQ(edit_line(kRow, kColumn + 80, 1, 6, text), 45);
  EXPECT_STREQ(text, "CBD");
  EXPECT_EQ(field(6), "CBD   ");

  // Without look-up F6 means nothing.
  vt().type(keys({kF6, kDown}));
  EXPECT_EQ(edit_line(kRow, kColumn, 1, 6, text), -45);
}

TEST_F(LineEditorTest, EndingKeysClearAPendingMessage) {
  struct Case {
    const char* keys;
    int16_t result;
    bool cleared;
  };
  // F1 hands control back to the caller in the middle of an input, with -1, and leaves the message
  // and its flag alone.
  const Case cases[] = {
      {kEnter, 0, true}, {kDown, -45, true}, {kUp, 45, true}, {kTab, 45, true}, {kF1, -1, false},
  };
  for (const Case& c : cases) {
    char text[8] = "A";
    print_at(23, 0, 1, "%s", "A MESSAGE");
    set_message_pending(true);
    vt().type(c.keys);
    EXPECT_EQ(edit_line(kRow, kColumn, 1, 4, text), c.result);
    EXPECT_EQ(message_pending(), !c.cleared) << c.keys;
    // "A MESSAGE" has 9 characters, so 9 blanks prove that it was wiped completely.
    EXPECT_EQ(vt().text(23, 0, 9), c.cleared ? "         " : "A MESSAGE") << c.keys;
  }
}

TEST_F(LineEditorTest, InsideAWindow) {
  // A window at screen row 4, column 12, with last row 10 and last column 42.
  static uint16_t save[11 * 43];
  ScreenState& s = screen_state();
  // The window is entered by hand instead of being opened. The save buffer has one 16-bit cell per
  // position, and since rows 0 to 10 and columns 0 to 42 count, that makes 11 * 43.
  s.window_level = 1;
  WindowEntry& w = s.windows[1];
  w.top = 4;
  w.left = 12;
  w.last_row = 10;
  w.last_column = 42;
  w.save_size = sizeof save;
  w.save = save;

  // Positions count from the window's corner while one is open: row 10, column 0 lands on screen
  // row 14, column 12, where the last check looks for it.
  print_at(10, 0, 1, "%s", "WINDOW ROW");
  set_message_pending(true);
  vt().type(keys({kF9, "7", kEnter}));
  char text[8] = "";
  // Row 2, column 3 in the window is screen row 6, column 15.
  EXPECT_EQ(edit_line(2, 3, 1, 5, text), 0);
  EXPECT_STREQ(text, "7");
  EXPECT_EQ(vt().text(4 + 2, 12 + 3, 5), "7....");
  // The indicator at the window's last row and its last column - 7.
  EXPECT_EQ(vt().text(4 + 10, 12 + 42 - 7, 3), "Ins");
  // The flag is cleared, but the message line is not the window's to clear.
  EXPECT_FALSE(message_pending());
  EXPECT_EQ(vt().text(4 + 10, 12, 10), "WINDOW ROW");
}

TEST_F(LineEditorTest, KeyReadsDecodeTheStationSequences) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<int16_t> codes;  // one edit_line(length 0) per code
  };
  // With length 0 edit_line reads one key and returns its code: decoded keys are negative, other
  // bytes keep their value. Even Ctrl-Z comes back as 26. When the bytes after an Esc fit no
  // sequence, they are handed out one by one, so "\x1b[1" takes three calls.
  const Case cases[] = {
      {"cursor keys", keys({kUp, kDown, kLeft, kRight}), {-11, -12, -13, -14}},
      {"function keys", keys({kF1, kF4, kF5, kF9}), {-1, -4, -5, -9}},
      {"delete and backspace", keys({kDelete, kBackspace}), {-16, -15}},
      {"plain characters", "a\r\t\x03\x1a", {'a', 13, 9, 3, 26}},
      {"a lone Esc", kEsc, {-17}},
      {"a sequence that stops short", "\x1b[1", {27, '[', '1'}},
      {"bytes that fit no sequence", "\x1bx", {27, 'x'}},
      {"no key is made up after a replay", "\x1b[Zy", {27, '[', 'Z', 'y'}},
      // The second Esc comes back from the replay buffer and is not decoded
      // again, so "[A" after it are typed characters, not Up.
      {"replayed keys are not decoded", keys({kEsc, kUp}), {27, 27, '[', 'A'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    key_decoder_state() = KeyDecoderState{};
    vt().type(c.typed);
    // No text is edited at length 0, so none is passed.
    for (const int16_t code : c.codes) EXPECT_EQ(edit_line(kRow, kColumn, 1, 0, {}), code);
    EXPECT_EQ(vt().keys_left(), 0u);
    // The index is back at 0 once the replayed bytes are used up.
    EXPECT_EQ(key_decoder_state().replay_index, 0);
  }
}

TEST_F(LineEditorTest, UndecodedBytesAreTypedIntoTheField) {
  char text[8] = "";
  vt().type(keys({kEsc, kEsc, "[A", kEnter}));
  // The first Esc fits no sequence with the second, so both arrive as code 27, which a field
  // ignores. The bracket and the A are then ordinary characters.
  EXPECT_EQ(edit_line(kRow, kColumn, 1, -5, text), 0);
  EXPECT_STREQ(text, "[A");
  EXPECT_EQ(field(5), "[A...");
}

TEST_F(LineEditorTest, ReplayCarriesOverToTheNextCall) {
  char text[8] = "";
  vt().type("\x1bx");
  vt().type(kEnter);
  EXPECT_EQ(edit_line(kRow, kColumn, 1, 0, {}), 27);
  // The x was read from the terminal during the first call and waits in the replay buffer. It has
  // to come before the Enter that is still in the terminal, or the text would be empty.
  EXPECT_EQ(edit_line(kRow, kColumn, 1, -5, text), 0);
  EXPECT_STREQ(text, "x");
}

}  // namespace
