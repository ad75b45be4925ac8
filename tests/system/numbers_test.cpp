// Rounding on the decimal text, numbers in a fixed width with the sign
// column, and numbers read back from typed text.
#include "system/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

struct RoundCase {
  double value;
  int16_t decimals;
  char mode;
  double expected;
};

TEST(RoundValue, RoundsOnTheDecimalText) {
  const RoundCase cases[] = {
      {2.345, 2, 'N', 2.35},
      {2.345, 2, 'U', 2.35},
      {2.341, 2, 'U', 2.35},
      {2.340, 2, 'U', 2.34},
      {2.3401, 2, 'U', 2.34},    // only the first dropped digit counts
      {2.349, 2, 'T', 2.34},
      {-9.995, 2, 'N', -10.00},  // the carry passes the point and moves the sign
      {1.5, 0, 'N', 2},
      {2.5, 0, 'N', 3},          // half away from zero, never to even
      {-1.5, 0, 'N', -2},
      {-2.341, 2, 'U', -2.35},   // away from zero
      {-2.349, 2, 'T', -2.34},   // toward zero
      {1.005, 2, 'N', 1.01},     // 1.00499999... in binary, 1.005000 as text
      {0.285, 2, 'N', 0.29},
      {999.9999, 3, 'N', 1000.0},
      {9.99, 1, 'U', 10.0},
      {0.05, 1, 'U', 0.1},
      {123456789.125, 2, 'N', 123456789.13},
      {8161467082.125, 2, 'N', 8161467082.13},  // ten digits before the point
      {9398120874.0, 2, 'T', 9398120874.0},
      {2.349, 2, 'X', 2.34},     // any other mode truncates
      {2.345, 0x12, 'N', 2.35},  // only the low 4 bits count
      {1.23456789, 6, 'N', 1.234568},  // the 6-decimal text as written
      {1.23456789, 9, 'U', 1.234568},  // more than 6: the same
      {0.0000004, 6, 'N', 0.0},
      {7.0, 2, 'U', 7.0},
  };
  for (const RoundCase& c : cases) {
    double v = c.value;
    EXPECT_EQ(round_value(&v, c.decimals, c.mode), 0);
    EXPECT_EQ(v, c.expected) << c.value << " to " << c.decimals << " in mode " << c.mode;
  }
}

TEST(RoundValue, ZeroHasNoSign) {
  double v = -0.001;
  round_value(&v, 2, 'T');
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(std::signbit(v));
}

// Far beyond the amounts of any book, and beyond the 255 characters of the
// rounding text: the value is a whole number already and stays as it is.
TEST(RoundValue, LeavesHugeValuesAlone) {
  for (const double start : {1e254, 1e300, -1e300, 1.7976931348623157e308, 9007199254740993e10}) {
    SCOPED_TRACE(start);
    for (const char mode : {'N', 'U', 'T'}) {
      for (const int16_t decimals : {int16_t{0}, int16_t{2}, int16_t{9}}) {
        double v = start;
        EXPECT_EQ(round_value(&v, decimals, mode), 0);
        EXPECT_EQ(v, start) << mode << " " << decimals;
      }
    }
  }
}

TEST(RoundValue, LeavesInfinityAlone) {
  double v = INFINITY;
  round_value(&v, 2, 'N');
  EXPECT_TRUE(std::isinf(v));
}

std::string int_text(int16_t v, int16_t width, uint8_t flags) {
  char buffer[40];
  EXPECT_EQ(format_int(v, buffer, width, flags), 0);
  return buffer;
}

std::string long_text(int32_t v, int16_t width, uint8_t flags) {
  char buffer[40];
  EXPECT_EQ(format_long(v, buffer, width, flags), 0);
  return buffer;
}

std::string double_text(double v, int16_t width, uint8_t decimals_byte, char mode) {
  char buffer[80];
  EXPECT_EQ(format_double(v, buffer, width, decimals_byte, mode), 0);
  return buffer;
}

TEST(FormatNumbers, IntegersWithTheSignColumn) {
  struct Case {
    int16_t value;
    int16_t width;
    uint8_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {-32768, 7, 0, " 32768-"},
      {42, 6, 0, "   42 "},
      {42, 6, 0x80, "    42"},
      {-42, 6, 0, "   42-"},
      {-42, 6, 0x80, "   -42"},
      {0, 3, 0, " 0 "},
      {12345, 4, 0, "123 "},     // cut to the columns, never widened
      {-32768, 4, 0, "327-"},
      {12345, 3, 0x80, "123"},
      {-12345, 3, 0x80, "-12"},
      {32767, 6, 0x81, " 32767"},  // only bit 7 counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int_text(c.value, c.width, c.flags), c.expected) << c.value << " in " << c.width;
  }
}

TEST(FormatNumbers, LongsWithTheSignColumn) {
  struct Case {
    int32_t value;
    int16_t width;
    uint8_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {123456789, 11, 0, " 123456789 "},
      {-123456789, 10, 0, "123456789-"},
      {70000, 7, 0, " 70000 "},
      {70000, 5, 0x80, "70000"},
      {-70000, 8, 0x80, "  -70000"},
      {123456, 4, 0, "123 "},
      {INT32_MIN, 12, 0, " 2147483648-"},
      {INT32_MIN, 11, 0x80, "-2147483648"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(long_text(c.value, c.width, c.flags), c.expected) << c.value << " in " << c.width;
  }
}

TEST(FormatNumbers, DoublesRoundedWithTheSignColumn) {
  struct Case {
    double value;
    int16_t width;
    uint8_t decimals_byte;
    char mode;
    const char* expected;
  };
  const Case cases[] = {
      {2.345, 8, 2, 'N', "   2.35 "},
      {-9.995, 8, 2, 'N', "  10.00-"},
      {1234.5, 10, 0x82, 'N', "   1234.50"},
      {-1234.5, 10, 0x82, 'N', "  -1234.50"},
      {2.349, 6, 2, 'T', " 2.34 "},
      {2.341, 6, 2, 'U', " 2.35 "},
      {-2.341, 6, 2, 'U', " 2.35-"},
      {0.0, 6, 2, 'N', " 0.00 "},
      {-0.001, 6, 2, 'T', " 0.00 "},  // rounded to zero: no sign
      {5.0, 6, 0, 'N', "    5 "},     // no point without decimals
      {1234.5, 15, 4, 'N', "     1234.5000 "},
      {123456.789, 6, 2, 'N', "123456.79 "},  // decimals are kept: wider than 6
  };
  for (const Case& c : cases) {
    EXPECT_EQ(double_text(c.value, c.width, c.decimals_byte, c.mode), c.expected)
        << c.value << " in " << c.width;
  }
}

TEST(FormatNumbers, BufferCapacityBoundsTheText) {
  char small[5];
  format_long(123456789, small, 11, 0);
  EXPECT_STREQ(small, " 123");
  format_double(123456.789, small, 10, 2, 'N');
  EXPECT_STREQ(small, "1234");
}

TEST(ParseNumber, ReadsTypedText) {
  struct Case {
    const char* text;
    int16_t status;
    double expected;
  };
  const Case cases[] = {
      {"12-", 0, -12},
      {"  3.5  ", 0, 3.5},
      {"-12", 0, -12},
      {"- 5", 0, -5},
      {"5 -", 0, -5},
      {"+5", 0, 5},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"", 0, 0},
      {"   ", 0, 0},
      {"-", 0, 0},
      {"1e3", 0, 1000},
      {"12abc", 0, 12},      // reading stops at the first character that does not fit
      {"1,000", 0, 1},
      {"-x", 0, 0},          // only the first character is checked
      {"1234567.89", 0, 1234567.89},
      {"x1", 21, 0},
      {"$5", 21, 0},
      {" a", 21, 0},
      {"1e999", 21, 0},      // beyond any double
      {"1e-999", 0, 0},
  };
  for (const Case& c : cases) {
    double v = 77.0;
    EXPECT_EQ(parse_double(c.text, &v), c.status) << '"' << c.text << '"';
    EXPECT_EQ(v, c.status == 0 ? c.expected : 77.0) << '"' << c.text << '"';
  }
}

TEST(ParseNumber, IntegersAreTruncatedToTheirWidth) {
  struct Case {
    const char* text;
    int16_t expected_int;
    int32_t expected_long;
  };
  const Case cases[] = {
      {"32767", 32767, 32767},
      {"-32768", -32768, -32768},
      {"40000", -25536, 40000},
      {"-3.9", -3, -3},
      {"3.9-", -3, -3},
      {"3000000000", 24064, -1294967296},
      {"-2147483648", 0, INT32_MIN},
      {"0.4", 0, 0},
  };
  for (const Case& c : cases) {
    int16_t i = 0;
    int32_t l = 0;
    EXPECT_EQ(parse_int(c.text, &i), 0);
    EXPECT_EQ(parse_long(c.text, &l), 0);
    EXPECT_EQ(i, c.expected_int) << c.text;
    EXPECT_EQ(l, c.expected_long) << c.text;
  }
}

TEST(ParseNumber, FailuresLeaveTheOutputUntouched) {
  int16_t i = 99;
  int32_t l = 99;
  EXPECT_EQ(parse_int("x1", &i), 21);
  EXPECT_EQ(parse_long("", &l), 0);
  EXPECT_EQ(parse_long(" :5", &l), 21);
  EXPECT_EQ(i, 99);
  EXPECT_EQ(l, 0);

  double d = 99;
  EXPECT_EQ(parse_number("12", &d, 'Q'), 21);  // unknown storage type
  EXPECT_EQ(d, 99);
  EXPECT_EQ(parse_number("12.5", &d, 'F'), 0);
  EXPECT_EQ(d, 12.5);
}

}  // namespace
