// Shared pieces of the kit's tests: running a command with its output
// captured, small files built with the kit's own writers, whole files as
// strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "record_file_writer.h"
#include "system/bytes.h"
#include "system/sys_call.h"
#include "temp_dir.h"

struct CommandRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs one kit command with its streams in memory.
inline CommandRun run_command(int (*command)(const KitArgs&, const KitStreams&),
                              const KitArgs& args) {
  char* out_text = nullptr;
  char* err_text = nullptr;
  size_t out_size = 0;
  size_t err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  CommandRun run;
  run.exit_code = command(args, KitStreams{out, err});
  std::fclose(out);
  std::fclose(err);
  run.out = out_text;
  run.err = err_text;
  std::free(out_text);
  std::free(err_text);
  return run;
}

// An index of 4-byte big-endian numbers (K = 8: the number and a record
// number equal to it), maximum keys M, node length 6 + M (K + 4).
constexpr int16_t kNumberKeyLength = 8;

inline uint16_t number_node_length(int16_t max_keys) {
  return static_cast<uint16_t>(node_length_for(max_keys, kNumberKeyLength));
}

inline std::vector<uint8_t> number_key(uint32_t value) {
  std::vector<uint8_t> key(kNumberKeyLength);
  put_be32(key.data(), value);
  put_be32(key.data() + 4, value);
  return key;
}

// Opens a written index of numbers by hand, shared; the status of the open.
inline int16_t open_number_index(const std::string& path, uint16_t node_length, int16_t* handle) {
  HandFile file;
  file.path = path;
  file.file_number = 2;
  file.record_length = node_length;
  file.file_kind = 'K';
  file.fields = {{1, kControlRecordType, 'L', 4, kChangedNotKey}};
  return open_file_by_hand(file, kOpenShared, handle);
}

// Writes the index and inserts the values through insert_key; the file is
// closed again. Returns the node length.
inline uint16_t write_number_index(const std::string& path, const std::vector<uint32_t>& values,
                                   int16_t max_keys = 4, int32_t capacity = 64) {
  kit_prepare_process();
  IndexFileShape shape;
  shape.key_length = kNumberKeyLength;
  shape.max_keys = max_keys;
  shape.node_length = number_node_length(max_keys);
  shape.max_height = 8;
  shape.capacity = capacity;
  EXPECT_EQ(write_index_file(path, shape), 0);
  int16_t handle = -1;
  EXPECT_EQ(open_number_index(path, shape.node_length, &handle), 0);
  for (uint32_t value : values) EXPECT_EQ(insert_key(number_key(value), handle), 0) << value;
  close_file_by_hand(handle);
  return shape.node_length;
}

// A whole file written from a string of bytes (file_contents reads one).
inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every file under directory with its bytes, by path relative to it.
inline std::map<std::string, std::string> file_tree(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    files[std::filesystem::relative(entry.path(), directory).string()] = file_contents(entry.path().string());
  }
  return files;
}

// Reads and writes raw records of a closed file for planting faults.
class RawFile {
 public:
  RawFile(const std::string& path, uint16_t record_length) : length_(record_length) {
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    EXPECT_EQ(sys_open(name.data(), kOpenShared, &handle_), 0) << path;
  }
  ~RawFile() { sys_close(handle_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  std::vector<uint8_t> read(int32_t record) {
    std::vector<uint8_t> bytes(length_);
    EXPECT_EQ(sys_read(bytes.data(), record, length_, handle_), 0) << "record " << record;
    return bytes;
  }
  void write(int32_t record, const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(sys_write(bytes.data(), record, length_, handle_), 0) << "record " << record;
  }

 private:
  uint16_t length_;
  int16_t handle_ = -1;
};
