// Whole-file images of the suite's record files, for the kit's writers of
// small tables (definitions, path table, application table): record 0
// holds the 16-byte record header, records 1 to n the given records, and
// records n + 1 to the capacity are free (deleted marker over the whole
// record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using RecordBytes = std::vector<uint8_t>;

// capacity below the number of records counts as the number of records.
// Each record is cut or padded with zeros to record_length. The header says
// next free n + 1, n records in use, the capacity, highest in use n.
std::vector<uint8_t> record_file_image(uint16_t record_length,
                                       const std::vector<RecordBytes>& records,
                                       int32_t capacity = 0);

// Writes bytes to path, replacing the file. Returns 0, or 1 with the
// reason in *error.
int write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error = nullptr);

// The suite's file names are in capitals: the file part of name, upper-cased.
std::string capital_file_name(const std::string& name);
