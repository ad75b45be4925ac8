/*
 * Converts between a double and the stored bytes of a variable; the size, the write and the read
 * each switch on the same type letter, so a new letter has to be added to all three.
 */
#include "forms/variable_value.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Truncation toward zero, held to the range of a 32-bit integer (a value
// that is not a number gives 0). The narrower forms keep its low bytes, as
// an integer of that width would.
int32_t whole_number(double number) {
  // Tested first because comparisons with NaN are false: it would pass both limits below and reach
  // the cast, which is undefined for it.
  if (std::isnan(number)) return 0;
  if (number >= 2147483647.0) return INT32_MAX;
  if (number <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(number);
}

}  // namespace

size_t variable_number_size(char type) {
  switch (type) {
    case 'D':
    case 'F':
    case 'J':
      return sizeof(double);
    case 'I':
      return sizeof(int16_t);
    case 'L':
      return sizeof(int32_t);
    case 'Y':
      return 1;
    default:
      return 0;
  }
}

void encode_variable_number(char type, double number, void* variable) {
  auto* bytes = static_cast<uint8_t*>(variable);
  switch (type) {
    case 'D':
    case 'F':
    case 'J':
      // The byte copy lets variable sit at any address; it needs room for
      // variable_number_size(type) bytes.
      std::memcpy(bytes, &number, sizeof number);
      break;
    case 'I': {
      // 40000 is stored as -25536, and 3e9, first held to 2147483647, as -1.
      const auto value = static_cast<int16_t>(whole_number(number));
      std::memcpy(bytes, &value, sizeof value);
      break;
    }
    case 'L': {
      const int32_t value = whole_number(number);
      std::memcpy(bytes, &value, sizeof value);
      break;
    }
    case 'Y':
      bytes[0] = static_cast<uint8_t>(whole_number(number));
      break;
    default:
      break;
  }
}

double decode_variable_number(char type, const void* variable) {
  const auto* bytes = static_cast<const uint8_t*>(variable);
  switch (type) {
    case 'D':
    case 'F':
    case 'J': {
      double value = 0.0;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case 'I': {
      int16_t value = 0;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case 'L': {
      int32_t value = 0;
      std::memcpy(&value, bytes, sizeof value);
      return value;
    }
    case 'Y':
      // Read as unsigned: -1 is written as 255 and comes back as 255.
      return bytes[0];
    default:
      return 0.0;
  }
}
