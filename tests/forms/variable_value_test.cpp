// The form of a bound variable by its field's value type: what the display
// reads, entry writes and the report chooser does both with.
#include "forms/variable_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct Case {
  char type;
  double number;
  size_t size;
  double read_back;
};

TEST(VariableValue, NumbersInEachForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {'D', 1234.5678, 8, 1234.5678},
      {'F', -0.25, 8, -0.25},
      {'J', 36525.0, 8, 36525.0},  // a day number kept as a double
      {'I', 12.9, 2, 12.0},        // truncated toward zero
      {'I', -12.9, 2, -12.0},
      {'I', 70000.0, 2, 70000 - 65536},  // the low 16 bits
      {'L', 2000000000.0, 4, 2000000000.0},
      {'L', 1e12, 4, 2147483647.0},  // held to 32 bits
      {'L', nan, 4, 0.0},
      {'Y', 200.0, 1, 200.0},
      {'Y', 300.0, 1, 44.0},  // the low byte
      {'T', 5.0, 0, 0.0},     // a text holds no number
      {'C', 5.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.number));
    EXPECT_EQ(variable_number_size(c.type), c.size);
    alignas(8) uint8_t variable[16];
    std::memset(variable, 0xAA, sizeof variable);
    encode_variable_number(c.type, c.number, variable);
    EXPECT_EQ(decode_variable_number(c.type, variable), c.read_back);
    // Nothing past the variable's own bytes is written.
    for (size_t i = c.size; i < sizeof variable; ++i) EXPECT_EQ(variable[i], 0xAA) << i;
  }
}

TEST(VariableValue, FormsAreTheMachineTypes) {
  alignas(8) uint8_t variable[8] = {};
  encode_variable_number('I', -2, variable);
  int16_t short_value = 0;
  std::memcpy(&short_value, variable, sizeof short_value);
  EXPECT_EQ(short_value, -2);

  encode_variable_number('L', 123456, variable);
  int32_t long_value = 0;
  std::memcpy(&long_value, variable, sizeof long_value);
  EXPECT_EQ(long_value, 123456);

  encode_variable_number('J', 40000, variable);
  double day = 0.0;
  std::memcpy(&day, variable, sizeof day);
  EXPECT_EQ(day, 40000.0);
}

}  // namespace
