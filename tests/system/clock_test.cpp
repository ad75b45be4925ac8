/*
 * Checks the date and time texts on both sides of the year 2000: the 1990s dates are joined by
 * slashes, those from 2000 on by points, with two-digit years and a 24-hour clock.
 */
#include "system/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClockTest, DateAndTimeTexts) {
  struct Case {
    int year, month, day, hour, minute;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {1994, 3, 2, 14, 5, "03/02/94", "14:05"},
      {1999, 12, 31, 23, 59, "12/31/99", "23:59"},
      {2000, 1, 1, 0, 0, "01.01.00", "00:00"},
      {2026, 7, 4, 9, 30, "07.04.26", "09:30"},
  };
  for (const Case& c : cases) {
    char date[10] = {};
    char time[6] = {};
    date_time_texts(c.year, c.month, c.day, c.hour, c.minute, date, time);
    EXPECT_STREQ(date, c.date);
    EXPECT_STREQ(time, c.time);
  }
}

}  // namespace
