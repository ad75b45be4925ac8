// The pop-up calculator: an adding machine with four decimals, a memory and
// a paper tape. Digits, the point, the memory keys and the tape are handled
// while an operation is read (calc_read_key); the operations act on the
// running result (calculator).
#include "forms/calculator.h"

#include <cstring>

#include "forms/calculator_internal.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/windows.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

// The framework version shown in the title.
constexpr const char* kCalculatorVersion = "02.09";

// Window and layout.
constexpr int16_t kTop = 4;
constexpr int16_t kLeft = 12;
constexpr int16_t kRows = 14;
constexpr int16_t kColumns = 54;
constexpr int16_t kFrameFlags = 16;
constexpr int16_t kTitleFlags = 4;
constexpr int16_t kErrorFlags = 2;
constexpr int16_t kKeyFlags = 1;
constexpr int16_t kDisplayRow = 3;
constexpr int16_t kDisplayColumn = 7;
constexpr int16_t kMemoryRow = 1;
constexpr int16_t kKeypadBar = 26;

// Operation codes of calc_read_key besides the keys it returns.
constexpr int16_t kOpQuit = -1;
constexpr int16_t kOpStore = -2;

// What a division by 0 gives: beyond the display, so shown as Error.
constexpr double kDivisionByZero = -9999999999.0;

// The limits of what can be shown and typed.
constexpr double kHighest = 999999999.9999;
constexpr double kLowestShown = -999999999.999;
constexpr double kLowestTyped = -999999999.9999;

// The value text: 4 decimals in 14 characters, integer positions 0 to 8,
// the point at 9, decimals at 10 to 13 (format_double's sign column cut).
constexpr int kValueTextLength = 14;
constexpr int kPointPosition = 9;
constexpr int kUnitsPosition = 8;

struct Label {
  int16_t row;
  int16_t column;
  const char* text;
};

constexpr Label kKeypad[] = {
    {5, 2, "MC"},  {5, 8, "7"},   {5, 13, "8"},  {5, 18, "9"},  {5, 23, "*"},
    {7, 2, "MR"},  {7, 8, "4"},   {7, 13, "5"},  {7, 18, "6"},  {7, 23, "/"},
    {9, 2, "M-"},  {9, 8, "1"},   {9, 13, "2"},  {9, 18, "3"},  {9, 23, "-"},
    {11, 2, "M+"}, {11, 8, "0"},  {11, 13, "."}, {11, 18, "="}, {11, 23, "+"},
    {13, 3, "S"},  {13, 7, "Q"},  {13, 11, "C"}, {13, 15, "N"}, {13, 19, "T"}, {13, 23, "%"},
};

bool is_operator(int key) { return key == '+' || key == '-' || key == '*' || key == '/'; }

void value_text(double value, char* text) {
  char formatted[64];
  format_double(value, formatted, kValueTextLength + 1, 4, 'N');
  std::memcpy(text, formatted, kValueTextLength);
  text[kValueTextLength] = 0;
}

double round4(double value) {
  round_value(&value, 4, 'N');
  return value;
}

// The value text read back as a number, with the sign of the value it was
// made from: the text itself has no sign column.
double read_back(const char* text, double signed_like) {
  double value = 0.0;
  parse_double(text, &value);
  return signed_like < 0.0 ? -value : value;
}

void bell() { print_at(0, 0, kKeyFlags, "\a"); }

void calc_show(Calculator& c, double value) {
  if (!calc_in_limits(value)) {
    print_at(kDisplayRow, 2, kErrorFlags, "\aError");
    c.error_shown = true;
    c.pending = 0;
    c.entry = 0.0;
    c.result = 0.0;
    return;
  }
  char display[kDisplaySize];
  calc_display_text(value, display);
  print_at(kDisplayRow, kDisplayColumn, kCalculatorFlags, "%s", display);
  if (value == 0.0) {
    c.cursor_column = 18;
  } else if (c.decimal_state == 0) {
    int first = 0;
    while (display[first] == ' ') ++first;
    c.cursor_column = static_cast<int16_t>(6 + first);
  } else {
    c.cursor_column = static_cast<int16_t>(19 + c.decimal_state);
  }
}

void show_memory(Calculator& c) {
  c.memory_prefix = false;
  if (!calc_in_limits(c.memory)) {
    print_at(kMemoryRow, 1, kErrorFlags, " \aError");
    c.memory_error = true;
    c.memory = 0.0;
    return;
  }
  char display[kDisplaySize];
  calc_display_text(c.memory, display);
  print_at(kMemoryRow, kDisplayColumn, kCalculatorFlags, "%s", display);
}

double apply(double left, char op, double right) {
  switch (op) {
    case '+':
      return left + right;
    case '-':
      return left - right;
    case '*':
      return left * right;
    case '/':
      return right == 0.0 ? kDivisionByZero : left / right;
    default:
      return right;
  }
}

// The key that follows M: M+ and M- act at once, C and R are returned as
// the operations MC ('Z') and MR ('Y'); 0 for the keys that keep reading.
int16_t memory_key(Calculator& c, int16_t key) {
  c.memory_prefix = false;
  if (key == '+' || key == '-') {
    const double value = is_operator(c.before_memory) ? c.result : c.entry;
    c.memory = key == '+' ? c.memory + value : c.memory - value;
    const int code = key == '+' ? kTapeMemoryPlus : kTapeMemoryMinus;
    tape_add(c, value, code);
    show_memory(c);
    c.key = static_cast<int16_t>(code);
    return 0;
  }
  if (key == 'C') return kTapeMemoryClear;
  if (key == 'R') return kTapeMemoryRecall;
  bell();
  return 0;
}

// The integer digits without the units digit: the value divided by ten,
// its decimals kept.
void drop_units_digit(Calculator& c) {
  char text[kValueTextLength + 1];
  value_text(c.entry, text);
  char shorter[kValueTextLength + 1];
  std::memcpy(shorter, text, kUnitsPosition);
  std::strcpy(shorter + kUnitsPosition, text + kPointPosition);
  c.entry = read_back(shorter, c.entry);
}

void digit_key(Calculator& c, int16_t key) {
  const int digit = key - '0';
  if (c.decimal_state == 5) {
    bell();
    return;
  }
  if (c.decimal_state >= 1) {
    char text[kValueTextLength + 1];
    value_text(c.entry, text);
    text[kPointPosition + c.decimal_state] = static_cast<char>(key);
    c.entry = read_back(text, c.entry);
    ++c.decimal_state;
  } else {
    const double t = c.entry * 10.0;
    if (t > kHighest || t < kLowestTyped) return;
    c.entry = t < 0.0 ? t - digit : t + digit;
  }
}

// Reads keys until one is an operation, and returns it: an operator, '=',
// 'C', 'T', 'Y' (MR), 'Z' (MC), kOpStore (S) or kOpQuit (Q, Esc). Digits,
// the point, corrections, N, %, M+ and M- and the tape's scrolling are
// handled here.
int16_t calc_read_key(Calculator& c) {
  c.decimal_state = 0;
  c.first_key = true;
  for (;;) {
    c.previous_key = c.key;
    c.key = edit_line(kDisplayRow, c.cursor_column, kKeyFlags, 0, {});
    int16_t key = c.key;

    if (key == kKeyF1) {
      show_help(0, 0, help_kind::kCalculator, 0);
      continue;
    }
    if (key == kKeyUp) {
      if (!tape_scroll_up(c)) bell();
      continue;
    }
    if (key == kKeyDown) {
      if (!tape_scroll_down(c)) bell();
      continue;
    }

    if (c.error_shown) {
      print_at(kDisplayRow, 2, kCalculatorFlags, "%5r", ' ');
      c.error_shown = false;
    }
    if (c.memory_error) {
      print_at(kMemoryRow, 1, kCalculatorFlags, "Memory");
      c.memory = 0.0;
      show_memory(c);
      c.memory_error = false;
    }

    if (key == kKeyEnter) key = '=';
    if (key >= 'a' && key <= 'z') key = static_cast<int16_t>(key - 'a' + 'A');

    if (c.memory_prefix) {
      const int16_t op = memory_key(c, key);
      if (op != 0) return op;
      continue;
    }
    if (is_operator(key) && is_operator(c.previous_key)) {
      // A second operator replaces the first.
      tape_add(c, c.entry, -key);
      c.pending = static_cast<char>(key);
      continue;
    }
    if (key == 'N') {
      c.entry = -c.entry;
      calc_show(c, c.entry);
      continue;
    }
    if (key == 'M') {
      c.memory_prefix = true;
      c.before_memory = c.previous_key;
      continue;
    }
    if (key == kKeyEsc || key == 'Q') return kOpQuit;
    if (key == 'S') return kOpStore;
    if (key == 'T' || key == 'C' || key == '=') return key;
    if (is_operator(key)) {
      tape_add(c, c.entry, key);
      return key;
    }

    const bool digit = key >= '0' && key <= '9';
    const bool editing = digit || key == kKeyRight || key == '%' || key == '.' ||
                         key == kKeyDelete || key == kKeyBackspace || key == kKeyLeft;
    if (!editing) {
      // A key without meaning only rings: the number shown stays the entry.
      bell();
      continue;
    }
    if (c.first_key) {
      c.entry = 0.0;
      c.first_key = false;
    }
    if (key == '%') {
      tape_add(c, c.entry, '%');
      c.entry = round4(c.entry * 0.01);
      c.entry = round4(c.result * c.entry);
    } else if (key == '.') {
      if (c.decimal_state == 0) {
        c.decimal_state = 1;
      } else {
        bell();
      }
    } else if (key == kKeyDelete || key == kKeyBackspace || key == kKeyLeft) {
      if (c.decimal_state <= 1) {
        drop_units_digit(c);
        c.decimal_state = 0;
      } else {
        --c.decimal_state;
        char text[kValueTextLength + 1];
        value_text(c.entry, text);
        text[kPointPosition + c.decimal_state] = '0';
        c.entry = read_back(text, c.entry);
      }
    } else if (digit) {
      digit_key(c, key);
    }
    calc_show(c, c.entry);
  }
}

void equals(Calculator& c) {
  if (is_operator(c.previous_key)) c.entry = 0.0;
  if (c.after_equals) {
    // A repeated "=" applies the last operand again.
    tape_add(c, c.result, c.pending);
    c.entry = c.last_operand;
  }
  if (c.pending == 0) {
    c.result = c.entry;
    tape_add(c, c.entry, '=');
    calc_show(c, c.result);
    return;
  }
  c.result = apply(c.result, c.pending, c.entry);
  tape_add(c, c.entry, '=');
  c.result = round4(c.result);
  tape_add(c, c.result, kTapeNoLabel);
  tape_add(c, 0.0, kTapeEmptyLine);
  c.after_equals = true;
  c.last_operand = c.entry;
  c.entry = c.result;
  calc_show(c, c.result);
}

void operation(Calculator& c, int16_t op) {
  if (c.after_equals) {
    c.pending = static_cast<char>(op);
    c.after_equals = false;
    c.result = c.entry;
    calc_show(c, c.result);
    return;
  }
  if (c.pending == '/' && c.entry == 0.0) {
    // Shown as Error by the next showing of the result.
    c.result = kDivisionByZero;
    return;
  }
  c.result = round4(apply(c.result, c.pending, c.entry));
  c.pending = static_cast<char>(op);
  calc_show(c, c.result);
}

void draw_calculator(Calculator& c) {
  for (int16_t row = 1; row <= 13; ++row) {
    print_at(row, 1, kCalculatorFlags, "%48r%c%4r", ' ', c.vertical, ' ');
  }
  print_at(0, 18, kTitleFlags, "Calculator-%s", kCalculatorVersion);
  tape_allocate(c);
  const uint8_t horizontal = station_byte(station::kHorizontalLine);
  for (int16_t row = 1; row <= 13; ++row) print_at(row, kKeypadBar, kFrameFlags, "%c", c.vertical);
  print_at(2, 1, kFrameFlags, "%25r", horizontal);
  print_at(4, 1, kFrameFlags, "%25r", horizontal);
  print_at(kMemoryRow, 1, kCalculatorFlags, "Memory");
  for (const Label& l : kKeypad) print_at(l.row, l.column, kCalculatorFlags, "%s", l.text);
  print_at(14, 5, kTitleFlags, "F1=Help");
}

}  // namespace

bool calc_in_limits(double value) { return value <= kHighest && value >= kLowestShown; }

void calc_display_text(double value, char* text) {
  char digits[kValueTextLength + 1];
  value_text(value, digits);
  char grouped[kDisplaySize + 4];
  int n = 0;
  bool nonzero = false;
  for (int i = 0; i < kValueTextLength; ++i) {
    if ((i == 3 || i == 6) && digits[i - 1] >= '0' && digits[i - 1] <= '9') grouped[n++] = ',';
    if (digits[i] >= '1' && digits[i] <= '9') nonzero = true;
    grouped[n++] = digits[i];
  }
  grouped[n] = 0;
  const char* start = grouped;
  while (*start == ' ') ++start;
  // "-" directly before the first digit, the whole right-aligned in 17.
  const bool negative = value < 0.0 && nonzero;
  char body[sizeof grouped + 1];
  format_to_buffer(body, negative ? "-%s" : "%s", start);
  format_to_buffer(std::span<char>(text, kDisplaySize), "%17s", body);
}

int16_t calculator(std::span<char> result, int16_t length) {
  if (open_window(kTop, kLeft, kRows, kColumns, kFrameFlags) != 0) return -1;
  Calculator c;
  c.vertical = station_byte(station::kVerticalLine);
  draw_calculator(c);
  show_memory(c);
  c.cursor_column = 25;
  calc_show(c, c.entry);

  for (;;) {
    const int16_t op = calc_read_key(c);
    if (op == kOpStore) {
      char text[64];
      format_to_buffer(text, "%.4lf", c.entry);
      int n = length;
      if (n > static_cast<int>(result.size()) - 1) n = static_cast<int>(result.size()) - 1;
      if (n >= 0) {
        std::memset(result.data(), 0, static_cast<size_t>(n) + 1);
        std::strncpy(result.data(), text, static_cast<size_t>(n));
        result[static_cast<size_t>(n)] = 0;
      }
    }
    if (op == kOpStore || op == kOpQuit) {
      close_window();
      tape_free(c);
      return 0;
    }
    switch (op) {
      case '=':
        equals(c);
        break;
      case 'C':
        c.entry = 0.0;
        c.result = 0.0;
        c.after_equals = false;
        c.pending = 0;
        tape_add(c, 0.0, 'C');
        calc_show(c, c.result);
        break;
      case 'T':
        tape_clear(c);
        break;
      case kTapeMemoryRecall:
        c.entry = c.memory;
        tape_add(c, c.entry, kTapeMemoryRecall);
        calc_show(c, c.entry);
        break;
      case kTapeMemoryClear:
        c.entry = c.memory;
        c.memory = 0.0;
        tape_add(c, c.entry, kTapeMemoryClear);
        calc_show(c, c.entry);
        show_memory(c);
        break;
      default:
        operation(c, op);
        break;
    }
  }
}
