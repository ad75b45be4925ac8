// The wait for RTN: its prompt, its help on F1, and the lines it clears.
#include "forms/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "forms/messages.h"
#include "help_file_writer.h"
#include "module_fixture.h"
#include "system/screen.h"

namespace {

// Each case scripts its whole dialogue. In the F1 case the bytes ESC O P are the key, "x" closes
// the help window and the carriage return then ends the wait, so keys_left() reaches 0 only if
// help used up exactly one key.
TEST(PromptsTest, WaitReturnShowsHelpOnF1AndEndsOnAnyOtherKey) {
  struct Case {
    const char* name;
    const char* keys;
    bool help_shown;
  };
  const Case cases[] = {
      {"Enter", "\r", false},
      {"any letter", "q", false},
      {"F1 shows the prompt's help, Enter ends", "\x1bOPx\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFixture module;
    ASSERT_EQ(write_help_file(module.directory(), "UTILHELP.DAT",
                              {HelpText{0, 0, 'R', 0, {"Touch Enter to go on."}}}),
              0);
    print_at(23, 0, 0, "a message");
    set_message_pending(true);
    module.terminal().type(c.keys);
    EXPECT_EQ(wait_return(), 0);
    EXPECT_EQ(module.terminal().keys_left(), 0u);
    EXPECT_NE(module.terminal().output().find("Please Enter RTN To Continue:"), std::string::npos);
    // The window is closed again by now, so the help text is looked for in all that was sent to
    // the terminal, not in the rows.
    EXPECT_EQ(module.terminal().output().find("Touch Enter to go on.") != std::string::npos,
              c.help_shown);
    EXPECT_EQ(module.terminal().row(22), std::string(80, ' '));
    EXPECT_EQ(module.terminal().row(23), std::string(80, ' '));
    EXPECT_FALSE(message_pending());
  }
}

}  // namespace
