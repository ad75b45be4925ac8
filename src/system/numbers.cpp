// Decimal rounding on the text of a value, and numbers written into a fixed
// width with a trailing sign column.
#include "system/numbers.h"

#include <charconv>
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

namespace {

// Below this magnitude a value's 6-decimal text has at most 15 significant
// digits (9 before the point), so it is held exactly as an integer count of
// millionths, and any decimal of at most 15 digits is read back as the
// double whose shortest text is that decimal again. Amounts are far below it.
constexpr double kExactUnitsBelow = 1e9;
constexpr uint64_t kPowersOfTen[] = {1,         10,         100,         1000,
                                     10000,     100000,     1000000,     10000000,
                                     100000000, 1000000000, 10000000000, 100000000000,
                                     1000000000000, 10000000000000, 100000000000000,
                                     1000000000000000, 10000000000000000, 100000000000000000};

// The value as a count of 10^-kept units, rounded as round_value rounds its
// text, for a finite magnitude below kExactUnitsBelow. The steps are those
// of the text: the shortest digits that read back as the value (which the
// engine writes for "%30.6lf"), rounded half up at the sixth decimal, then
// rounded to kept decimals by mode, all in integers.
uint64_t rounded_units(double magnitude, int kept, char mode) {
  uint64_t millionths = 0;
  if (magnitude > 0.0) {
    char scientific[40];
    const auto result = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                      std::chars_format::scientific);
    uint64_t digits = 0;
    int count = 0;
    const char* c = scientific;
    for (; c < result.ptr && *c != 'e'; ++c) {
      if (*c != '.') {
        digits = digits * 10 + static_cast<uint64_t>(*c - '0');
        ++count;
      }
    }
    int exponent = 0;
    bool negative_exponent = false;
    if (c < result.ptr) ++c;  // the 'e'
    if (c < result.ptr && (*c == '-' || *c == '+')) negative_exponent = *c++ == '-';
    for (; c < result.ptr; ++c) exponent = exponent * 10 + (*c - '0');
    if (negative_exponent) exponent = -exponent;
    // The text keeps exponent + 7 digits; the digit after them decides.
    const int shown = exponent + 7;
    if (shown >= count) {
      millionths = digits * kPowersOfTen[shown - count];
    } else if (shown >= 0) {
      const uint64_t dropped = kPowersOfTen[count - shown];
      millionths = digits / dropped + (digits % dropped >= dropped / 2 ? 1 : 0);
    }
  }
  if (kept >= kTextDecimals) return millionths;
  const uint64_t unit = kPowersOfTen[kTextDecimals - kept];
  const uint64_t first_dropped = unit / 10;
  const uint64_t carry = mode == 'N' ? 5 * first_dropped : mode == 'U' ? 9 * first_dropped : 0;
  return (millionths + carry) / unit;
}

}  // namespace

int16_t round_value(double* value, int16_t decimals, char mode) {
  // Infinities and NaNs have no digits to round; reading "inf" back as a
  // number would turn it into 0.
  if (!std::isfinite(*value)) return 0;
  const double magnitude = std::fabs(*value);
  if (magnitude >= kWholeNumbersFrom) return 0;
  const int kept = decimals & 0x0F;
  if (magnitude < kExactUnitsBelow) {
    // The units and the power of ten are exact doubles, and the quotient is
    // rounded once: the very double the rounded text reads back as.
    const int places = kept < kTextDecimals ? kept : kTextDecimals;
    const uint64_t units = rounded_units(magnitude, kept, mode);
    const double result = static_cast<double>(units) / static_cast<double>(kPowersOfTen[places]);
    // An amount of zero has no sign.
    *value = units == 0 ? 0.0 : *value < 0.0 ? -result : result;
    return 0;
  }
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

namespace {

// Writes text right-justified in width columns (none when width is below 0),
// then the sign column when there is one, cut to the buffer's capacity as
// the formatting engine cuts it.
void put_justified(std::span<char> buffer, int16_t width, const char* text, int length,
                   char sign_column) {
  if (buffer.empty()) return;
  const size_t room = buffer.size() - 1;
  size_t n = 0;
  for (int pad = width - length; pad > 0 && n < room; --pad) buffer[n++] = ' ';
  for (int i = 0; i < length && n < room; ++i) buffer[n++] = text[i];
  if (sign_column != 0 && n < room) buffer[n++] = sign_column;
  buffer[n] = 0;
}

// The engine's fixed text of units / 10^decimals: the whole part (at least
// "0"), then the point and the decimals when there are any. Returns its
// length; text has room for 24 characters.
int fixed_text(char* text, uint64_t units, int decimals, bool negative) {
  char reversed[24];
  int count = 0;
  for (int i = 0; i < decimals; ++i) {
    reversed[count++] = static_cast<char>('0' + units % 10);
    units /= 10;
  }
  if (decimals > 0) reversed[count++] = '.';
  do {
    reversed[count++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  int length = 0;
  if (negative) text[length++] = '-';
  while (count > 0) text[length++] = reversed[--count];
  return length;
}

}  // namespace

int16_t format_double(double value, std::span<char> buffer, int16_t width, uint8_t decimals_byte,
                      char mode) {
  const int decimals = decimals_byte & 0x7F;
  if (std::isfinite(value) && std::fabs(value) < kExactUnitsBelow && decimals <= kTextDecimals) {
    // The amounts of screens and reports: the rounded value's text is the
    // rounded decimal itself, so it is written from the rounded units
    // without a second conversion. The text is the same as below.
    const uint64_t units = rounded_units(std::fabs(value), decimals, mode);
    const bool negative = value < 0.0 && units != 0;
    char text[24];
    if (decimals_byte & kNoSignColumn) {
      const int length = fixed_text(text, units, decimals, negative);
      put_justified(buffer, width, text, length, 0);
    } else {
      const int length = fixed_text(text, units, decimals, false);
      put_justified(buffer, static_cast<int16_t>(width - 1), text, length, negative ? '-' : ' ');
    }
    return 0;
  }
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
