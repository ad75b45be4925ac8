// Dates as day numbers and as eight-character date texts.
//
// Day 1 is 01/01/00 (1 January 1900), day 36525 is 12/31/99, day 36526 is
// 01.01.00 (1 January 2000) and day 73049 is 12.31.99: the separator of the
// text tells the century, '/' for the 1900s and '.' for the 2000s. In this
// count the year 1900 has a 29 February and the year 2000 has none; any other
// year divisible by 4 is a leap year. "00/00/00" and day 0 are the empty date.
#pragma once

#include <cstdint>

constexpr int32_t kLastDayOf1900s = 36525;
constexpr int32_t kLastDay = 73049;
constexpr const char* kEmptyDate = "00/00/00";

// The date text of a day number, in a static 9-byte buffer that the next call
// overwrites (copy it before calling again). Day numbers above 73049 give
// 12.31.99; 0 and below give the empty date.
const char* format_date(int32_t day);

// The day number of a date text MM/DD/YY or MM.DD.YY: the numbers are read at
// positions 0, 3 and 6, and a '.' at position 2 selects the 2000s. The exact
// inverse of format_date; "00/00/00" gives 0. A month outside 1 to 12 counts
// no days before it, and a text that ends early reads the missing numbers as 0.
int32_t parse_date(const char* text);
