// Accepting a typed value: the checks of its value type (the limits of a
// number, the justification of a text, a date typed short), the field's
// check, the conversion into the value's form, and the store into the
// file's record buffer or the program variable the field is bound to.
#include <cstdint>
#include <cstring>

#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "forms/date_entry.h"
#include "forms/dates.h"
#include "forms/field_entry.h"
#include "forms/field_entry_internal.h"
#include "forms/variable_value.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/numbers.h"

namespace {

constexpr int16_t kNotValid = -1;
constexpr int kMaxIntegerDigits = 9;
constexpr uint8_t kDecimalsMask = 0x7F;

// A value in its variable's form, with room for the longest text.
constexpr int kValueSize = kFieldTextSize + 8;

void copy_text(std::span<char> text, const char* from) {
  const size_t length = strnlen(from, kFieldTextSize - 1);
  const size_t n = length < text.size() - 1 ? length : text.size() - 1;
  std::memmove(text.data(), from, n);
  text[n] = 0;
}

// The limits of a 'D' field, as texts: as many 9s as its width and
// decimals leave room for, "-" before the lower one.
void double_limits(const ScreenEntry& field, char* low, char* high, size_t capacity) {
  int width = field.bytes[screen_entry::kWidth];
  const uint8_t byte = field.bytes[screen_entry::kDecimals];
  int decimals = byte & kDecimalsMask;
  if ((byte & kNoSignColumn) == 0) --width;  // the sign column
  if (decimals > 0) --width;                 // the point
  if (width < decimals) width = decimals = 0;
  int digits = width - decimals;
  if (digits > kMaxIntegerDigits) digits = kMaxIntegerDigits;
  size_t n = 0;
  high[n++] = '-';  // taken off again for the upper limit
  for (int i = 0; i < digits && n + 1 < capacity; ++i) high[n++] = '9';
  if (decimals > 0 && n + 1 < capacity) high[n++] = '.';
  for (int i = 0; i < decimals && n + 1 < capacity; ++i) high[n++] = '9';
  high[n] = 0;
  std::memcpy(low, high, n + 1);
  std::memmove(high, high + 1, n);
}

// A whole number within low to high.
bool whole_in_range(const char* text, const char* low, const char* high) {
  double value = 0.0;
  if (parse_double(text, &value) != 0) return false;
  double whole = value;
  round_value(&whole, 0, 'T');
  return whole == value && check_range(low, text, high) == 0;
}

// The largest number of that many digits, at most cap.
int64_t largest_of(int digits, int64_t cap) {
  int64_t n = 0;
  for (int i = 0; i < digits && n <= cap; ++i) n = n * 10 + 9;
  return n < cap ? n : cap;
}

// The limits of an 'I' or 'L' field as texts: what its width shows whole,
// within the range of the type. The numbers formatter keeps only the first
// digits of a number that has no room, so a wider value would be shown,
// and passed on, cut. With the sign column the magnitude has width - 1
// columns; without it the number has width columns, a minus sign one of
// them.
void integer_limits(const ScreenEntry& field, int64_t type_low, int64_t type_high, char* low,
                    char* high, size_t capacity) {
  const int width = field.bytes[screen_entry::kWidth];
  const bool sign_column = (field.bytes[screen_entry::kDecimals] & kNoSignColumn) == 0;
  const int64_t top = largest_of(sign_column ? width - 1 : width, type_high);
  const int64_t bottom = -largest_of(width - 1, -type_low);
  format_to_buffer(std::span<char>(low, capacity), "%ld", static_cast<int32_t>(bottom));
  format_to_buffer(std::span<char>(high, capacity), "%ld", static_cast<int32_t>(top));
}

// The checks of the value type; the text may be rewritten (a padded text,
// a full date).
bool type_allows(const ScreenEntry& field, std::span<char> text) {
  const int width = field.bytes[screen_entry::kWidth];
  switch (field.bytes[screen_entry::kValueType]) {
    case 'T': {
      const char justify = static_cast<char>(field.bytes[screen_entry::kJustify]);
      if (justify != 'L' && justify != 'R') return true;
      char typed[kFieldTextSize];
      copy_text(typed, text.data());
      // A text as wide as the field gets no padding (the formatter would
      // take a negative count for its size).
      int pad = width - static_cast<int>(std::strlen(typed));
      if (pad < 0) pad = 0;
      if (justify == 'L') {
        format_to_buffer(text, "%s%*r", typed, pad, ' ');
      } else {
        format_to_buffer(text, "%*r%s", pad, ' ', typed);
      }
      return true;
    }
    case 'J': {
      char* buffer = format_state().field_text;
      std::memset(buffer, 0, kFieldTextSize);
      copy_text(std::span<char>(buffer, kFieldTextSize), text.data());
      normalise_date();
      copy_text(text, buffer);
      return true;
    }
    case 'D': {
      char low[kFieldTextSize];
      char high[kFieldTextSize];
      double_limits(field, low, high, sizeof low);
      return check_range(low, text.data(), high) == 0;
    }
    case 'F':
      return check_range("-214748.36", text.data(), "214748.36") == 0;
    case 'I': {
      char low[16];
      char high[16];
      integer_limits(field, INT16_MIN, INT16_MAX, low, high, sizeof low);
      return whole_in_range(text.data(), low, high);
    }
    case 'L': {
      char low[16];
      char high[16];
      integer_limits(field, INT32_MIN, INT32_MAX, low, high, sizeof low);
      return check_range(low, text.data(), high) == 0;
    }
    case 'Y':
      return whole_in_range(text.data(), "0", "255");
    default:
      return true;
  }
}

// Converts the text into the value's form; false when it does not read.
bool convert(const ScreenEntry& field, const char* text, uint8_t* value) {
  switch (field.bytes[screen_entry::kValueType]) {
    case 'I': {
      int16_t number = 0;
      if (parse_int(text, &number) != 0) return false;
      std::memcpy(value, &number, sizeof number);
      return true;
    }
    case 'L': {
      int32_t number = 0;
      if (parse_long(text, &number) != 0) return false;
      std::memcpy(value, &number, sizeof number);
      return true;
    }
    case 'D':
    case 'F': {
      double number = 0.0;
      if (parse_double(text, &number) != 0) return false;
      round_value(&number, field.bytes[screen_entry::kDecimals],
                  static_cast<char>(field.bytes[screen_entry::kRounding]));
      std::memcpy(value, &number, sizeof number);
      return true;
    }
    case 'J': {
      const int32_t day = parse_date(text);
      std::memcpy(value, &day, sizeof day);
      return true;
    }
    case 'Y': {
      int16_t number = 0;
      if (parse_int(text, &number) != 0) return false;
      value[0] = static_cast<uint8_t>(number);
      return true;
    }
    case 'C':
    case 'T':
      std::memcpy(value, text, strnlen(text, kFieldTextSize - 1));
      return true;
    default:
      return true;
  }
}

bool is_stored_type(char type) {
  return std::strchr("DFIJLTYC", type) != nullptr && type != 0;
}

int16_t store_into_file(const ScreenEntry& field, const uint8_t* value) {
  char module_code[6] = {};
  std::memcpy(module_code, field.bytes + screen_entry::kModuleCode, 5);
  const int16_t file = find_open_file(module_code, "00", field.bytes[screen_entry::kFileNumber]);
  if (file < 0) return kMessageFileNotOpen;
  return store_field(field.bytes[screen_entry::kRecordType],
                     get_be16(field.bytes + screen_entry::kFieldNumber), value, file);
}

int16_t store_into_variable(int16_t screen, const ScreenEntry& field, const uint8_t* value) {
  const char type = static_cast<char>(field.bytes[screen_entry::kValueType]);
  if (type == 'C') return 0;  // a 'C' value only goes into a file
  void* storage = nullptr;
  int capacity = 0;
  const int16_t found = find_variable_storage('S', screen, get_be16(field.bytes + screen_entry::kFieldNumber),
                                              &storage, &capacity);
  if (found != 0) return found;
  auto* target = static_cast<uint8_t*>(storage);
  switch (type) {
    case 'I':
    case 'L':
    case 'D':
    case 'F':
    case 'Y':
      // The converted value is already in the variable's form.
      std::memcpy(target, value, variable_number_size(type));
      break;
    case 'J': {
      // The converted date is a day number; its variable holds it as a
      // double.
      int32_t day = 0;
      std::memcpy(&day, value, sizeof day);
      encode_variable_number(type, day, target);
      break;
    }
    case 'T': {
      // The field's own cell holds 7 characters and the terminator; a bound
      // variable holds the field's width and the terminator. A text that
      // does not fit the cell is refused rather than cut: only the spaces
      // that pad it may be left out.
      const auto* typed = reinterpret_cast<const char*>(value);
      const size_t length = strnlen(typed, kFieldTextSize - 1);
      const size_t limit = capacity > 0 ? static_cast<size_t>(capacity - 1)
                                        : field.bytes[screen_entry::kWidth];
      const size_t n = length < limit ? length : limit;
      if (capacity > 0) {
        for (size_t i = n; i < length; ++i) {
          if (typed[i] != ' ') return kNotValid;
        }
      }
      std::memcpy(target, value, n);
      target[n] = 0;
      break;
    }
    default:
      break;
  }
  return 0;
}

int16_t accept(int16_t screen, std::span<char> text) {
  ScreenEntry* field = field_entry_state().current;
  if (field == nullptr || text.empty()) return kNotValid;
  text[text.size() - 1] = 0;
  if (!type_allows(*field, text)) return kNotValid;
  if (field->bytes[screen_entry::kChecked] == 'Y') {
    const int16_t checked = check_field(screen, text);
    if (checked != 0) return checked;
  }
  const char type = static_cast<char>(field->bytes[screen_entry::kValueType]);
  if (!is_stored_type(type)) return 0;  // neither checked nor stored
  uint8_t value[kValueSize] = {};
  if (!convert(*field, text.data(), value)) return kNotValid;
  if (field->bytes[screen_entry::kSource] == kSourceFile) return store_into_file(*field, value);
  return store_into_variable(screen, *field, value);
}

}  // namespace

int16_t accept_field(int16_t screen, std::span<char> text) {
  const int16_t result = accept(screen, text);
  field_entry_state().last_result = result;
  return result;
}
