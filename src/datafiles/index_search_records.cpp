// Binary search of record files kept in ascending order of a key at a
// fixed offset of each record (the definition files). Free records are
// skipped.
#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"

namespace {

int32_t show_read_error(int16_t handle, int16_t site, int16_t code) {
  char name[16];
  record_file_name(handle, name, sizeof name);
  report_file_message(site, code, name);
  return -code;
}

int32_t show_not_found(int16_t handle, int16_t site, int16_t message) {
  char name[16];
  record_file_name(handle, name, sizeof name);
  report_file_message(site, message, name);
  return 0;
}

}  // namespace

int32_t search_records(int32_t first, int32_t last, const uint8_t* search_key, int16_t key_length,
                       uint8_t* buffer, uint16_t record_length, int16_t key_offset, int16_t handle,
                       int16_t site, int16_t not_found_message) {
  if (key_offset < 0 || key_length < 0 || key_offset + key_length > record_length) {
    return show_not_found(handle, site, not_found_message);
  }
  while (first <= last) {
    const int32_t middle = first + (last - first) / 2;
    int32_t position = middle;
    bool holds_data = false;
    while (position <= last) {
      const int16_t result = sys_read(buffer, position, record_length, handle);
      if (result != 0) return show_read_error(handle, site, result);
      if (!is_deleted_marker(buffer, record_length)) {
        holds_data = true;
        break;
      }
      ++position;
    }
    if (!holds_data) {
      // Everything from the middle to the end of the range is free; the
      // key can still be in the lower half.
      last = middle - 1;
      continue;
    }
    const int order = std::memcmp(buffer + key_offset, search_key, static_cast<size_t>(key_length));
    if (order == 0) return position;
    if (order > 0) {
      last = middle - 1;
    } else {
      first = position + 1;
    }
  }
  return show_not_found(handle, site, not_found_message);
}

int32_t search_first_record(int32_t first, int32_t last, const uint8_t* search_key,
                            int16_t key_length, uint8_t* buffer, uint16_t record_length,
                            int16_t key_offset, int16_t handle, int16_t site,
                            int16_t not_found_message) {
  int32_t found = search_records(first, last, search_key, key_length, buffer, record_length,
                                 key_offset, handle, site, not_found_message);
  if (found <= 0) return found;
  // Step back over the run of equal keys. A free record keeps the bytes
  // of its old data behind the marker, so it is passed over, never taken.
  int32_t held = found;  // the record now in the buffer
  for (int32_t candidate = found - 1; candidate >= 1; --candidate) {
    const int16_t result = sys_read(buffer, candidate, record_length, handle);
    if (result != 0) return show_read_error(handle, site, result);
    held = candidate;
    if (is_deleted_marker(buffer, record_length)) continue;
    if (std::memcmp(buffer + key_offset, search_key, static_cast<size_t>(key_length)) != 0) break;
    found = candidate;
  }
  if (held != found) {
    const int16_t result = sys_read(buffer, found, record_length, handle);
    if (result != 0) return show_read_error(handle, site, result);
  }
  return found;
}
