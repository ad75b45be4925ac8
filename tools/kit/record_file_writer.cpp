#include "record_file_writer.h"

#include <algorithm>
#include <vector>

#include "datafiles/record_header.h"
#include "kit_setup.h"
#include "system/sys_call.h"

namespace {

// Free records are written in pieces of this size, whatever the record
// length: they are 0xFF throughout, so a piece may end inside a record.
constexpr uint16_t kPieceSize = 32768;

}  // namespace

std::string record_file_shape_problem(const RecordFileShape& shape) {
  if (shape.record_length < record_header::kSize) {
    return "record length " + std::to_string(shape.record_length) +
           " is shorter than the 16-byte record header";
  }
  if (shape.capacity < 0) return "capacity " + std::to_string(shape.capacity) + " is negative";
  return "";
}

int16_t write_record_file(const std::string& path, const RecordFileShape& shape, bool replace) {
  if (!record_file_shape_problem(shape).empty()) return kit_status::kBadParameters;
  std::vector<uint8_t> record0(shape.record_length, 0);
  RecordHeader header;
  header.next_free = 1;
  header.records_in_use = 0;
  header.capacity = shape.capacity;
  header.highest_in_use = 0;
  encode_record_header(header, record0.data());
  return write_file_of_free_records(path, record0, shape.capacity, replace);
}

int16_t write_file_of_free_records(const std::string& path, const std::vector<uint8_t>& record0,
                                   int32_t capacity, bool replace) {
  const uint16_t length = static_cast<uint16_t>(record0.size());
  if (length == 0 || capacity < 0) return kit_status::kBadParameters;
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int16_t handle = -1;
  int16_t result = sys_create(name.data(), replace ? kOpenExclusive : kOpenShared, &handle);
  if (result != 0) return result;

  result = sys_write(record0.data(), 0, length, handle);
  // The free records follow record 0 as one run of 0xFF bytes.
  if (result == 0) result = sys_seek(handle, static_cast<int32_t>(length));
  std::vector<uint8_t> piece(kPieceSize, 0xFF);
  int64_t left = static_cast<int64_t>(capacity) * length;
  while (result == 0 && left > 0) {
    const uint16_t size = static_cast<uint16_t>(std::min<int64_t>(left, kPieceSize));
    result = sys_write(piece.data(), -1, size, handle);
    left -= size;
  }
  const int16_t closed = sys_close(handle);
  if (result == 0) result = closed;
  // sys_create gave the name its capitals: the same name removes it.
  if (result != 0) sys_delete(name.data());
  return result;
}
