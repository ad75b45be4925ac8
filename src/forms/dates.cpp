// Day numbers to date texts and back.
#include "forms/dates.h"

#include <cstring>

#include "system/format.h"

namespace {

// The text format_date returns, kept until its next call.
struct DateState {
  char text[9] = "";
};

DateState g_dates;

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Numbers in a date text never need more; larger ones stop growing here.
constexpr int kNumberCeiling = 99999;

// The decimal number at position offset, read as atoi reads it (white space,
// a sign, digits); 0 when the text ends before the position.
int number_at(const char* text, size_t length, size_t offset) {
  if (offset >= length) return 0;
  const char* p = text + offset;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < kNumberCeiling) n = n * 10 + (*p - '0');
    ++p;
  }
  return negative ? -n : n;
}

}  // namespace

const char* format_date(int32_t day) {
  if (day > kLastDay) day = kLastDay;
  if (day <= 0) {
    std::memcpy(g_dates.text, kEmptyDate, sizeof g_dates.text);
    return g_dates.text;
  }
  char separator = '/';
  if (day > kLastDayOf1900s) {
    day -= kLastDayOf1900s;
    separator = '.';
  }
  // Year 0 of the 1900s is a leap year in this count, year 0 of the 2000s is not.
  int year = 0;
  bool leap = false;
  for (;;) {
    leap = year % 4 == 0 && !(year == 0 && separator == '.');
    const int length = leap ? 366 : 365;
    if (day <= length) break;
    day -= length;
    ++year;
  }
  const int month_length[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (month < 11 && day > month_length[month]) {
    day -= month_length[month];
    ++month;
  }
  format_to_buffer(g_dates.text, "%02d%c%02d%c%02d", month + 1, separator, day, separator, year);
  return g_dates.text;
}

int32_t parse_date(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  const bool dotted = length > 2 && text[2] == '.';
  const int m = number_at(text, length, 0);
  const int d = number_at(text, length, 3);
  const int y = number_at(text, length, 6);
  const int before = m >= 1 && m <= 12 ? kDaysBeforeMonth[m - 1] : 0;
  const bool early_in_leap_year = y % 4 == 0 && m <= 2;

  int32_t t = 365 * y + y / 4 + before + d;
  if (!dotted) {
    // Years 0, 4, 8, ... are leap years: y / 4 + 1 leap days up to and
    // including year y, less year y's own before March.
    t += 1;
    if (early_in_leap_year) t -= 1;
  } else {
    // Year 0 of the 2000s has no 29 February: y / 4 leap days in years 4 to
    // y, less year y's own before March.
    if (y != 0 && early_in_leap_year) t -= 1;
    t += kLastDayOf1900s;
  }
  return t;
}
