/*
 * Looks up the directory stored for a path index: it opens the table under the AUSER directory,
 * reads the header, checks the index against it, then reads that one record and copies its text
 * out. Service errors on the way go through report_path_error, which shows them and closes the
 * handle, while an index outside the table returns quietly.
 */
#include "datafiles/path_table.h"

#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/record_header.h"
#include "system/format.h"
#include "system/process.h"
#include "system/screen.h"
#include "system/sys_call.h"

namespace {

constexpr int kPathNameSize = 160;

void path_table_file_name(std::span<char> name) {
  const char* directory = env_value("AUSER");
  format_to_buffer(name, "%s%s", directory ? directory : "", kPathTableName);
}

// Creates the table empty (exclusively) when it is missing: record 0 with
// the header of a table without entries.
int16_t create_empty_table(char* name, int16_t* handle) {
  // On success the handle stays open, and find_path goes on to read the header just written
  // through it.
  const int16_t result = sys_create(name, kOpenExclusive, handle);
  if (result != 0) return result;
  uint8_t record[kPathRecordLength] = {};
  RecordHeader empty;  // next free 1, nothing in use, capacity 0
  encode_record_header(empty, record);
  return sys_write(record, 0, kPathRecordLength, *handle);
}

}  // namespace

int16_t find_path(int16_t path_index, std::span<char> destination) {
  char name[kPathNameSize];
  path_table_file_name(name);

  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenShared, &handle);
  if (result == status::kNotFound) result = create_empty_table(name, &handle);
  if (result != 0) return report_path_error(result, handle);

  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != 0) return report_path_error(result, handle);
  const RecordHeader header = decode_record_header(header_bytes);

  // A newly created table has highest_in_use 0, so even index 1 is refused here.
  if (path_index < 1 || path_index > header.highest_in_use) {
    sys_close(handle);
    return kPathNotInTable;
  }

  uint8_t record[kPathRecordLength];
  result = sys_read(record, path_index, kPathRecordLength, handle);
  if (result != 0) return report_path_error(result, handle);
  sys_close(handle);

  // The directory ends at its NUL, and at the latest with the record.
  if (!destination.empty()) {
    size_t length = 0;
    // Both bounds keep a byte for the NUL: a 52-byte destination takes at most 51 characters, a
    // 10-byte one takes 9 and the rest is cut without an error.
    while (length < kPathRecordLength - 1 && length + 1 < destination.size() &&
           record[length] != 0) {
      ++length;
    }
    std::memcpy(destination.data(), record, length);
    destination[length] = 0;
  }
  return 0;
}

int16_t report_path_error(int16_t code, int16_t handle) {
  if (code == kPathTableFull) {
    show_file_notice("Path Table Full\a");
  } else {
    report_file_message(kSitePathTable, code, kPathTableName);
  }
  if (handle >= 0) sys_close(handle);
  return code;
}
