// Day numbers and date texts.
#include "forms/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

TEST(Dates, TextsOfDayNumbers) {
  struct Case {
    int32_t day;
    const char* text;
  };
  const Case cases[] = {
      {0, "00/00/00"},      {-5, "00/00/00"},     {1, "01/01/00"},      {59, "02/28/00"},
      {60, "02/29/00"},     {61, "03/01/00"},     {366, "12/31/00"},    {367, "01/01/01"},
      {35124, "02/29/96"},  {36525, "12/31/99"},  {36526, "01.01.00"},  {36584, "02.28.00"},
      {36585, "03.01.00"},  {36890, "12.31.00"},  {38045, "02.29.04"},  {73049, "12.31.99"},
      {73050, "12.31.99"},  {1000000, "12.31.99"},
  };
  for (const Case& c : cases) EXPECT_STREQ(format_date(c.day), c.text) << c.day;
}

TEST(Dates, DayNumbersOfTexts) {
  struct Case {
    const char* text;
    int32_t day;
  };
  const Case cases[] = {
      {"00/00/00", 0},     {"01/01/00", 1},     {"02/29/00", 60},    {"03/01/00", 61},
      {"12/31/99", 36525}, {"01.01.00", 36526}, {"02.29.00", 36585},  // the same day as 03.01.00
      {"03.01.00", 36585}, {"02.29.04", 38045}, {"12.31.99", 73049},
      {"12/31", 366},      // a text that ends early reads its year as 0 (a leap year)
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date(c.text), c.day) << c.text;
}

// The day count is the calendar with two settled differences: 1900 has a
// 29 February (day 60) and 2000 has none.
std::string calendar_text(int32_t day) {
  using namespace std::chrono;
  const bool twenty_first = day > kLastDayOf1900s;
  int32_t offset = twenty_first ? day - kLastDayOf1900s : day;
  if (!twenty_first && offset == 60) return "02/29/00";
  if (!twenty_first && offset > 60) offset -= 1;  // after the 29 February the calendar has not
  if (twenty_first && offset >= 60) offset += 1;  // after the 29 February the count has not
  const sys_days base = sys_days{year{twenty_first ? 1999 : 1899} / December / 31};
  const year_month_day date{base + days{offset}};
  char text[16];
  const char separator = twenty_first ? '.' : '/';
  std::snprintf(text, sizeof text, "%02u%c%02u%c%02d", static_cast<unsigned>(date.month()), separator,
                static_cast<unsigned>(date.day()), separator, static_cast<int>(date.year()) % 100);
  return text;
}

TEST(Dates, EveryDayFollowsTheCalendarAndReadsBack) {
  for (int32_t day = 1; day <= kLastDay; ++day) {
    const std::string text = format_date(day);
    ASSERT_EQ(text, calendar_text(day)) << day;
    ASSERT_EQ(parse_date(text.c_str()), day) << text;
  }
}

TEST(Dates, TheTextIsKeptInOneStaticBuffer) {
  const char* first = format_date(1);
  const char* second = format_date(36526);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "01.01.00");
}

}  // namespace
