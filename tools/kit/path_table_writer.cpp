/*
 * Turns a list of directories into fixed-length records and leaves the header and the free records
 * to record_file_image. The position in the list decides the path index, so an empty string still
 * takes up a record.
 */
#include "path_table_writer.h"

#include <algorithm>
#include <cstring>

#include "datafiles/path_table.h"
#include "record_image.h"

std::vector<uint8_t> path_table_image(const std::vector<std::string>& directories,
                                      int32_t capacity) {
  std::vector<RecordBytes> records;
  for (const std::string& directory : directories) {
    RecordBytes record(kPathRecordLength, 0);
    // The byte held back stays zero and ends the text.
    std::memcpy(record.data(), directory.data(),
                std::min<size_t>(directory.size(), kPathRecordLength - 1));
    records.push_back(record);
  }
  return record_file_image(kPathRecordLength, records, capacity);
}

int write_path_table(const std::string& directory, const std::vector<std::string>& directories,
                     std::string* error, int32_t capacity) {
  return write_file_bytes(directory + kPathTableName, path_table_image(directories, capacity),
                          error);
}
