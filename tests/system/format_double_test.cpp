// round_value and format_double take an integer path for the amounts of
// screens and reports. Their results must be those of the rounding on the
// "%30.6lf" text, which is kept here as the reference: the value written
// out, the carry digit added to the first dropped digit, the text cut and
// read back, then the number written with "%*.*lf".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "system/format.h"
#include "system/numbers.h"

namespace {

// Worked on 2.345 with two decimals in mode 'N': the first dropped digit is the last 5, 5 + 5
// carries, the 4 becomes 5, and the text cut after two decimals reads back as 2.35. Infinities,
// NaN and values from 2^53 on, which have no fraction, stay as they are.
void reference_round(double* value, int16_t decimals, char mode) {
  if (!std::isfinite(*value)) return;
  if (std::fabs(*value) >= 9007199254740992.0) return;
  // Only the low four bits count, so 0x12 rounds to two decimals.
  const int kept = decimals & 0x0F;
  // 'N' carries from a first dropped digit of 5 up, 'U' from 1 up, other modes not at all. With
  // 'U' and two decimals 2.341 becomes 2.35, but 2.3401 stays 2.34, since the digits after the
  // first dropped one are not looked at.
  const int carry_digit = mode == 'N' ? 5 : mode == 'U' ? 9 : 0;
  char text[320];
  format_to_buffer(text, "%30.6lf", *value);
  char* point = std::strchr(text, '.');
  // With six or more decimals kept, the text holds no digit to drop, and the result is the
  // six-decimal text read back.
  if (point != nullptr && kept < 6) {
    int i = static_cast<int>(point - text) + kept + 1;
    int carry = carry_digit;
    for (;;) {
      if (text[i] == '.') {
        if (i == 0) break;
        --i;
        continue;
      }
      if (text[i] == '-') {
        if (i == 0) break;
        // The carry has run past the leading digit of a negative number. The sign moves one column
        // left and its old place becomes a 0 that takes the carry: -9.995 turns into -10.00.
        text[i - 1] = '-';
        text[i] = '0';
      } else if (text[i] == ' ') {
        // The blank in front becomes a new leading digit, as when 9.995 turns into 10.00.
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
    point[kept + 1] = 0;
  }
  double result = 0.0;
  read_decimal(text, &result);
  // Turns minus zero into plain zero, as both compare equal to 0.0. The sign matters because
  // same_double compares the bytes.
  if (result == 0.0) result = 0.0;
  *value = result;
}

std::string reference_format(double value, size_t capacity, int16_t width, uint8_t decimals_byte,
                             char mode) {
  // The whole buffer is returned, filler included, so the comparison also covers the bytes behind
  // the terminator.
  std::vector<char> buffer(capacity, '#');
  const int decimals = decimals_byte & 0x7F;
  // A decimals byte of 0x10 is rounded to a whole number, as reference_round keeps only the low
  // four bits, yet printed with 16 decimals.
  reference_round(&value, static_cast<int16_t>(decimals), mode);
  if (decimals_byte & kNoSignColumn) {
    format_to_buffer(std::span<char>(buffer), "%*.*lf", width, decimals, value);
  } else {
    char sign = ' ';
    // Tested after the rounding, so a small negative amount that became zero gets a blank instead
    // of a minus.
    if (value < 0.0) {
      value = -value;
      reference_round(&value, static_cast<int16_t>(decimals), mode);
      sign = '-';
    }
    // The sign takes one column of the width: -1.50 at width 12 is 1.50 right-aligned in 11
    // columns, then the minus.
    format_to_buffer(std::span<char>(buffer), "%*.*lf%c", width - 1, decimals, value, sign);
  }
  return std::string(buffer.begin(), buffer.end());
}

std::string formatted(double value, size_t capacity, int16_t width, uint8_t decimals_byte,
                      char mode) {
  std::vector<char> buffer(capacity, '#');
  EXPECT_EQ(format_double(value, std::span<char>(buffer), width, decimals_byte, mode), 0);
  return std::string(buffer.begin(), buffer.end());
}

// Compares bytes because == takes 0.0 and -0.0 as equal; two NaNs match whatever their bits.
bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Values around the places where rounding turns: halves at every decimal,
// the digits just below and above them, negatives, zero of both signs, the
// ends of the integer path and beyond it, and amounts as payroll has them.
std::vector<double> sample_values() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.5,
                                1.5,
                                2.5,
                                1.005,
                                2.345,
                                0.285,
                                9.995,
                                99.995,
                                999.9999,
                                0.0000004,
                                0.0000005,
                                0.00000049999,
                                0.00000051,
                                0.0000015,
                                0.0000095,
                                0.00000999999,
                                1e-300,
                                4.9e-324,
                                123456789.125,
                                123456789.995,
                                999999999.994999,
                                999999999.995,
                                999999999.9999995,
                                999999999.99999999,
                                1e9,
                                1e9 + 0.005,
                                8161467082.125,
                                9398120874.0,
                                1e15 + 0.5,
                                9007199254740991.0,
                                9007199254740992.0,
                                1e20,
                                1e300,
                                INFINITY,
                                NAN,
                                0.1 + 0.2,
                                1234.5678,
                                65535.0,
                                2147483647.0};
  // Every amount of whole cents and of half cents up to 10.00.
  for (int cents = 0; cents <= 2000; ++cents) values.push_back(cents / 200.0);
  // Halves at each decimal place, at several magnitudes.
  for (int places = 0; places <= 7; ++places) {
    const double unit = std::pow(10.0, -places);
    for (const double whole : {0.0, 1.0, 7.0, 42.0, 999.0, 123456.0, 98765432.0}) {
      for (int digit = 0; digit < 10; ++digit) {
        // With whole 7, digit 3 and two places, the three values are 7.035, 7.034999999 and
        // 7.035000001: the half, just below it and just above.
        values.push_back(whole + (digit + 0.5) * unit);
        values.push_back(whole + digit * unit + unit * 0.4999999);
        values.push_back(whole + digit * unit + unit * 0.5000001);
      }
    }
  }
  // Random amounts over many magnitudes, as stored with four decimals and
  // as raw doubles.
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> exponent(-8.0, 12.0);
  for (int i = 0; i < 2500; ++i) {
    // The exponent is drawn evenly, not the amount, so small magnitudes come up as often as large
    // ones.
    const double raw = std::pow(10.0, exponent(random));
    values.push_back(raw);
    values.push_back(std::round(raw * 10000.0) / 10000.0);
  }
  // Fixed before the loop, since the loop lengthens the vector it reads from.
  const size_t positives = values.size();
  for (size_t i = 0; i < positives; ++i) values.push_back(-values[i]);
  return values;
}

const std::vector<double>& values() {
  static const std::vector<double> all = sample_values();
  return all;
}

constexpr char kModes[] = {'N', 'U', 'T'};

TEST(FormatDoubleFast, RoundsAsTheText) {
  for (const double v : values()) {
    for (int16_t decimals : {0, 1, 2, 3, 4, 5, 6, 7, 9, 0x12, 15}) {
      for (const char mode : kModes) {
        double expected = v;
        reference_round(&expected, decimals, mode);
        // round_value works in place, so each combination starts from a fresh copy of v.
        double got = v;
        ASSERT_EQ(round_value(&got, decimals, mode), 0);
        ASSERT_TRUE(same_double(got, expected))
            << "round_value(" << v << ", " << decimals << ", " << mode << ") gave " << got
            << ", the text gives " << expected;
      }
    }
  }
}

struct Layout {
  size_t capacity;
  int16_t width;
  uint8_t decimals_byte;
};

// The layouts include widths of zero and below, and capacities of 6 and 1 that cut the text.
TEST(FormatDoubleFast, WritesAsTheText) {
  const Layout layouts[] = {
      {40, 12, 2},   {40, 12, 0},    {40, 15, 4},   {40, 10, 6},    {40, 20, 7},
      {40, 14, 0x82}, {40, 14, 0x80}, {40, 0, 2},    {40, -3, 2},    {40, -3, 0x83},
      {6, 12, 2},    {1, 12, 2},     {40, 12, 1},   {300, 250, 5},  {40, 12, 0x10},
  };
  for (const double v : values()) {
    for (const Layout& layout : layouts) {
      for (const char mode : kModes) {
        const std::string expected =
            reference_format(v, layout.capacity, layout.width, layout.decimals_byte, mode);
        const std::string got = formatted(v, layout.capacity, layout.width, layout.decimals_byte, mode);
        ASSERT_EQ(got, expected) << "format_double(" << v << ", width " << layout.width
                                 << ", decimals byte " << int{layout.decimals_byte} << ", " << mode
                                 << ") in " << layout.capacity << " bytes";
      }
    }
  }
}

}  // namespace
