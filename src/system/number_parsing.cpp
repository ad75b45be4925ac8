// Numbers read back from typed text.
#include <charconv>
#include <cmath>
#include <cstring>

#include "system/numbers.h"

namespace {

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Exponents are read up to this size; anything larger is out of range either way.
constexpr int kExponentCeiling = 100000;

// The low 16 or 32 bits of the integer part of a finite value, as a cast
// of the old run-time library kept them. fmod is exact here.
int16_t truncate_to_16_bits(double v) {
  const double low = std::fmod(std::trunc(v), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(low)));
}

int32_t truncate_to_32_bits(double v) {
  const double low = std::fmod(std::trunc(v), 4294967296.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

}  // namespace

bool read_decimal(std::string_view text, double* value) {
  *value = 0.0;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && is_white_space(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t number_start = i;

  // Mantissa. The decimal order of its first significant digit tells an
  // overflow from an underflow when the conversion is out of range.
  int integer_digits = 0;   // significant digits before the point
  int leading_zeros = 0;    // zeros after the point before the first significant digit
  bool significant = false;
  int digits = 0;
  while (i < n && is_decimal_digit(text[i])) {
    if (text[i] != '0') significant = true;
    if (significant) ++integer_digits;
    ++digits;
    ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_decimal_digit(text[i])) {
      if (!significant) {
        if (text[i] == '0') {
          ++leading_zeros;
        } else {
          significant = true;
        }
      }
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return true;  // no number at all reads as 0

  // An exponent counts only when digits follow the 'e' and its sign.
  int exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool exponent_negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      exponent_negative = text[j] == '-';
      ++j;
    }
    if (j < n && is_decimal_digit(text[j])) {
      while (j < n && is_decimal_digit(text[j])) {
        if (exponent < kExponentCeiling) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (exponent_negative) exponent = -exponent;
      i = j;
    }
  }
  if (!significant) return true;  // zero, whatever its exponent

  double magnitude = 0.0;
  const auto result =
      std::from_chars(text.data() + number_start, text.data() + i, magnitude, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const int order = integer_digits > 0 ? integer_digits - 1 + exponent : exponent - leading_zeros - 1;
    if (order > 0) return false;  // beyond the largest double
    magnitude = 0.0;              // below the smallest: zero
  } else if (result.ec != std::errc()) {
    return true;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

int16_t parse_number(const char* text, void* out, char type) {
  if (text == nullptr) return kNotANumber;
  std::string_view s(text);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty()) {
    const char c = s.front();
    if (!is_decimal_digit(c) && c != '+' && c != '-' && c != '.') return kNotANumber;
  }
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (!s.empty() && s.back() == '-') {
    negative = true;
    s.remove_suffix(1);
  }
  double v = 0.0;
  if (!read_decimal(s, &v)) return kNotANumber;
  if (negative) v = -v;
  if (v == 0.0) v = 0.0;  // no minus zero

  switch (type) {
    case 'D':
    case 'F':
      if (out != nullptr) std::memcpy(out, &v, sizeof v);
      return 0;
    case 'I': {
      const int16_t i = truncate_to_16_bits(v);
      if (out != nullptr) std::memcpy(out, &i, sizeof i);
      return 0;
    }
    case 'L': {
      const int32_t l = truncate_to_32_bits(v);
      if (out != nullptr) std::memcpy(out, &l, sizeof l);
      return 0;
    }
    default:
      return kNotANumber;
  }
}

int16_t parse_int(const char* text, int16_t* out) { return parse_number(text, out, 'I'); }
int16_t parse_long(const char* text, int32_t* out) { return parse_number(text, out, 'L'); }
int16_t parse_double(const char* text, double* out) { return parse_number(text, out, 'D'); }
