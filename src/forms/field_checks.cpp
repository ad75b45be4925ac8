// The check of a field's value by its check entry: a kind-4 entry of the
// same screen at the field's row and column names a key of a file, a record
// number of a file, a list of values or a range.
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/field_entry.h"
#include "forms/field_entry_internal.h"
#include "system/bytes.h"
#include "system/numbers.h"

namespace {

constexpr char kKeyCheck = '1';
constexpr char kKeyCheckToo = 'V';
constexpr char kRecordCheck = '2';         // record number in use, 0 not allowed
constexpr char kRecordCheckOrZero = 'D';   // record number in use, 0 allowed
constexpr char kListCheck = '3';
constexpr char kListCheckToo = 'S';

constexpr int16_t kPass = 0;
constexpr int16_t kFail = -1;

// The check entry of field: the first kind-4 entry of its screen, from the
// field on, at the field's row and column.
const ScreenEntry* find_check_entry(const ScreenEntry* field) {
  for (const ScreenEntry* entry = field; entry->screen() == field->screen(); ++entry) {
    if (entry->kind() == kEntryCheck && entry->row() == field->row() &&
        entry->column() == field->column()) {
      return entry;
    }
  }
  return nullptr;
}

// The file a file check names (-1 when it is not open).
int16_t check_file(const ScreenEntry& check) {
  char module_code[6] = {};
  std::memcpy(module_code, check.bytes + field_check::kModuleCode, 5);
  return find_open_file(module_code, "00", check.bytes[field_check::kFileNumber]);
}

// The bytes of the key's fields in a key value of the index: the lengths of
// the index's key fields added up.
int key_text_length(int16_t index) {
  const OpenFileEntry* entry = open_file_entry(index);
  if (entry == nullptr) return 0;
  const FieldEntry* fields = field_list(*entry);
  if (fields == nullptr) return 0;
  int length = 0;
  for (; !is_end_entry(*fields); ++fields) length += fields->length;
  return length;
}

// The text must begin a key of the file's index; the text is completed to
// the key found, cut to the field's width.
int16_t check_key(const ScreenEntry& check, const ScreenEntry& field, std::span<char> text) {
  const int16_t file = check_file(check);
  if (file < 0) return kPass;  // nothing to check against
  if (is_blank(text.data())) return kFail;
  char* buffer = format_state().field_text;
  std::memset(buffer, 0, kFieldTextSize);
  const size_t length = strnlen(text.data(), text.size());
  const size_t prefix = length < kFieldTextSize - 1 ? length : kFieldTextSize - 1;
  std::memcpy(buffer, text.data(), prefix);
  const int32_t found = find_key(std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), kFieldTextSize),
                                 static_cast<int16_t>(prefix), kFindAtOrAfter, file);
  if (found <= 0) return kFail;
  // Only the key's own bytes, never the record number after them.
  size_t n = field.bytes[screen_entry::kWidth];
  const int key_bytes = key_text_length(file);
  if (key_bytes > 0 && n > static_cast<size_t>(key_bytes)) n = static_cast<size_t>(key_bytes);
  if (n > text.size() - 1) n = text.size() - 1;
  std::memcpy(text.data(), buffer, n);
  text[n] = 0;
  return kPass;
}

// The text, a record number, must name a record of the file in use.
int16_t check_record(const ScreenEntry& check, const char* text, bool zero_allowed) {
  const int16_t file = check_file(check);
  if (file < 0) return kPass;
  int32_t number = 0;
  if (parse_long(text, &number) != 0) return kFail;
  if (number == 0) return zero_allowed ? kPass : kFail;
  return record_in_use(number, file) == record_status::kRecordInUse ? kPass : kFail;
}

// A range bound: the text of 12 bytes at offset, terminated.
void range_bound(const ScreenEntry& check, int offset, char* bound) {
  std::memcpy(bound, check.bytes + offset, field_check::kRangeSize);
  bound[field_check::kRangeSize] = 0;
}

int16_t check_in_range(const ScreenEntry& check, const ScreenEntry& field, const char* text) {
  char low[field_check::kRangeSize + 1];
  char high[field_check::kRangeSize + 1];
  range_bound(check, field_check::kLow, low);
  range_bound(check, field_check::kHigh, high);
  if (field.bytes[screen_entry::kValueType] == 'T') {
    // Texts in byte order (strcmp compares unsigned bytes).
    return std::strcmp(low, text) <= 0 && std::strcmp(text, high) <= 0 ? kPass : kFail;
  }
  return check_range(low, text, high) == 0 ? kPass : kFail;
}

}  // namespace

int16_t check_range(const char* low, const char* text, const char* high) {
  double low_value = 0.0;
  double value = 0.0;
  double high_value = 0.0;
  if (parse_double(low, &low_value) != 0 || parse_double(text, &value) != 0 ||
      parse_double(high, &high_value) != 0) {
    return 1;
  }
  return low_value <= value && value <= high_value ? 0 : 1;
}

int16_t check_value_list(const ScreenEntry& check, const char* text) {
  const int count = check.bytes[field_check::kItemCount];
  int at = field_check::kItems;
  for (int i = 0; i < count; ++i) {
    int end = at;
    while (end < field_check::kItemsEnd && check.bytes[end] != '|') ++end;
    // An item without its '|' ends the list.
    if (end >= field_check::kItemsEnd) return kFail;
    const size_t length = static_cast<size_t>(end - at);
    if (std::strlen(text) == length && std::memcmp(text, check.bytes + at, length) == 0) return kPass;
    at = end + 1;
    if (at >= field_check::kItemsEnd || check.bytes[at] == 0) return kFail;
  }
  return kFail;
}

int16_t check_field(int16_t screen, std::span<char> text) {
  (void)screen;  // the current field names its own screen
  const ScreenEntry* field = field_entry_state().current;
  if (field == nullptr || text.empty()) return kPass;
  if (field->bytes[screen_entry::kChecked] != 'Y' || field_skipped()) return kPass;
  text[text.size() - 1] = 0;

  if (field->bytes[screen_entry::kValueType] == 'J') {
    // A checked date must not be empty. The value text of a field wider
    // than a date has spaces after it.
    const char* date = text.data();
    if (std::strncmp(date, kEmptyDate, 8) == 0 && is_blank(date + strnlen(date, 8))) return kFail;
    return kPass;
  }

  const ScreenEntry* check = find_check_entry(field);
  if (check == nullptr) return kPass;
  switch (check->bytes[field_check::kType]) {
    case kKeyCheck:
    case kKeyCheckToo:
      return check_key(*check, *field, text);
    case kRecordCheck:
      return check_record(*check, text.data(), false);
    case kRecordCheckOrZero:
      return check_record(*check, text.data(), true);
    case kListCheck:
    case kListCheckToo:
      return check_value_list(*check, text.data());
    default:
      return check_in_range(*check, *field, text.data());
  }
}
