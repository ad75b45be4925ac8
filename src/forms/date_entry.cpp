// Typed dates into full date texts.
#include "forms/date_entry.h"

#include <cstring>
#include <span>

#include "forms/dates.h"
#include "forms/screen_formats.h"
#include "system/format.h"
#include "system/station_config.h"

namespace {

constexpr int kDateLength = 8;
constexpr char kSlash = '/';
constexpr char kDot = '.';

// Days of each month; February is set for the year being checked.
int month_length(int month, int year, char separator) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0 && !(year == 0 && separator == kDot)) return 29;
  return kDays[month - 1];
}

// The two-digit number at text[at], or -1 when the two characters are not
// both digits.
int two_digits(const char* text, int at) {
  const char tens = text[at];
  const char units = text[at + 1];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  return (tens - '0') * 10 + (units - '0');
}

}  // namespace

void normalise_date() {
  char* text = format_state().field_text;
  text[kFieldTextSize - 1] = 0;
  // Today's date: eight characters with their own separator.
  char today[kDateLength + 1] = {};
  std::strncpy(today, station_text(station::kWorkingDate), kDateLength);
  if (std::strlen(today) < kDateLength) std::memset(today, ' ', kDateLength);
  const char today_separator = today[2] == kDot ? kDot : kSlash;

  if (text[0] == kDot) std::memcpy(text, today, kDateLength + 1);

  const int length = static_cast<int>(std::strlen(text));
  int day = -1;
  int year = -1;
  char separator = kSlash;
  switch (length) {
    case 4:  // MMDD
      day = two_digits(text, 2);
      year = two_digits(today, 6);
      separator = today_separator;
      break;
    case 5:  // MM/DD or MM.DD
      day = two_digits(text, 3);
      year = two_digits(today, 6);
      if (text[2] == kDot) separator = kDot;
      break;
    case 6:  // MMDDYY
      day = two_digits(text, 2);
      year = two_digits(text, 4);
      separator = today_separator;
      break;
    case 8:  // MM/DD/YY or MM.DD.YY
      day = two_digits(text, 3);
      year = two_digits(text, 6);
      if (text[2] == kDot) separator = kDot;
      break;
    default:
      break;
  }
  const int month = length >= 2 ? two_digits(text, 0) : -1;
  const std::span<char> buffer(text, kFieldTextSize);
  if (year < 0 || month < 1 || month > 12 || day < 1 ||
      day > month_length(month, year, separator)) {
    format_to_buffer(buffer, "%s", kEmptyDate);
    return;
  }
  format_to_buffer(buffer, "%02d%c%02d%c%02d", month, separator, day, separator, year);
}
