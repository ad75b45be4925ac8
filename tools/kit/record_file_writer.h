// The kit's writer of empty record files. Record files are created at their
// full capacity: record 0 holds the 16-byte record header (next free 1, no
// record in use, the capacity, highest in use 0) and zeros after it, and
// every data record 1 to the capacity is free, 0xFF over its whole length
// (the deleted marker and more). The file is written through the service
// table, so its name part is put in capitals as the system's create does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RecordFileShape {
  uint16_t record_length = 0;  // 16 (the header) to 65535
  int32_t capacity = 0;        // data records, 0 for a file of the control record only
};

// "" when a record file of that shape can be made, otherwise the reason.
std::string record_file_shape_problem(const RecordFileShape& shape);

// Writes the empty record file. Without replace an existing file is left
// alone (2, file exists); with it the file is emptied first, unless another
// station has it open (7). A file left half written is removed. Returns 0,
// kit_status::kBadParameters, or the service table's code.
int16_t write_record_file(const std::string& path, const RecordFileShape& shape,
                          bool replace = false);

// The common part of the empty-file writers: record 0 (record0.size() bytes,
// the record length) followed by capacity records of 0xFF.
int16_t write_file_of_free_records(const std::string& path, const std::vector<uint8_t>& record0,
                                   int32_t capacity, bool replace);
