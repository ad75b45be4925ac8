// What the fuzz targets of the file readers share: one directory for the
// whole run, files written into it from the input, and the input read as a
// small header of choices followed by a file's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"

inline const TempDir& fuzz_directory() {
  static TempDir dir;
  return dir;
}

// Writes bytes as the file name in the directory and returns its path.
inline std::string write_fuzz_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = fuzz_directory().file(name);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  return path;
}

inline std::string write_fuzz_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  return write_fuzz_file(name, bytes.data(), bytes.size());
}

// The input taken byte by byte: the choices first, the rest a file.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next byte, 0 once the input is used up.
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word() {
    const uint16_t high = byte();
    return static_cast<uint16_t>(high << 8 | byte());
  }
  // What is left, at most limit bytes.
  std::vector<uint8_t> rest(size_t limit) {
    const size_t n = size_ - at_ < limit ? size_ - at_ : limit;
    std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ = size_;
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Runs set_up on the first input of the run only.
inline void set_up_once(void (*set_up)()) {
  static const bool done = (set_up(), true);
  (void)done;
}
