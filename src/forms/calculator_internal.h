// The state of the calculator while its window is open, shared by the
// calculator's keys and registers (calculator.cpp) and its paper tape
// (calculator_tape.cpp). It lives on the stack of one calculator call.
#pragma once

#include <cstdint>

constexpr int kTapeBlocks = 131;
constexpr int kTapeCapacity = 130;
constexpr int kTapeLineSize = 26;   // 25 characters and the terminator
constexpr int kTapeShownLines = 13; // window rows 1 to 13
constexpr int16_t kTapeColumn = 28;
constexpr int16_t kCalculatorFlags = 32;
constexpr int kDisplaySize = 18;    // 17 characters and the terminator

// Tape codes besides the typed characters.
constexpr int kTapeNoLabel = 0;
constexpr int kTapeEmptyLine = 255;
constexpr int kTapeMemoryPlus = 'W';
constexpr int kTapeMemoryMinus = 'X';
constexpr int kTapeMemoryRecall = 'Y';
constexpr int kTapeMemoryClear = 'Z';

struct Calculator {
  double entry = 0.0;         // the number typed or recalled: the display
  double result = 0.0;        // the running result
  double memory = 0.0;
  double last_operand = 0.0;  // of the last "=", for a repeated "="
  char pending = 0;           // '+', '-', '*', '/' or 0
  bool after_equals = false;
  int decimal_state = 0;      // 0 integer digits, 1 point typed, 2-5 decimals typed + 1
  bool first_key = true;      // the next digit starts a new number
  bool memory_prefix = false; // M was typed
  int16_t before_memory = 0;  // the key before M
  bool error_shown = false;
  bool memory_error = false;
  int16_t key = 0;            // the key read last
  int16_t previous_key = 0;
  int16_t cursor_column = 25;
  uint8_t vertical = '|';

  // Tape: line i lives in slot i modulo the capacity.
  char* slots[kTapeBlocks] = {};
  int capacity = 0;
  int total = 0;       // lines added
  int oldest = 0;      // oldest line still kept
  int first_shown = 0; // the line on the tape's first row
};

// Values the display can show.
bool calc_in_limits(double value);
// The display text of a value: 17 characters, right-aligned, with
// thousands separators and the sign before the first digit.
void calc_display_text(double value, char* text);

// Takes the tape blocks from the heap (as many as it gives, up to the
// capacity) and gives them back.
void tape_allocate(Calculator& c);
void tape_free(Calculator& c);
// Adds a line: a value with the label of its code, an operator alone
// (negative code), or an empty line (255).
void tape_add(Calculator& c, double value, int code);
// Tape lines first to last, drawn at their rows.
void tape_redraw(const Calculator& c, int first, int last);
// Empties the tape and its area on the screen.
void tape_clear(Calculator& c);
// Up and Down: scroll the tape by one line; false (nothing moved) at its ends.
bool tape_scroll_up(Calculator& c);
bool tape_scroll_down(Calculator& c);
