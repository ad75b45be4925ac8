/*
 * Formats the local time as short date and time texts: sys_date_time reads the clock and passes
 * its parts to date_time_texts.
 */
#include "system/clock.h"

#include <ctime>
#include <span>

#include "system/format.h"
#include "system/sys_call.h"

void date_time_texts(int year, int month, int day, int hour, int minute, char* date, char* time) {
  // The separator tells the centuries apart: 5 March 1999 gives 03/05/99, 5 March 2004 gives
  // 03.05.04.
  if (year < 2000) {
    format_to_buffer(std::span<char>(date, 10), "%02d/%02d/%02d", month, day, year - 1900);
  } else {
    format_to_buffer(std::span<char>(date, 10), "%02d.%02d.%02d", month, day, year % 100);
  }
  format_to_buffer(std::span<char>(time, 6), "%02d:%02d", hour, minute);
}

int16_t sys_date_time(char* date, char* time) {
  ensure_system_checked();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  date_time_texts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, date, time);
  return status::kOk;
}
