// The window that shows a message of several lines or a help text: lines of
// 60 characters in a frame centred about row 10, paged when there are more
// than fit, and closed by the next key.
#pragma once

#include <cstdint>

// A line of the buffer: 60 characters and a terminating zero.
constexpr int kWindowLineSize = 61;
constexpr int kWindowLineWidth = 60;

// Shows |lines| lines of kWindowLineSize bytes each from buffer. When the
// last line starts with "Message" the last two lines are a message trailer
// that stays on every page. More than 18 lines are shown 18 at a time (16
// with a trailer), Up and Down turning the pages. F1 shows the standard keys,
// unless lines is negative. Any other key closes the window. Returns 0.
int16_t message_window(int16_t lines, int16_t flags, const char* buffer);
