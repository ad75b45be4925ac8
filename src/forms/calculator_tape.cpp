// The calculator's paper tape: the last lines of the calculation kept in
// 26-byte heap blocks used round-robin, thirteen of them shown beside the
// keypad and scrolled with Up and Down.
#include <cstring>

#include "forms/calculator_internal.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/screen.h"

namespace {

// Past this many lines the tape starts afresh, so that line numbers stay
// 16-bit values.
constexpr int kTapeRestart = 32766;

struct TapeLabel {
  int code;
  const char* label;
};

// The keypad's labels by their tape codes.
constexpr TapeLabel kLabels[] = {
    {'0', "0"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"},  {'5', "5"},  {'6', "6"},
    {'7', "7"}, {'8', "8"}, {'9', "9"}, {'.', "."}, {'+', "+"},  {'-', "-"},  {'*', "*"},
    {'/', "/"}, {'=', "="}, {'S', "S"}, {'Q', "Q"}, {'C', "C"},  {'N', "N"},  {'T', "T"},
    {'%', "%"}, {kTapeMemoryPlus, "M+"}, {kTapeMemoryMinus, "M-"}, {kTapeMemoryRecall, "MR"},
    {kTapeMemoryClear, "MC"},
};

const char* label_of(int code) {
  for (const TapeLabel& l : kLabels) {
    if (l.code == code) return l.label;
  }
  return "";
}

char* slot_of(const Calculator& c, int line) { return c.slots[line % c.capacity]; }

void empty_slots(Calculator& c) {
  for (int i = 0; i < c.capacity; ++i) std::memset(c.slots[i], 0, kTapeLineSize);
}

}  // namespace

void tape_allocate(Calculator& c) {
  c.capacity = 0;
  for (int i = 0; i < kTapeBlocks; ++i) {
    c.slots[i] = static_cast<char*>(heap_alloc(kTapeLineSize));
    if (c.slots[i] == nullptr) break;
    std::memset(c.slots[i], 0, kTapeLineSize);
    if (c.capacity < kTapeCapacity) ++c.capacity;
  }
}

void tape_free(Calculator& c) {
  for (char*& slot : c.slots) {
    heap_free(slot);
    slot = nullptr;
  }
  c.capacity = 0;
}

void tape_redraw(const Calculator& c, int first, int last) {
  if (c.capacity == 0) return;
  for (int line = first; line <= last; ++line) {
    const int16_t row = static_cast<int16_t>(line - c.first_shown + 1);
    if (row < 1 || row > kTapeShownLines || line < 0) continue;
    print_at(row, kTapeColumn, kCalculatorFlags, "%-21.21s%c%4d", slot_of(c, line), c.vertical,
             line + 1);
  }
}

void tape_add(Calculator& c, double value, int code) {
  // Without a single block there is no tape: the calculation goes on.
  if (c.capacity == 0) return;
  char* slot = slot_of(c, c.total);
  char display[kDisplaySize];
  calc_display_text(value, display);
  std::memset(slot, 0, kTapeLineSize);
  std::span<char> text(slot, kTapeLineSize);
  if (code < 0) {
    format_to_buffer(text, "%*r%c", static_cast<int16_t>(std::strlen(display) + 2), ' ', -code);
  } else if (code == kTapeEmptyLine) {
    // stays empty
  } else if (!calc_in_limits(value)) {
    format_to_buffer(text, "Overflow Error");
  } else {
    format_to_buffer(text, "%s  %s", display, code == kTapeNoLabel ? "" : label_of(code));
  }

  if (c.first_shown <= c.total && c.total <= c.first_shown + kTapeShownLines - 1) {
    tape_redraw(c, c.total, c.total);
  } else {
    c.first_shown = c.total - (kTapeShownLines - 1);
    tape_redraw(c, c.first_shown, c.first_shown + kTapeShownLines - 1);
  }

  ++c.total;
  if (c.total > kTapeRestart) {
    // The shown rows start again at the top with the fresh tape.
    c.total = 0;
    c.oldest = 0;
    c.first_shown = 0;
    empty_slots(c);
    tape_redraw(c, 0, kTapeShownLines - 1);
    return;
  }
  if (c.total > c.capacity) ++c.oldest;
}

void tape_clear(Calculator& c) {
  empty_slots(c);
  for (int16_t row = 1; row <= kTapeShownLines; ++row) {
    print_at(row, kTapeColumn, kCalculatorFlags, "%21r%c%4r", ' ', c.vertical, ' ');
  }
  c.total = 0;
  c.oldest = 0;
  c.first_shown = 0;
}

bool tape_scroll_up(Calculator& c) {
  if (c.capacity == 0 || c.first_shown <= c.oldest) return false;
  --c.first_shown;
  tape_redraw(c, c.first_shown, c.first_shown + kTapeShownLines - 1);
  return true;
}

bool tape_scroll_down(Calculator& c) {
  if (c.capacity == 0 || c.first_shown + kTapeShownLines - 1 >= c.total - 1) return false;
  ++c.first_shown;
  tape_redraw(c, c.first_shown, c.first_shown + kTapeShownLines - 1);
  return true;
}
