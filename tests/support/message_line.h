// What the tests look for on the message line (row 23) and in message
// windows. A message shows its site and number as ":site/number" followed
// by the severity and "-", a window as "Message Number:site/number".
//
//   EXPECT_TRUE(message_shown(terminal.screen(), 0, 22));
//   clear_message();  // the operator has read it
#pragma once

#include <string>
#include <string_view>

#include "screen_grid.h"

// Whether text holds ":site/number" with no further digit of the number.
bool shows_message(std::string_view text, int site, int number);
// A message pending on the message line of the screen that shows
// site/number.
bool message_shown(const ScreenGrid& screen, int site, int number);
// Whether the output holds a message window of site/number with the text
// the caller gave ("Message n: <text>" with the test's message file).
bool window_shown(std::string_view output, int site, int number, const std::string& text);
// Forgets the message shown: nothing pending, the message line blank.
void clear_message();
