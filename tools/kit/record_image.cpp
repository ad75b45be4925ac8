/*
 * Lays out a record file in memory, with header, used records and free ones, and writes finished
 * images to disk. Used records fill 1 to count without gaps, so the header's figures follow from
 * the count alone.
 */
#include "record_image.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "datafiles/record_header.h"

std::vector<uint8_t> record_file_image(uint16_t record_length,
                                       const std::vector<RecordBytes>& records, int32_t capacity) {
  const int32_t count = static_cast<int32_t>(records.size());
  if (capacity < count) capacity = count;
  // Everything starts as 0xFF, the free state; only record 0 and the used records are overwritten.
  // Two records with capacity 5 leave 3 to 5 free and next_free 3.
  std::vector<uint8_t> image(static_cast<size_t>(capacity + 1) * record_length, 0xFF);

  RecordHeader header;
  header.next_free = count + 1;
  header.records_in_use = count;
  header.capacity = capacity;
  header.highest_in_use = count;
  std::fill(image.begin(), image.begin() + record_length, 0);
  uint8_t header_bytes[record_header::kSize];
  encode_record_header(header, header_bytes);
  // A record length below the header's size cuts the header rather than running into record 1.
  std::memcpy(image.data(), header_bytes, std::min<size_t>(record_header::kSize, record_length));

  for (int32_t r = 1; r <= count; ++r) {
    uint8_t* target = image.data() + static_cast<size_t>(r) * record_length;
    const RecordBytes& record = records[static_cast<size_t>(r - 1)];
    std::fill(target, target + record_length, 0);
    std::memcpy(target, record.data(), std::min<size_t>(record.size(), record_length));
  }
  return image;
}

int write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then is still caught by the check
  // below.
  if (out) out.close();
  if (!out) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return 1;
  }
  return 0;
}

std::string capital_file_name(const std::string& name) {
  std::string result = name;
  const size_t slash = result.find_last_of('/');
  // Only the part after the last slash changes: "data/ab.dat" becomes "data/AB.DAT".
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < result.size(); ++i) {
    result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[i])));
  }
  return result;
}
