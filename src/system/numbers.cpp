// Decimal rounding on the text of a value, and numbers written into a fixed
// width with a trailing sign column.
#include "system/numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "system/format.h"

namespace {

// "%30.6lf" of a double: at least 30 characters, and the engine writes no
// more than 255 for any value.
constexpr int kRoundTextSize = 320;
// The text carries 6 decimals; rounding to 6 or more changes nothing.
constexpr int kTextDecimals = 6;
// From 2^53 on every double is a whole number: there is nothing to round,
// and from about 10^247 on the text would not even hold all its digits.
constexpr double kWholeNumbersFrom = 9007199254740992.0;

}  // namespace

int16_t round_value(double* value, int16_t decimals, char mode) {
  // Infinities and NaNs have no digits to round; reading "inf" back as a
  // number would turn it into 0.
  if (!std::isfinite(*value)) return 0;
  if (std::fabs(*value) >= kWholeNumbersFrom) return 0;
  const int kept = decimals & 0x0F;
  const int carry_digit = mode == 'N' ? 5 : mode == 'U' ? 9 : 0;

  char text[kRoundTextSize];
  format_to_buffer(text, "%30.6lf", *value);
  char* point = std::strchr(text, '.');
  if (point != nullptr && kept < kTextDecimals) {
    // Add the carry digit to the first dropped digit and carry to the left,
    // past the point; a carry that reaches the sign moves the sign one place
    // left (the text is right-justified, so a blank is there), and a carry
    // into a blank makes it a digit. So 9.995 + 0.005 becomes 10.000.
    int i = static_cast<int>(point - text) + kept + 1;
    int carry = carry_digit;
    for (;;) {
      if (text[i] == '.') {
        if (i == 0) break;
        --i;
        continue;
      }
      if (text[i] == '-') {
        if (i == 0) break;  // no room for the sign to move: nothing to carry into
        text[i - 1] = '-';
        text[i] = '0';
      } else if (text[i] == ' ') {
        text[i] = '0';
      }
      const int sum = text[i] + carry;
      if (sum > '9') {
        text[i] = static_cast<char>(sum - 10);
        carry = 1;
        if (i == 0) break;
        --i;
      } else {
        text[i] = static_cast<char>(sum);
        break;
      }
    }
    point[kept + 1] = 0;  // cut just after the kept decimals
  }

  double result = 0.0;
  read_decimal(text, &result);
  // "-0.00" reads as minus zero; an amount of zero has no sign.
  if (result == 0.0) result = 0.0;
  *value = result;
  return 0;
}

int16_t format_double(double value, std::span<char> buffer, int16_t width, uint8_t decimals_byte,
                      char mode) {
  const int decimals = decimals_byte & 0x7F;
  round_value(&value, static_cast<int16_t>(decimals), mode);
  if (decimals_byte & kNoSignColumn) {
    format_to_buffer(buffer, "%*.*lf", width, decimals, value);
    return 0;
  }
  char sign = ' ';
  if (value < 0.0) {
    value = -value;
    round_value(&value, static_cast<int16_t>(decimals), mode);
    sign = '-';
  }
  format_to_buffer(buffer, "%*.*lf%c", width - 1, decimals, value, sign);
  return 0;
}

namespace {

// format_int and format_long: the digits with leading zeros, and the sign
// column after them unless the flags leave it out. The conversions are the
// 16-bit %d and the 32-bit %ld of the formatted output.
template <class Whole>
int16_t format_whole(Whole value, std::span<char> buffer, int16_t width, uint8_t flags) {
  constexpr bool kLong = sizeof(Whole) == sizeof(int32_t);
  if (flags & kNoSignColumn) {
    format_to_buffer(buffer, kLong ? "%*.*ld" : "%*.*d", width, width, value);
    return 0;
  }
  const int columns = width - 1;
  if (value == std::numeric_limits<Whole>::min()) {
    // Its magnitude has no value of the type; negating it would give it back.
    format_to_buffer(buffer, "%*.*s-", columns, columns, kLong ? "2147483648" : "32768");
    return 0;
  }
  const auto magnitude = static_cast<Whole>(value < 0 ? -value : value);
  format_to_buffer(buffer, kLong ? "%*.*ld%c" : "%*.*d%c", columns, columns, magnitude,
                   value < 0 ? '-' : ' ');
  return 0;
}

}  // namespace

int16_t format_int(int16_t value, std::span<char> buffer, int16_t width, uint8_t flags) {
  return format_whole(value, buffer, width, flags);
}

int16_t format_long(int32_t value, std::span<char> buffer, int16_t width, uint8_t flags) {
  return format_whole(value, buffer, width, flags);
}
