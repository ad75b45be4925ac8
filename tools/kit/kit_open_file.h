// Opening a record file or a key index by hand: the kit's commands, its
// stress test and the benchmarks describe their files in code (no
// definitions file is read) and enter them in the open-file table as the
// definitions loader would, with the field list, the record buffer and the
// old-value area in the system heap.
//
//   HandFile data{path, "QXPR", "01", 1, 64};
//   data.fields = {{1, 2, 'T', 8, kChangedNo}, ...};
//   data.keys = {{2, kPrimaryKey}, {3, kSecondaryKey}};
//   int16_t handle = -1;
//   open_file_by_hand(data, kOpenShared, &handle);
//   store_field(2, 1, "ABC", handle); record_io(2, &r, handle, 'A');
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/record_file.h"

struct HandField {
  uint16_t number = 0;
  uint8_t record_type = kDataRecordType;  // 1 control record (or an index's key field), 2 data
  char storage_type = 'T';
  uint8_t length = 0;
  // 'X' no key field, 'P' primary-key field, 'N' key field that may change
  // (it gets an old-value copy).
  char changed = kChangedNotKey;
};

struct HandFile {
  std::string path;
  std::string module = "QXPR";
  std::string company = "01";
  uint8_t file_number = 0;
  uint16_t record_length = 0;  // L of a data file, N of an index
  // 'M' a data file with a record buffer; any other letter an index, whose
  // fields are the key's fields in key order (record type 1, the data
  // file's field numbers).
  char file_kind = kDataFileKind;
  uint8_t reference_flag = 0;
  // A data file's fields in record order; each record type starts at the
  // beginning of the record buffer.
  std::vector<HandField> fields;
  std::vector<KeyTableEntry> keys;  // at most 7
};

// Opens the file (open_mode kOpenShared or kOpenExclusive), builds its field
// list (and for a data file its record buffer, spaces, and old-value area)
// in the heap and enters it in the open-file table. Returns 0, the service
// code of the open, or kit_status::kBadParameters when the fields do not fit
// the record or the heap has no room (the file is then closed again).
int16_t open_file_by_hand(const HandFile& file, int16_t open_mode, int16_t* handle);

// Clears the file's open-file entry and closes it. Its heap blocks stay
// until the heap is reset, as a program's do.
void close_file_by_hand(int16_t handle);

// The file's record buffer, nullptr for an index or a handle without one.
uint8_t* hand_record_buffer(int16_t handle);
