// Building a key value from a data record's fields.
#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "system/bytes.h"

namespace {
int16_t key_error(int16_t data_handle) {
  char name[16];
  record_file_name(data_handle, name, sizeof name);
  return report_file_message(kSiteMakeKey, record_status::kNoFieldEntry, name);
}

// Builds the key from the fields' current bytes, from their old values, or
// from a copy of the whole record (record not nullptr).
int16_t build_key(std::span<uint8_t> key, int32_t record_number, const uint8_t* record,
                  int16_t data_handle, int16_t index_handle, int16_t* key_length) {
  *key_length = 0;
  const bool old_values = record_number < 0;
  const uint32_t number = old_values ? 0u - static_cast<uint32_t>(record_number)
                                     : static_cast<uint32_t>(record_number);
  const OpenFileEntry* data = open_file_entry(data_handle);
  const OpenFileEntry* index = open_file_entry(index_handle);
  if (data == nullptr || index == nullptr) return key_error(data_handle);
  FieldEntry* key_field = field_entry_in_list(field_list(*index), kControlRecordType, 0);
  if (key_field == nullptr) return key_error(data_handle);
  FieldEntry* data_fields = field_list(*data);
  // A field's place in the record is its place in the record buffer, which
  // the list's first entry begins (as for record_io's transfers).
  const uint8_t* buffer = data_fields != nullptr && !is_end_entry(data_fields[0])
                              ? field_bytes(data_fields[0])
                              : nullptr;
  size_t length = 0;
  for (; !is_end_entry(*key_field); ++key_field) {
    if (key_field->record_type != kControlRecordType) continue;
    const FieldEntry* field =
        field_entry_in_list(data_fields, kDataRecordType, key_field->field_number);
    if (field == nullptr) return key_error(data_handle);
    // Primary-key fields never change, so they come from the record buffer
    // even for the old key; so does a field that keeps no old value.
    const uint8_t* source = field_bytes(*field);
    if (old_values && field->changed != kChangedPrimary && field_old_value(*field) != nullptr) {
      source = field_old_value(*field);
    }
    if (record != nullptr) {
      if (source == nullptr || buffer == nullptr || source < buffer ||
          source - buffer + field->length > data->record_length) {
        return key_error(data_handle);
      }
      source = record + (source - buffer);
    }
    if (source == nullptr || length + field->length + 4 > key.size()) return key_error(data_handle);
    std::memcpy(key.data() + length, source, field->length);
    length += field->length;
  }
  if (length + 4 > key.size()) return key_error(data_handle);
  put_be32(key.data() + length, number);
  *key_length = static_cast<int16_t>(length + 4);
  return 0;
}

}  // namespace

int16_t make_key(std::span<uint8_t> key, int32_t record_number, int16_t data_handle,
                 int16_t index_handle, int16_t* key_length) {
  return build_key(key, record_number, nullptr, data_handle, index_handle, key_length);
}

int16_t make_key_from_record(std::span<uint8_t> key, int32_t record_number,
                             const uint8_t* record, int16_t data_handle, int16_t index_handle,
                             int16_t* key_length) {
  // The copy holds current values only.
  if (record_number < 0) record_number = 0;
  return build_key(key, record_number, record, data_handle, index_handle, key_length);
}
