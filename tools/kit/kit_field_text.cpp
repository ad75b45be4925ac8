/*
 * Converts single fields between the record buffer of an open file and the text of a cell, in both
 * directions. kit_field_text fetches a value by its storage type and formats it;
 * kit_store_field_text looks the field up and hands the cell to the store helper for that type,
 * which checks the text before it stores. Amounts are compared once more after storing, because
 * the store may round. Both directions work on the record buffer behind handle; reading and
 * writing the record itself is left to the caller.
 */
#include "kit_field_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "datafiles/definitions.h"
#include "forms/dates.h"
#include "source_document.h"
#include "system/bytes.h"
#include "system/terminal.h"

namespace {

constexpr int kMostDecimals = 4;
constexpr int64_t kFixedScale = 10000;  // 'F' keeps the amount times 10^4
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2099;

// Strips spaces only; a tab stays and makes the number and date readers refuse the cell.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Leading spaces stay, since they belong to the text; only the padding at the end goes.
std::string without_padding(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool is_digit_char(char c) { return c >= '0' && c <= '9'; }

// A decimal number as written in a cell: an optional sign, digits and an
// optional fraction. The parts, without the sign.
struct DecimalText {
  bool negative = false;
  std::string whole;     // without leading zeros ("" for none)
  std::string fraction;  // without trailing zeros
};

// Needs at least one digit and nothing left over: "-", "." and "1e5" are refused, while "5." and
// ".5" pass. "-007.50" gives negative, whole "7" and fraction "5"; a zero gives two empty strings.
// Keeping digits instead of a double lets the callers count decimals without rounding.
bool read_decimal(const std::string& text, bool fraction_allowed, DecimalText* number) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    number->negative = text[at] == '-';
    ++at;
  }
  size_t digits = 0;
  std::string whole;
  while (at < text.size() && is_digit_char(text[at])) {
    whole += text[at++];
    ++digits;
  }
  std::string fraction;
  if (fraction_allowed && at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit_char(text[at])) {
      fraction += text[at++];
      ++digits;
    }
  }
  if (digits == 0 || at != text.size()) return false;
  const size_t first = whole.find_first_not_of('0');
  number->whole = first == std::string::npos ? "" : whole.substr(first);
  const size_t last = fraction.find_last_not_of('0');
  number->fraction = last == std::string::npos ? "" : fraction.substr(0, last + 1);
  return true;
}

// The decimal as an integer of units of 10^-decimals, false when it does
// not fit into limit (the sign counted).
bool scaled_integer(const DecimalText& number, int decimals, int64_t limit, int64_t* value) {
  // Trailing zeros are gone already, so 1.50000 counts as one decimal and passes where 4 are kept.
  if (static_cast<int>(number.fraction.size()) > decimals) return false;
  // Eighteen digits stay below 10^18, so the loop over the whole part cannot overflow; leading
  // zeros have been dropped and do not count.
  if (number.whole.size() > 18) return false;
  int64_t n = 0;
  for (char c : number.whole) n = n * 10 + (c - '0');
  // Appends one digit per decimal, a zero where the fraction is shorter: 12.5 with 4 decimals goes
  // 12, 125, 1250, 12500, 125000.
  for (int i = 0; i < decimals; ++i) {
    if (n > std::numeric_limits<int64_t>::max() / 10) return false;
    n = n * 10 + (i < static_cast<int>(number.fraction.size()) ? number.fraction[i] - '0' : 0);
  }
  if (number.negative) n = -n;
  // The range is that of a two's complement integer: a limit of 32767 admits -32768. A caller that
  // wants no negative values has to test for them itself.
  if (n > limit || n < -limit - 1) return false;
  *value = n;
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string utf8_of_bytes(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    char encoded[4];
    const int n = cp437_to_utf8(bytes[i], encoded);
    text.append(encoded, static_cast<size_t>(n));
  }
  return text;
}

bool store_number(const DictionaryField& field, const std::string& cell, int16_t handle,
                  std::string* fault) {
  const std::string text = trimmed(cell);
  if (field.storage_type == kStoreDouble && (text == "nan" || text == "inf" || text == "-inf")) {
    // What an export writes for a double that is no number (bytes a
    // program never stored), so that it comes back as it went out.
    const double value = text == "nan"   ? std::numeric_limits<double>::quiet_NaN()
                         : text == "inf" ? std::numeric_limits<double>::infinity()
                                         : -std::numeric_limits<double>::infinity();
    // Returns before the comparison further down, which a NaN could never pass, being unequal to
    // itself.
    store_field(field.record_type, field.number, &value, handle);
    return true;
  }
  DecimalText number;
  // A blank cell skips the reading and leaves number empty, which is stored as 0.
  if (!text.empty() && !read_decimal(text, true, &number)) {
    *fault = text + " is not a number";
    return false;
  }
  if (static_cast<int>(number.fraction.size()) > kMostDecimals) {
    *fault = text + " has more than " + std::to_string(kMostDecimals) + " decimal places";
    return false;
  }
  if (field.storage_type == kStoreFixed) {
    int64_t units = 0;
    if (!scaled_integer(number, kMostDecimals, std::numeric_limits<int32_t>::max(), &units)) {
      *fault = text + " does not fit the field (-214748.3648 to 214748.3647)";
      return false;
    }
    const double value = static_cast<double>(units) / kFixedScale;
    // The old bytes are kept because the result can be judged only after storing: the field must
    // then hold units as a big-endian 32-bit integer, -42 for "-0.0042", or the old bytes go back.
    std::vector<uint8_t> before(field.length);
    FieldEntry* entry = find_field_entry(field.record_type, field.number, handle);
    std::memcpy(before.data(), field_bytes(*entry), field.length);
    store_field(field.record_type, field.number, &value, handle);
    if (get_be32s(field_bytes(*entry)) != units) {
      std::memcpy(field_bytes(*entry), before.data(), field.length);
      *fault = text + " cannot be stored exactly";
      return false;
    }
    return true;
  }
  // 'D': the double the text names; the store rounds it to 4 decimals, which
  // leaves a value of at most 4 decimals as it is.
  std::string normal = number.negative ? "-" : "";
  // Rebuilt from the parts, so strtod sees one plain form: "+007.50" becomes "7.5" and ".5"
  // becomes "0.5".
  normal += number.whole.empty() ? "0" : number.whole;
  if (!number.fraction.empty()) normal += "." + number.fraction;
  const double value = std::strtod(normal.c_str(), nullptr);
  if (!std::isfinite(value)) {
    *fault = text + " is too large for a number";
    return false;
  }
  store_field(field.record_type, field.number, &value, handle);
  double stored = 0;
  fetch_field(field.record_type, field.number, &stored, handle);
  if (stored != value) {
    *fault = text + " cannot be stored exactly (it would become " + kit_number_text(stored) + ")";
    return false;
  }
  return true;
}

bool store_integer(const DictionaryField& field, const std::string& cell, int16_t handle,
                   std::string* fault) {
  const std::string text = trimmed(cell);
  DecimalText number;
  // A blank cell counts as 0. A decimal point is refused even when nothing but zeros follow, as in
  // "5.0".
  if (!text.empty() && !read_decimal(text, false, &number)) {
    *fault = text + " is not a whole number";
    return false;
  }
  const bool small = field.storage_type == kStoreShort;
  const int64_t limit = small ? std::numeric_limits<int16_t>::max()
                              : std::numeric_limits<int32_t>::max();
  int64_t value = 0;
  if (!scaled_integer(number, 0, limit, &value)) {
    *fault = text + " does not fit the field (" + std::to_string(-limit - 1) + " to " +
             std::to_string(limit) + ")";
    return false;
  }
  // The variable handed over has the width of the storage type, 16 or 32 bits, the same that
  // kit_field_text fetches into.
  if (small) {
    const int16_t short_value = static_cast<int16_t>(value);
    store_field(field.record_type, field.number, &short_value, handle);
  } else {
    const int32_t long_value = static_cast<int32_t>(value);
    store_field(field.record_type, field.number, &long_value, handle);
  }
  return true;
}

bool store_date(const DictionaryField& field, const std::string& cell, int16_t handle,
                std::string* fault) {
  const std::string text = trimmed(cell);
  // Stays 0, the value for no date, when the cell is blank.
  int32_t day = 0;
  if (!text.empty() && !kit_day_of_iso_date(text, &day)) {
    // Only chooses the message: 2150-01-01 has the shape but a year outside the calendar,
    // 2026-02-30 has shape and year but names no day, and 30.2.2026 gets the hint how to write a
    // date.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    const int year = shaped ? std::atoi(text.substr(0, 4).c_str()) : 0;
    if (shaped && is_digit_char(text[0]) && (year < kFirstYear || year > kLastYear)) {
      *fault = text + " is outside the dates the system keeps (1900-01-01 to 2099-12-31)";
    } else {
      *fault = text + " is not a date" + (shaped ? "" : " (write YYYY-MM-DD)");
    }
    return false;
  }
  store_field(field.record_type, field.number, &day, handle);
  return true;
}

bool store_text(const DictionaryField& field, const std::string& cell, int16_t handle,
                std::string* fault) {
  const std::string text = without_padding(cell);
  std::string bytes;
  if (!source_bytes(text, &bytes)) {
    *fault = quoted(text) + " holds a character the stations cannot show";
    return false;
  }
  // kit_field_text reads up to the first NUL, so whatever follows one would be lost on the way
  // back.
  if (bytes.find('\0') != std::string::npos) {
    *fault = quoted(text) + " holds a NUL character";
    return false;
  }
  // Counts the converted bytes, not the UTF-8 bytes of the cell. A text that fills the field
  // exactly is accepted.
  if (bytes.size() > field.length) {
    *fault = quoted(text) + " is " + std::to_string(bytes.size()) +
             " characters long; the field holds " + std::to_string(field.length);
    return false;
  }
  store_field(field.record_type, field.number, bytes.c_str(), handle);
  return true;
}

bool store_bytes(const DictionaryField& field, const std::string& cell, int16_t handle,
                 std::string* fault) {
  std::vector<uint8_t> bytes;
  const std::string text = trimmed(cell);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find(' ', at);
    const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // Several spaces in a row give empty parts, so "1  2" still reads as two bytes.
    if (part.empty()) continue;
    DecimalText number;
    int64_t value = 0;
    // With a limit of 255 scaled_integer lets -256 to -1 through, hence the separate test for
    // negative values.
    if (!read_decimal(part, false, &number) || !scaled_integer(number, 0, 255, &value) ||
        value < 0) {
      *fault = text + " is not " +
               (field.length == 1 ? std::string("a number from 0 to 255")
                                  : std::to_string(field.length) + " numbers from 0 to 255");
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  // A blank cell clears the field to zero bytes; otherwise the count must match the field's
  // length, with nothing filled up or cut.
  if (bytes.empty()) bytes.assign(field.length, 0);
  if (bytes.size() != field.length) {
    *fault = text + " is not " + std::to_string(field.length) + " numbers from 0 to 255";
    return false;
  }
  store_field(field.record_type, field.number, bytes.data(), handle);
  return true;
}

}  // namespace

// Tries 0 to 4 decimals and takes the first text that reads back as the same double: 1234.5 fails
// as "1234" and succeeds as "1234.5". Zero, NaN and the infinities are settled beforehand, as they
// have texts of their own.
std::string kit_number_text(double value) {
  if (value == 0) return "0";  // also -0
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 digits before the point; with sign, point, 4 decimals and the NUL
  // that makes 316 characters.
  char text[400];
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  // More decimals than the field keeps: the value as the store would have
  // rounded it.
  std::snprintf(text, sizeof text, "%.*f", kMostDecimals, value);
  std::string rounded = text;
  while (rounded.back() == '0') rounded.pop_back();
  // The loop stops at the point, so zeros of the whole part survive: 100.00001 goes from
  // "100.0000" to "100." and then to "100".
  if (rounded.back() == '.') rounded.pop_back();
  // -0.00001 rounds to "-0.0000" and arrives here as "-0".
  return rounded == "-0" ? "0" : rounded;
}

std::string kit_iso_date(int32_t day) {
  if (day == 0) return "";
  if (day < 1 || day > kLastDay) return std::to_string(day);
  const char* date = format_date(day);  // MM/DD/YY, or MM.DD.YY from 2000 on
  // The separator alone tells the century of the two-digit year: "07.04.26" becomes 2026-07-04 and
  // "07/04/26" becomes 1926-07-04.
  const int century = date[2] == '.' ? 2000 : 1900;
  const int year = century + (date[6] - '0') * 10 + (date[7] - '0');
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%.2s-%.2s", year, date, date + 3);
  return text;
}

bool kit_day_of_iso_date(const std::string& text, int32_t* day) {
  *day = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Checks the positions around the two hyphens, since atoi and the format below would also take a
  // sign or a space.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit_char(text[i])) return false;
  }
  const int year = std::atoi(text.substr(0, 4).c_str());
  if (year < kFirstYear || year > kLastYear) return false;
  char date[16];
  // Builds the form format_date returns, with the century in the separator: 2026-07-04 becomes
  // "07.04.26" and 1999-12-31 becomes "12/31/99".
  std::snprintf(date, sizeof date, "%.2s%c%.2s%c%02d", text.c_str() + 5,
                year >= 2000 ? '.' : '/', text.c_str() + 8, year >= 2000 ? '.' : '/', year % 100);
  const int32_t found = parse_date(date);
  // The calendar's own conversion gives the text back only for a day it has.
  if (found < 1 || std::strcmp(format_date(found), date) != 0) return false;
  *day = found;
  return true;
}

std::string kit_field_text(const DictionaryField& field, int16_t handle) {
  const int16_t type = field.record_type;
  switch (field.storage_type) {
    case kStoreDouble:
    case kStoreFixed: {
      double value = 0;
      fetch_field(type, field.number, &value, handle);
      return kit_number_text(value);
    }
    case kStoreShort: {
      int16_t value = 0;
      fetch_field(type, field.number, &value, handle);
      return std::to_string(value);
    }
    case kStoreLong: {
      int32_t value = 0;
      fetch_field(type, field.number, &value, handle);
      return std::to_string(value);
    }
    case kStoreDate: {
      int32_t value = 0;
      fetch_field(type, field.number, &value, handle);
      return kit_iso_date(value);
    }
    case kStoreText: {
      // One byte more than the field, and zeroed, so a text that fills the field still ends in a
      // NUL.
      std::vector<char> value(static_cast<size_t>(field.length) + 1, 0);
      fetch_field(type, field.number, value.data(), handle);
      // The program reads the text up to its first NUL.
      const std::string text = without_padding(std::string(value.data()));
      return utf8_of_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    default: {
      std::vector<uint8_t> value(field.length, 0);
      fetch_field(type, field.number, value.data(), handle);
      std::string text;
      for (uint8_t byte : value) {
        if (!text.empty()) text += ' ';
        text += std::to_string(byte);
      }
      return text;
    }
  }
}

bool kit_store_field_text(const DictionaryField& field, const std::string& text, int16_t handle,
                          std::string* fault) {
  fault->clear();
  // Looked up before any helper runs, because store_number uses the entry without testing it for
  // null.
  if (find_field_entry(field.record_type, field.number, handle) == nullptr) {
    *fault = "the file has no field " + std::to_string(field.number);
    return false;
  }
  switch (field.storage_type) {
    case kStoreDouble:
    case kStoreFixed:
      return store_number(field, text, handle, fault);
    case kStoreShort:
    case kStoreLong:
      return store_integer(field, text, handle, fault);
    case kStoreDate:
      return store_date(field, text, handle, fault);
    case kStoreText:
      return store_text(field, text, handle, fault);
    default:
      return store_bytes(field, text, handle, fault);
  }
}
