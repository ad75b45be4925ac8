#include "system/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "system/terminal.h"

namespace {

// Runs the engine into a roomy buffer; embedded zero bytes stay in the result.
std::string format(const char* pattern, const std::vector<FormatArg>& args) {
  char buffer[1024];
  const int n = format_to_buffer_args(buffer, pattern, FormatArgs{args.data(), static_cast<int>(args.size())});
  return std::string(buffer, static_cast<size_t>(n));
}

struct FormatCase {
  const char* pattern;
  std::vector<FormatArg> args;
  std::string expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.pattern << '"'; }

class FormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCases, ProducesText) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(format(c.pattern, c.args), c.expected) << "pattern \"" << c.pattern << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Integers, FormatCases,
    ::testing::Values(
        FormatCase{"%d|%d|%d", {1234, -1234, 0}, "1234|-1234|0"},
        // 16-bit unless 'l' says 32.
        FormatCase{"%d", {70000}, "4464"},
        FormatCase{"%ld", {70000}, "70000"},
        FormatCase{"%ld", {-2147483647 - 1}, "-2147483648"},
        FormatCase{"%d", {-32768}, "-32768"},
        FormatCase{"%u|%x|%o", {-1, -1, -1}, "65535|ffff|177777"},
        FormatCase{"%o|%x|%lx", {8, 255, 255}, "10|ff|ff"},
        FormatCase{"%lx|%lu", {-1, 2147483648LL}, "ffffffff|2147483648"},
        FormatCase{"%lo", {4294967295LL}, "37777777777"},
        // Precision cuts integer text like any other: the first digits stay.
        FormatCase{"%.2d|%.2d|%.0d|", {12345, -123, 5}, "12|-1||"},
        FormatCase{"%5d|%-5d|%05d", {-12, -12, -12}, "  -12|-12  |00-12"},
        FormatCase{"%-05d|", {7}, "7    |"},
        // The flags are read as minus then zero; a minus after the zero is
        // the conversion character and takes no value.
        FormatCase{"%0-5d", {7}, "-5d"},
        FormatCase{"%08.3ld", {123456}, "00000123"}));

INSTANTIATE_TEST_SUITE_P(
    TextAndCharacters, FormatCases,
    ::testing::Values(
        FormatCase{"%-6s|", {"ab"}, "ab    |"},
        FormatCase{"%6s|%06s", {"ab", "ab"}, "    ab|0000ab"},
        FormatCase{"%5.5s|%.2s|%.0s|", {"abcdefgh", "abc", "abc"}, "abcde|ab||"},
        FormatCase{"%3s", {"abcdef"}, "abcdef"},
        FormatCase{"%c%c", {'A', 0x142}, "AB"},
        // A zero character sends nothing but is one character wide.
        FormatCase{"[%3c][%-3c][%c]", {0, 0, 0}, "[  ][  ][]"},
        FormatCase{"%c%*r%c", {'+', 5, '-', '+'}, "+-----+"},
        FormatCase{"%25r|", {' '}, std::string(25, ' ') + "|"},
        FormatCase{"%*r", {10, '-'}, "----------"},
        // Without a width nothing is drawn, but the value is used up.
        FormatCase{"%r%d", {'x', 7}, "7"},
        // Always right-justified, so a minus flag changes nothing.
        FormatCase{"%-3r|%3R", {'*', '='}, "***|==="},
        FormatCase{"%%|%5%|%q|%y%d", {3}, "%|    %|q|y3"},
        // A '%' at the very end, or in the middle of a specification, ends
        // the output.
        FormatCase{"abc%", {}, "abc"},
        FormatCase{"ab%-05.2l", {1}, "ab"}));

INSTANTIATE_TEST_SUITE_P(
    StarAndMissingValues, FormatCases,
    ::testing::Values(
        FormatCase{"%*d|%-*d|", {5, 42, 4, 42}, "   42|42  |"},
        FormatCase{"%.*s|%*.*s|", {2, "abcdef", 4, 1, "xyz"}, "ab|   x|"},
        // A negative width gives no padding, right or left; a negative
        // precision is none.
        FormatCase{"%*d|%.*s|", {-5, 42, -1, "abcdef"}, "42|abcdef|"},
        FormatCase{"%-*s|%*r|", {-5, "ab", -5, '-'}, "ab||"},
        // Values past the end read as 0 and "".
        FormatCase{"%d|%s|%c|%f|%*d", {}, "0|||0.000000|0"},
        FormatCase{"%d %d %d", {1}, "1 0 0"},
        // A value of the wrong kind reads as 0 or ""; numbers pass between
        // integer and floating-point conversions.
        FormatCase{"%d|%s|%e", {"12", 5, "1.5"}, "0||0.000000e+00"},
        FormatCase{"%f|%.1e", {2, -3}, "2.000000|-3.0e+00"},
        FormatCase{"%d|%d|%ld", {3.9, -3.9, 70000.7}, "3|-3|70000"}));

INSTANTIATE_TEST_SUITE_P(
    FloatingPoint, FormatCases,
    ::testing::Values(
        FormatCase{"%.2f", {2.345}, "2.35"},
        FormatCase{"%.0f|%.0f", {3.7, 0.7}, "4|1"},
        FormatCase{"%f", {0.5}, "0.500000"},
        FormatCase{"%06.2f|%08.2f", {3.14159, -1.5}, "003.14|000-1.50"},
        FormatCase{"%-8.1f|", {2.26}, "2.3     |"},
        FormatCase{"%f|%lf", {-1.5, 1.0}, "-1.500000|1.000000"},
        // Rounding that carries into a new leading digit.
        FormatCase{"%.2f|%.1f|%.2f", {99.999, 9.96, 0.0996}, "100.00|10.0|0.10"},
        // Values below 1: leading zeros, and only zeros when nothing of the
        // value reaches the precision.
        FormatCase{"%.2f|%.2f|%.3f", {0.005, 0.0001, 0.0626}, "0.01|0.00|0.063"},
        FormatCase{"%.0f", {0.3}, "0."},
        FormatCase{"%e|%E", {0.0, 1.0}, "0.000000e+00|E"},
        FormatCase{"%.2e|%.0e", {1234.5, 5.0}, "1.23e+03|5e+00"},
        FormatCase{"%e|%e", {1e100, 1.5e-7}, "1.000000e+100|1.500000e-07"},
        FormatCase{"%.1e", {9.96}, "1.0e+01"},
        FormatCase{"%12.3e|", {-0.000123}, "  -1.230e-04|"},
        // %g keeps its trailing zeros and turns into the e form below
        // 10^-4 and above 10^p.
        FormatCase{"%g|%g|%g", {100.0, 0.0001234, 0.00001234}, "100.000|0.000123400|1.23400e-05"},
        FormatCase{"%g|%g", {1234567.0, 12345678.0}, "1234567|1.23457e+07"},
        FormatCase{"%.3g|%.0g|%.0g", {9.9996, 5.0, 1e10}, "10.00|5|1e+10"},
        // Precision does not cut floating-point text.
        FormatCase{"%.1f", {123456.0}, "123456.0"},
        FormatCase{"%f|%f|%5.1f|%e", {NAN, -INFINITY, INFINITY, INFINITY}, "nan|-inf|  inf|inf"},
        FormatCase{"%.20f", {0.1}, "0.10000000000000000000"},
        // All sixteen digits of a large amount are its own, not noise of the
        // normalising divisions.
        FormatCase{"%.6f|%.6f", {8161467082.125, 9398120874.0}, "8161467082.125000|9398120874.000000"},
        FormatCase{"%.11e", {46458117485750000.0}, "4.64581174858e+16"},
        // The digits are those of the amount as typed, so its halves round
        // up whichever side of them the binary fraction lies.
        FormatCase{"%.2f|%.1f|%.1f", {55071.855, 8964248.95, 0.95}, "55071.86|8964249.0|1.0"}));

TEST(FormatFloat, DigitsFromTheSeventeenthOnAreZero) {
  const std::string text = format("%.25f", {1.0 / 3.0});
  ASSERT_EQ(text.size(), 27u);
  EXPECT_EQ(text.substr(0, 17), "0.333333333333333");
  EXPECT_EQ(text.substr(18), "000000000");
}

TEST(FormatFloat, OverlongTextIsCutAt255Characters) {
  // %f of 1e300 would need 308 characters.
  const std::string f = format("%f", {1e300});
  EXPECT_EQ(f.size(), 255u);
  EXPECT_EQ(f.substr(0, 4), "1000");
  // An e conversion keeps its exponent and loses mantissa digits instead.
  const std::string e = format("%.300e", {-2.5});
  EXPECT_LE(e.size(), 255u);
  EXPECT_GE(e.size(), 250u);
  EXPECT_EQ(e.substr(0, 5), "-2.50");
  EXPECT_EQ(e.substr(e.size() - 4), "e+00");
  // Width still counts from the cut text.
  EXPECT_EQ(format("%260f", {1e300}).substr(0, 6), "     1");
}

// The buffer gets at most capacity - 1 characters and its terminator; the
// bytes behind the capacity stay as they were.
TEST(FormatToBuffer, CutsAtCapacity) {
  struct Case {
    size_t capacity;
    const char* pattern;
    std::string expected;
  };
  const Case cases[] = {
      {5, "abcdefgh", "abcd"},
      {9, "abcdefgh", "abcdefgh"},
      {1, "abc", ""},
      {16, "%300d", std::string(15, ' ')},
      {6, "%-20s", "xyz  "},
  };
  for (const Case& c : cases) {
    char area[64];
    std::memset(area, '#', sizeof area);
    const FormatArg value("xyz");
    const int n = format_to_buffer_args(std::span<char>(area, c.capacity), c.pattern, FormatArgs{&value, 1});
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.pattern;
    EXPECT_EQ(std::string(area), c.expected) << c.pattern;
    for (size_t i = c.capacity; i < sizeof area; ++i) ASSERT_EQ(area[i], '#') << c.pattern << " at " << i;
  }
  char untouched = '#';
  EXPECT_EQ(format_to_buffer(std::span<char>(&untouched, 0), "abc"), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(FormatToBuffer, VariadicFrontEndPacksItsArguments) {
  char buffer[40];
  std::string name = "QXPR";
  const uint8_t number = 22;
  EXPECT_EQ(format_to_buffer(buffer, "%s%4s%02d%02d.OVR", "/p/", name, number, 2), 15);
  EXPECT_STREQ(buffer, "/p/QXPR2202.OVR");
}

struct Captured {
  std::string text;
};

void capture_sink(int ch, void* context) { static_cast<Captured*>(context)->text.push_back(static_cast<char>(ch)); }

// The count is of characters sent; a zero %c sends nothing, its padding does.
TEST(FormatText, CountsCharactersSentToTheSink) {
  const FormatArg values[] = {FormatArg(0), FormatArg(0), FormatArg('-')};
  Captured out;
  EXPECT_EQ(format_text(capture_sink, &out, "[%c][%3c]%2r", FormatArgs{values, 3}), 8);
  EXPECT_EQ(out.text, "[][  ]--");
  EXPECT_EQ(format_text(capture_sink, &out, nullptr, FormatArgs{}), 0);
}

TEST(FormatText, IsDigit) {
  EXPECT_EQ(is_digit('0'), 1);
  EXPECT_EQ(is_digit('9'), 1);
  EXPECT_EQ(is_digit('/'), 0);
  EXPECT_EQ(is_digit(':'), 0);
  EXPECT_EQ(is_digit(0), 0);
}

// Keeps what the console path sends to the terminal.
class CapturingTerminal : public TerminalDevice {
 public:
  void write(const char* bytes, size_t count) override { output.append(bytes, count); }
  int read_byte(int) override { return -1; }
  std::string output;
};

TEST(FormatToConsole, SendsCarriageReturnBeforeEveryLineFeed) {
  CapturingTerminal terminal;
  install_terminal_device(&terminal);
  EXPECT_EQ(format_to_console("a\nb"), 3);
  EXPECT_EQ(format_to_console("%s\n\n%d", "x", 5), 4);
  install_terminal_device(nullptr);
  // format_to_console flushes, so everything has reached the terminal.
  EXPECT_EQ(terminal.output, "a\r\nbx\r\n\r\n5");
}

}  // namespace
