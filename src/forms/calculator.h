// The pop-up calculator of every entry field, started by Ctrl-C from the
// line editor. It works with four decimals, keeps a memory and a paper tape,
// and hands the number stored with S back to the field.
#pragma once

#include <cstdint>
#include <span>

// Runs the calculator. On S, result receives the first length characters of
// "%.4lf" of the entry value, terminated at position length (result holds at
// least length + 1 bytes); on Q or Esc it is left unchanged. Returns 0, or -1
// when the calculator's window cannot be opened.
int16_t calculator(std::span<char> result, int16_t length);
