// Moving values between program variables and record buffers.
//
// Stored forms: integers big-endian, 'F' amounts as integers with four
// implied decimals, 'D' doubles in the machine's order, texts padded with
// spaces. Both directions go through a local copy of the stored form, so a
// field is written only once it is complete, and a definition whose length
// does not match its type is never read or written past its field.
#include <cmath>
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/definitions.h"
#include "datafiles/field_number.h"
#include "datafiles/file_reporter.h"
#include "system/bytes.h"
#include "system/numbers.h"

namespace {

DefinitionsState g_definitions;

constexpr int kMaxFieldLength = 255;
constexpr int16_t kAmountDecimals = 4;
constexpr char kRoundHalfUp = 'N';

double rounded(double value) {
  round_value(&value, kAmountDecimals, kRoundHalfUp);
  return value;
}

// Truncation toward zero, held to the range of a 32-bit integer (a value
// that is not a number stores 0).
int32_t truncate_to_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The bytes of a numeric field: its natural width, or less when the
// definition gives it fewer bytes.
size_t numeric_width(char type, uint8_t length) {
  size_t width = 0;
  switch (type) {
    case kStoreDouble: width = 8; break;
    case kStoreFixed:
    case kStoreDate:
    case kStoreLong: width = 4; break;
    case kStoreShort: width = 2; break;
    default: return length;
  }
  return width < length ? width : length;
}

int16_t missing_field(int16_t site, int16_t handle) {
  return report_file_message(site, record_status::kNoFieldEntry, file_name(handle));
}

}  // namespace

DefinitionsState& definitions_state() { return g_definitions; }

const char* file_name(int16_t handle) {
  record_file_name(handle, g_definitions.short_name, sizeof g_definitions.short_name);
  return g_definitions.short_name;
}

namespace {

// The search of the field list is most of the work of a fetch or store,
// and a report fetches many fields of every record it reads. So the first
// search of a file's record type notes, for each field number below
// kTabledFields, where its first entry lies in the list; the searches after
// it look there. The table belongs to the list it was made from (its arena
// offset) and is dropped when the handle's entry changes. The payroll
// records number their fields past 400 (earnings and deduction amounts in
// the 300s), so the table reaches well beyond that; higher numbers are
// searched in the list.
constexpr uint16_t kTabledFields = 1024;

struct FieldPositions {
  uint16_t list = 0;                      // arena offset of the list, 0: no table
  uint16_t first[kTabledFields] = {};     // entry index + 1 of the first entry, 0 none
};

FieldPositions g_positions[kHandleCount][2];

void make_positions(FieldPositions& table, uint16_t list_offset, FieldEntry* list,
                    int16_t record_type) {
  table = FieldPositions{};
  table.list = list_offset;
  for (uint16_t i = 0; !is_end_entry(list[i]) && i < UINT16_MAX - 1; ++i) {
    const FieldEntry& field = list[i];
    if (field.record_type != record_type || field.field_number >= kTabledFields) continue;
    if (table.first[field.field_number] == 0) table.first[field.field_number] = i + 1;
  }
}

}  // namespace

void forget_field_positions(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount) return;
  g_positions[handle][0].list = 0;
  g_positions[handle][1].list = 0;
}

FieldEntry* find_field_entry(int16_t record_type, uint16_t field_number, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return nullptr;
  FieldEntry* list = field_list(*entry);
  if (list == nullptr || (record_type != kControlRecordType && record_type != kDataRecordType) ||
      field_number == 0 || field_number >= kTabledFields) {
    return field_entry_in_list(list, record_type, field_number);
  }
  FieldPositions& table = g_positions[handle][record_type - 1];
  if (table.list != entry->field_list) make_positions(table, entry->field_list, list, record_type);
  const uint16_t first = table.first[field_number];
  if (first == 0) return nullptr;
  FieldEntry* field = &list[first - 1];
  // An entry changed in place since the table was made: search the list.
  if (field->field_number != field_number || field->record_type != record_type) {
    table.list = 0;
    return field_entry_in_list(list, record_type, field_number);
  }
  return field;
}

namespace {

// fetch_field of a field already found in the file's list: the search of
// the list is the larger part of a fetch, so a caller that needs the entry
// as well finds it once.
int16_t fetch_entry(const FieldEntry* field, void* variable, int16_t handle) {
  const uint8_t* bytes = field != nullptr ? field_bytes(*field) : nullptr;
  if (bytes == nullptr) return missing_field(kSiteFetchField, handle);

  const char type = field->storage_type;
  // Numeric fields are decoded from a zero-padded copy of their bytes. A
  // field of its natural width (nearly all) is decoded from the record's
  // bytes in place: a copy of a length known only here is a library call
  // whose small stores the decode's wider load then waits for.
  uint8_t padded[8] = {};
  const uint8_t* stored = bytes;
  const size_t width = numeric_width(type, field->length);
  const size_t natural = numeric_width(type, sizeof padded);
  if (width < natural) {
    std::memcpy(padded, bytes, width);
    stored = padded;
  }
  switch (type) {
    case kStoreDouble: {
      double value;
      std::memcpy(&value, stored, sizeof value);
      std::memcpy(variable, &value, sizeof value);
      break;
    }
    case kStoreFixed: {
      // Two steps of 0.01, each rounded, as the amounts were stored.
      double value = rounded(get_be32s(stored) * 0.01);
      value = rounded(value * 0.01);
      std::memcpy(variable, &value, sizeof value);
      break;
    }
    case kStoreShort: {
      const int16_t value = get_be16s(stored);
      std::memcpy(variable, &value, sizeof value);
      break;
    }
    case kStoreDate:
    case kStoreLong: {
      const int32_t value = get_be32s(stored);
      std::memcpy(variable, &value, sizeof value);
      break;
    }
    case kStoreText: {
      auto* text = static_cast<char*>(variable);
      std::memcpy(text, bytes, field->length);
      text[field->length] = 0;
      break;
    }
    default:
      std::memcpy(variable, bytes, field->length);
      break;
  }
  return 0;
}

}  // namespace

int16_t fetch_field(int16_t record_type, uint16_t field_number, void* variable, int16_t handle) {
  return fetch_entry(find_field_entry(record_type, field_number, handle), variable, handle);
}

int16_t store_field(int16_t record_type, uint16_t field_number, const void* variable,
                    int16_t handle) {
  FieldEntry* field = find_field_entry(record_type, field_number, handle);
  uint8_t* bytes = field != nullptr ? field_bytes(*field) : nullptr;
  if (bytes == nullptr) return missing_field(kSiteStoreField, handle);

  const char type = field->storage_type;
  const size_t length = field->length;
  uint8_t stored[kMaxFieldLength] = {};
  uint8_t native[8] = {};
  switch (type) {
    case kStoreDouble: {
      double value;
      std::memcpy(&value, variable, sizeof value);
      value = rounded(value);
      std::memcpy(native, &value, sizeof value);
      break;
    }
    case kStoreFixed: {
      // Rounded before and after each step of 100, so that 12.34567 becomes
      // 123457 and not 123456 through a binary fraction.
      double value;
      std::memcpy(&value, variable, sizeof value);
      value = rounded(value);
      value = rounded(value * 100.0);
      value = rounded(value * 100.0);
      put_be32(native, static_cast<uint32_t>(truncate_to_int32(value)));
      break;
    }
    case kStoreShort: {
      int16_t value;
      std::memcpy(&value, variable, sizeof value);
      put_be16(native, static_cast<uint16_t>(value));
      break;
    }
    case kStoreDate:
    case kStoreLong: {
      int32_t value;
      std::memcpy(&value, variable, sizeof value);
      put_be32(native, static_cast<uint32_t>(value));
      break;
    }
    case kStoreText: {
      const auto* text = static_cast<const char*>(variable);
      size_t n = 0;
      while (n < length && text[n] != 0) ++n;
      std::memcpy(stored, text, n);
      fill_bytes(stored + n, ' ', length - n);
      break;
    }
    default:
      std::memcpy(stored, variable, length);
      break;
  }
  if (type == kStoreDouble || type == kStoreFixed || type == kStoreShort || type == kStoreDate ||
      type == kStoreLong) {
    std::memcpy(stored, native, numeric_width(type, field->length));
  }

  const uint8_t* old_value = field_old_value(*field);
  if (old_value != nullptr) {
    const bool same = std::memcmp(stored, old_value, length) == 0;
    if (!same && field->changed == kChangedNo) field->changed = kChangedYes;
    if (same && field->changed == kChangedYes) field->changed = kChangedNo;
  }
  std::memcpy(bytes, stored, length);
  return 0;
}

int16_t clear_fields(int16_t record_type, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  FieldEntry* list = entry != nullptr ? field_list(*entry) : nullptr;
  FieldEntry* first = field_entry_in_list(list, record_type, 0);
  if (first == nullptr || field_bytes(*first) == nullptr) {
    return report_file_message(kSiteClearFields, record_status::kNoRecordType, file_name(handle));
  }
  for (FieldEntry* field = first; !is_end_entry(*field); ++field) {
    if (field->record_type != record_type) continue;
    uint8_t* bytes = field_bytes(*field);
    if (bytes == nullptr) continue;
    fill_bytes(bytes, field->storage_type == kStoreText ? ' ' : 0, field->length);
    if (field->changed == kChangedYes) field->changed = kChangedNo;
  }
  return 0;
}

namespace {

// The number of a field found in the file's list (fetch_field_number).
double entry_number(const FieldEntry* entry, int16_t handle) {
  // Room for the longest field (255 bytes) and its terminator, aligned for
  // the double and integer forms. Not cleared as a whole (a report fetches
  // many numbers, and clearing the room costs more than the fetch): every
  // form read below is written by the fetch, except the first byte of a
  // raw field of length 0.
  alignas(8) uint8_t value[264];
  value[0] = 0;
  if (fetch_entry(entry, value, handle) != 0) return 0.0;
  switch (entry->storage_type) {
    case kStoreDouble:
    case kStoreFixed: {
      double number = 0.0;
      std::memcpy(&number, value, sizeof number);
      return number;
    }
    case kStoreShort: {
      int16_t number = 0;
      std::memcpy(&number, value, sizeof number);
      return number;
    }
    case kStoreDate:
    case kStoreLong: {
      int32_t number = 0;
      std::memcpy(&number, value, sizeof number);
      return number;
    }
    default:
      return value[0];
  }
}

}  // namespace

double fetch_field_number(int16_t record_type, uint16_t field_number, int16_t handle) {
  return entry_number(find_field_entry(record_type, field_number, handle), handle);
}

double field_number_or_zero(int16_t record_type, uint16_t field_number, int16_t handle) {
  const FieldEntry* entry = find_field_entry(record_type, field_number, handle);
  if (entry == nullptr) return 0.0;
  return entry_number(entry, handle);
}
