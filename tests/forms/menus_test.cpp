// The one-line menu, the confirmation and the navigation prompt through the
// virtual terminal. Quit, program jumps and the navigation prompt's menu
// answers leave through goto_program, so those cases run inside
// run_program, in a program of a test table; the names they hand to the
// dispatcher show where they went.
#include "forms/menus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "control/dispatcher.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "forms/prompts.h"
#include "forms/windows.h"
#include "help_file_writer.h"
#include "message_file_writer.h"
#include "module_fixture.h"
#include "scripted_terminal.h"
#include "stderr_keys_terminal.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "test_identity.h"

namespace {

// Items count from 1, so entry 0 is only a filler and a result is the index of the chosen item.
// Quit is not listed: the menu puts it in front itself and returns 0 for it.
const char* const kItems[] = {nullptr, "Add", "Change", "Delete", "View", "Print", "Turn Sure Off"};
// The filler is not counted: 6 items in an array of 7.
constexpr int16_t kItemCount = 6;

// Comparing a full row of 80 columns also catches remains of a longer text that stood there
// before.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The program of the test table runs body; when body returns, the program
// names "RETURNED".
struct Program {
  // A plain function pointer takes only lambdas without captures, so whatever a body needs from
  // its test must be static.
  void (*body)() = nullptr;
  // No case expects -99, so it shows that the body never stored a result.
  int16_t result = -99;
};

// The table's function takes no arguments, so it reaches the body and its result through this one
// static object.
Program& program() {
  static Program p;
  return p;
}

int16_t test_program() {
  program().body();
  // Reached only when the body returns. A body that leaves through goto_program skips this line,
  // and the name set on the way out stands.
  std::strcpy(next_program_name(), "RETURNED");
  return 0;
}

// The key is the program's file name without its last two digits and extension: "QXPR2202.OVR" is
// found as "QXPR22". The row of nulls ends the table.
const ProgramEntry kTable[] = {{"QXPR22", test_program, "09"}, {nullptr, nullptr, nullptr}};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object is static and would carry the previous test's result over.
    program() = Program{};
    set_test_identity("QXPR", nullptr, "02.00", 22);

    ASSERT_EQ(write_application_table(module_.directory(),
                                      {ApplicationModule::all_terminals("QXPR", "01")}),
              0);
    CompanyFile company;
    company.code = "01";
    company.all_programs_from(1);  // the fixture's path 1: its data directory
    ASSERT_EQ(write_company_file(module_.directory(), "QXPR", company), 0);

    std::vector<MessageText> messages;
    // Message 62 answers an invalid reply to the confirmation, and 413 a refused jump.
    for (int16_t n : {25, 62, 413}) messages.push_back(MessageText{n, ' ', ' ', {"Message " + std::to_string(n)}});
    ASSERT_EQ(write_message_file(module_.directory(), messages), 0);
    // Program 0 has its menu help under kind 'O'; any other number looks under kind 'X' with the
    // program number as the section, here 22.
    ASSERT_EQ(write_help_file(module_.directory(), "QXPRHELP.DAT",
                              {HelpText{0, 0, 'O', 0, {"Menu help outside a program."}},
                               HelpText{0, 22, 'X', 0, {"Menu help of program 22."}}}),
              0);
    ASSERT_EQ(write_help_file(module_.directory(), "UTILHELP.DAT",
                              {HelpText{0, 0, 'Y', 0, {"Answer Y or N."}}}),
              0);
  }
  // The identity is global and outlives the fixture.
  void TearDown() override { program_identity() = ProgramIdentity{}; }

  VirtualTerminal& vt() { return module_.terminal(); }

  // Runs body as program 22 under the dispatcher and returns the name of the program to run next.
  // The status starts at -1, so the expected 0 must have been stored by run_program.
  std::string run(void (*body)()) {
    program().body = body;
    int16_t status = -1;
    run_program("QXPR2202.OVR", &status, kTable);
    EXPECT_EQ(status, 0);
    return next_program_name();
  }

  ModuleFixture module_;
};

TEST_F(MenusTest, ItemChosenByTheBeginningOfItsText) {
  struct Case {
    const char* keys;
    int16_t result;
  };
  // An answer matches when an item begins with it, in either case. "CHANGES" is longer than
  // "Change" and so begins nothing, and an empty answer chooses nothing either.
  const Case cases[] = {
      {"A\r", 1},       {"a\r", 1},      {"C\r", 2},      {"ch\r", 2},      {"CHANGE\r", 2},
      {"t\r", 6},       {"turn s\r", 6}, {"P\r", 5},      {"pr\r", 5},      {"v\r", 4},
      // Answers that match nothing are asked again, silently.
      {"X\rCHANGES\rd\r", 3}, {"\rA\r", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    vt().clear_output();
    vt().type(c.keys);
    EXPECT_EQ(menu_select(kItems, kItemCount, kQuitReturns), c.result);
    EXPECT_EQ(vt().keys_left(), 0u);
    EXPECT_FALSE(message_pending());
    std::string selected = std::string(kItems[c.result]) + " Selected.";
    EXPECT_EQ(vt().row(22), padded(selected));
  }
}

TEST_F(MenusTest, PromptOnRow22) {
  // The screen as it stands when the menu waits for its answer.
  ScriptedKeys keys;
  // This terminal is local to the test, so the fixture's terminal must be installed again before
  // the end.
  install_terminal_device(&keys);
  // The snapshot is queued ahead of the keys, so it is taken when the menu waits for the first of
  // them.
  keys.snapshot();
  keys.press("A\r");
  menu_select(kItems, kItemCount, kQuitReturns);
  const std::string prompt = "Select- Quit,Add,Change,Delete,View,Print,Turn Sure Off:";
  EXPECT_NE(keys.output().find(prompt), std::string::npos);
  // The answer field follows the prompt.
  EXPECT_EQ(keys.shot(0).text(22, 0, 56), prompt);
  EXPECT_EQ(keys.shot(0).cursor_row(), 22);
  EXPECT_EQ(keys.shot(0).cursor_column(), 56);

  // A long prompt is cut to 64 characters and the answer follows the cut.
  const char* const long_items[] = {nullptr, "Employees", "Departments", "Deductions", "Earnings",
                                    "Benefits", "Reports"};
  keys.snapshot();
  keys.press("R\r");
  // The cut falls exactly behind "Benefits,", at 64 characters. "Reports" is no longer shown but
  // can still be chosen.
  EXPECT_EQ(menu_select(long_items, 6, kQuitReturns), 6);
  install_terminal_device(&vt());
  EXPECT_EQ(keys.shot(1).text(22, 0, 64),
            "Select- Quit,Employees,Departments,Deductions,Earnings,Benefits,");
  EXPECT_EQ(keys.shot(1).cursor_row(), 22);
  EXPECT_EQ(keys.shot(1).cursor_column(), 64);
  EXPECT_EQ(keys.shot(1).row(22).find("Reports"), std::string::npos);
}

TEST_F(MenusTest, FirstOfTwoMatchingItems) {
  const char* const items[] = {nullptr, "Address", "Add", "Post"};
  vt().type("AD\r");
  // The order of the items decides, not the better match: even "ADD", which is all of item 2,
  // selects "Address".
  EXPECT_EQ(menu_select(items, 3, kQuitReturns), 1);
  vt().type("ADD\r");
  EXPECT_EQ(menu_select(items, 3, kQuitReturns), 1);
  // "ADD " begins neither: asked again.
  vt().type("ADD \rQ\r");
  // The blank at the end counts as part of the answer. The Q that follows ends the menu with 0.
  EXPECT_EQ(menu_select(items, 3, kQuitReturns), 0);
}

TEST_F(MenusTest, NumberMenu) {
  const char* const items[] = {nullptr, "Employee", "List", "#"};
  struct Case {
    const char* keys;
    int16_t result;
    bool notice;
  };
  // A number is returned added to the position of the '#' item: with '#' at 3, an answer of 7
  // gives 10 and 99 gives 102. A 0 therefore gives 3, the position itself. Typing the '#'
  // literally rings the bell and shows the notice, while 100 is passed over without either.
  const Case cases[] = {
      {"7\r", 3 + 7, false},
      {"0\r", 3, false},
      {"99\r", 3 + 99, false},
      {"100\rE\r", 1, false},  // above 99: asked again
      {"#\rL\r", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    module_.clear_message();
    vt().clear_output();
    const int bells = vt().bells();
    vt().type(c.keys);
    EXPECT_EQ(menu_select(items, 3, kQuitReturns), c.result);
    EXPECT_EQ(vt().output().find("Please Enter A Number From The Above Menu") != std::string::npos,
              c.notice);
    EXPECT_EQ(vt().bells() - bells, c.notice ? 1 : 0);
  }
  // Without a '#' item a number is no answer.
  vt().type("7\rA\r");
  // The 7 is refused like any other unknown answer, and the A then selects item 1.
  EXPECT_EQ(menu_select(kItems, kItemCount, kQuitReturns), 1);
}

TEST_F(MenusTest, QuitByMode) {
  struct Case {
    int16_t mode;
    const char* next;  // handed to the dispatcher; "RETURNED" when menu_select returned 0
  };
  const Case cases[] = {
      {kQuitToModuleMenu, "QXPR0002.OVR"},
      {kQuitToProductMenu, "QXALL.OVR"},
      {kQuitReturns, "RETURNED"},
      {kQuitReturnsNoJumps, "RETURNED"},
  };
  // Static, because the lambda given to run can have no captures.
  static int16_t mode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    mode = c.mode;
    vt().type("q\r");
    const std::string next = run([] { program().result = menu_select(kItems, kItemCount, mode); });
    // Only the module menu's name carries the data directory; the product menu's name is handed
    // over bare.
    EXPECT_EQ(next, c.next == std::string("QXPR0002.OVR") ? module_.data_directory() + c.next : c.next);
    // In the other modes menu_select never comes back, so there is no result to check.
    if (next == "RETURNED") {
      EXPECT_EQ(program().result, 0);
    }
    EXPECT_NE(vt().output().find("Quit Selected."), std::string::npos);
  }
}

TEST_F(MenusTest, ProgramJumps) {
  struct Case {
    const char* keys;
    std::string next;
  };
  const std::string data = module_.data_directory();
  // A number alone stays in the current module and is filled to two digits, so "p7" becomes
  // program 07. A module name has four characters and a letter first, which rules out "P1AB2";
  // without a number after it the program is 00, as in "PQ2AB". Three digits are refused in both
  // forms. A single P is no jump but the beginning of "Print".
  const Case cases[] = {
      {"P25\r", data + "QXPR2502.OVR"},
      {"p7\r", data + "QXPR0702.OVR"},
      {"PUTIL02\r", "UTIL0202.OVR"},
      {"PQXPR50\r", data + "QXPR5002.OVR"},
      {"PQ2AB\r", "Q2AB0002.OVR"},  // the second character of a module may be a digit
      // Not jumps: asked again.
      {"P123\rPQX\rP2X\rPQXPR5X\rP1AB2\rPQXPR123\rA\r", "RETURNED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    module_.clear_message();
    vt().type(c.keys);
    EXPECT_EQ(run([] { program().result = menu_select(kItems, kItemCount, kQuitToModuleMenu); }), c.next);
    EXPECT_EQ(vt().keys_left(), 0u);
  }
  // Only the last case returns from the menu, so the result is that of its final A.
  EXPECT_EQ(program().result, 1);
}

TEST_F(MenusTest, JumpRefusedInQuitMode3) {
  vt().type("P25\rQ\r");
  // The refused jump shows message 413 and the menu asks again, so the Q is still needed. Nothing
  // leaves the menu, and the test can call it without the dispatcher.
  EXPECT_EQ(menu_select(kItems, kItemCount, kQuitReturnsNoJumps), 0);
  EXPECT_NE(vt().output().find(":21/413"), std::string::npos);
}

TEST_F(MenusTest, HelpOnF1) {
  // The script is F1, Enter to close the help window, then the answer to the menu, which goes on
  // waiting.
  vt().type("\x1bOP\rA\r");
  EXPECT_EQ(menu_select(kItems, kItemCount, kQuitReturns), 1);
  EXPECT_NE(vt().output().find("Menu help of program 22."), std::string::npos);

  program_identity().program_number = 0;
  // Without this the help text of the first half would still be in the output.
  vt().clear_output();
  vt().type("\x1bOP\rA\r");
  EXPECT_EQ(menu_select(kItems, kItemCount, kQuitReturns), 1);
  EXPECT_NE(vt().output().find("Menu help outside a program."), std::string::npos);
}

TEST_F(MenusTest, ConfirmSure) {
  struct Case {
    const char* keys;
    int16_t result;
    bool invalid;  // message 62 shown on the way
    bool help;
  };
  // Unlike the menu, the confirmation answers a wrong or empty reply with message 62 before it
  // asks again.
  const Case cases[] = {
      {"Y\r", 1, false, false},
      {"n\r", 0, false, false},
      {"x\rY\r", 1, true, false},
      {"\rN\r", 0, true, false},
      {"\x1bOP\ry\r", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    module_.clear_message();
    vt().clear_output();
    vt().type(c.keys);
    EXPECT_EQ(confirm_sure(), c.result);
    EXPECT_EQ(vt().keys_left(), 0u);
    EXPECT_NE(vt().output().find("ARE YOU SURE   (Y/N)"), std::string::npos);
    EXPECT_EQ(vt().output().find(":44/62") != std::string::npos, c.invalid);
    EXPECT_EQ(vt().output().find("Answer Y or N.") != std::string::npos, c.help);
    // The question is 20 characters long, and these 20 columns must be blank once it is answered.
    EXPECT_EQ(vt().text(22, 60, 20), std::string(20, ' '));
  }
}

TEST_F(MenusTest, NavigationPromptAbortAndUnknownKeys) {
  // The screen as it stands when the prompt waits for its first key.
  ScriptedKeys keys;
  install_terminal_device(&keys);
  // Two windows are open beforehand, so that the level of 2 checked below shows that the prompt
  // closes its own window and no other.
  ASSERT_EQ(open_window(5, 5, 4, 20, 0), 0);
  ASSERT_EQ(open_window(6, 6, 4, 20, 0), 0);
  struct Case {
    const char* keys;
    int bells;
  };
  // One key is an answer, without Enter. In "xz\ra" the x, the z and the Enter each ring the bell,
  // and the a ends the prompt.
  const Case cases[] = {{"a", 0}, {"A", 0}, {"xz\ra", 3}};
  const std::string prompt = "Abort exit, Quit, Product menu, Module menu:.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const int bells = keys.bells();
    keys.snapshot();
    keys.press(c.keys);
    EXPECT_EQ(navigation_prompt(1), 0);
    EXPECT_EQ(keys.left(), 0u);
    EXPECT_EQ(keys.bells() - bells, c.bells);
    // The answer is typed over the fill character after the colon.
    const ScreenGrid& shown = keys.shots().back();
    // The row is found by the prompt's text, so the test does not depend on where the window is
    // placed.
    const int row = shown.row_of(prompt);
    ASSERT_GE(row, 0);
    EXPECT_EQ(shown.cursor_row(), row);
    EXPECT_EQ(shown.cursor_column(),
              static_cast<int>(shown.row(row).find(prompt) + prompt.size()) - 1);
    EXPECT_EQ(keys.row(23), std::string(80, ' '));
    EXPECT_EQ(screen_state().window_level, 2);
  }

  // On the console: a plain line, wiped with blanks afterwards.
  keys.clear_output();
  keys.press("a");
  // Argument 0 selects the console form, which opens no window. Its 70 blanks cover the prompt's
  // 45 characters.
  EXPECT_EQ(navigation_prompt(0), 0);
  install_terminal_device(&vt());
  const std::string expected =
      "\r\nAbort exit, Quit, Product menu, Module menu:.\r" + std::string(70, ' ') + "\r";
  EXPECT_NE(keys.output().find(expected), std::string::npos) << keys.output();
}

TEST_F(MenusTest, NavigationPromptMenus) {
  struct Case {
    const char* module;
    const char* keys;
    std::string next;
  };
  // The module menu belongs to the current module, but from ZALL the answer m leads to the same
  // program as p. An unknown key, as in "xM", does not spoil the answer after it.
  const Case cases[] = {
      {"QXPR", "p", "QXALL.OVR"},
      {"QXPR", "P", "QXALL.OVR"},
      {"QXPR", "m", module_.data_directory() + "QXPR0002.OVR"},
      {"QXPR", "xM", module_.data_directory() + "QXPR0002.OVR"},
      {"ZALL", "m", "QXALL.OVR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module << " " << c.keys);
    // The prompt builds the module menu's name from this code, and it is set anew for each case.
    std::strcpy(program_identity().module_code, c.module);
    vt().type(c.keys);
    EXPECT_EQ(run([] { navigation_prompt(1); }), c.next);
    EXPECT_EQ(vt().keys_left(), 0u);
  }
}

// The scripts keep "\x1a" in a literal of its own, because a hex escape takes in every hex digit
// that follows: written together, the a and the B would become part of it.
TEST_F(MenusTest, CtrlZAtTheStartOfAnInput) {
  // Abort goes back to the input, which goes on.
  vt().type("\x1a" "aB\r");
  char text[6] = "";
  // Ctrl-Z opens the navigation prompt and the a answers it. Neither gets into the text, so only
  // the B is stored.
  EXPECT_EQ(edit_line(10, 0, 0, 5, text), 0);
  EXPECT_STREQ(text, "B");
  EXPECT_NE(vt().output().find("Abort exit"), std::string::npos);

  // At the RTN prompt: the navigation prompt, then the prompt's help.
  ASSERT_EQ(write_help_file(module_.directory(), "UTILHELP.DAT",
                            {HelpText{0, 0, 'R', 0, {"Touch Enter to go on."}}}),
            0);
  vt().clear_output();
  vt().type("\x1a" "a\r\r");
  // The first Enter closes the help window and the second answers the prompt itself.
  EXPECT_EQ(wait_return(), 0);
  EXPECT_EQ(vt().keys_left(), 0u);
  EXPECT_NE(vt().output().find("Touch Enter to go on."), std::string::npos);
}

using MenusDeathTest = MenusTest;

// The statement runs in a child process, whose error output is matched against the pattern, so the
// terminal used there has to write to stderr. Exit code 4 is reached only if the prompt returns,
// which tells a failed quit from the expected code 0.
TEST_F(MenusDeathTest, NavigationPromptQuitLeavesTheSystem) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    EXPECT_EXIT(
        {
          static StderrKeysTerminal terminal;
          install_terminal_device(&terminal);
          terminal.type(key);
          navigation_prompt(1);
          std::exit(4);
        },
        // The screen is cleared on the way out.
        ::testing::ExitedWithCode(0), "Module menu:.*\x1b\\[H\x1b\\[2J");
  }
}

}  // namespace
