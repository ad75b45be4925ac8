#include "module_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "control/startup.h"
#include "datafiles/key_index.h"
#include "forms/messages.h"
#include "path_table_writer.h"
#include "record_image.h"
#include "system/heap.h"
#include "system/region_locks.h"
#include "system/screen.h"

namespace {

constexpr int16_t kMaxKeys = 4;
constexpr int16_t kMaxHeight = 8;

DefinedFile index_file(uint8_t number, uint16_t field, uint8_t length, uint16_t node_length) {
  DefinedFile file;
  file.number = number;
  file.kind = 'K';
  file.path_index = 1;
  const int key_length = length + 4;
  file.record_length = node_length != 0
                           ? node_length
                           : static_cast<uint16_t>(node_length_for(kMaxKeys, key_length));
  file.fields = {DefinedField{field, 'T', length, 'X', 1}};
  return file;
}

}  // namespace

std::vector<uint8_t> empty_index_image(uint16_t node_length, int32_t capacity,
                                       int16_t key_length, int16_t max_keys, int16_t max_height) {
  std::vector<uint8_t> image(static_cast<size_t>(capacity + 1) * node_length, 0xFF);
  std::fill(image.begin(), image.begin() + node_length, 0);
  IndexHeader header;
  header.capacity = capacity;
  header.key_length = key_length;
  header.max_keys = max_keys;
  header.max_height = max_height;
  encode_index_header(header, image.data());
  return image;
}

ModuleFixture::ModuleFixture(ModuleOptions options) : options_(options) {
  startup_state().os_type = 5;
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  message_state().pending = 0;
  if (const char* auser = std::getenv("AUSER")) {
    had_auser_ = true;
    saved_auser_ = auser;
  }
  setenv("AUSER", dir_.path().c_str(), 1);
  mkdir(data_directory().c_str(), 0777);

  DefinedFile data;
  data.number = 1;
  data.record_length = 64;
  data.path_index = 1;
  data.keys = {DefinedKey{2, 'P'}, DefinedKey{3, 'S'}};
  data.fields = {
      // The control record: its header bytes, then a count.
      DefinedField{1, 'Y', 16, 'X', 1},
      DefinedField{2, 'L', 4, 'X', 1},
      // The data record: 6 + 10 + 8 + 4 + 2 + 4 + 4 + 3 = 41 bytes.
      DefinedField{1, 'T', 6, 'P', 2},
      DefinedField{2, 'T', 10, 'S', 2},
      DefinedField{3, 'D', 8, 'X', 2},
      DefinedField{4, 'F', 4, 'X', 2},
      DefinedField{5, 'I', 2, 'X', 2},
      DefinedField{6, 'J', 4, 'X', 2},
      DefinedField{7, 'L', 4, 'X', 2},
      DefinedField{8, 'Y', 3, 'X', 2},
  };
  description.files = {data, index_file(2, 1, 6, options.node_length),
                       index_file(3, 2, 10, options.node_length)};
  description.files[2].path_index = 2;
  description.work_file_path_index = 1;
  paths = {data_directory(), data_directory()};
  write();
}

ModuleFixture::~ModuleFixture() {
  close_all();
  message_state().pending = 0;
  heap_reset();
  if (had_auser_) {
    setenv("AUSER", saved_auser_.c_str(), 1);
  } else {
    unsetenv("AUSER");
  }
}

void ModuleFixture::write_definitions() {
  std::string error;
  ASSERT_EQ(write_definitions_file(directory(), kModule, kCompany, description, &error), 0)
      << error;
}

void ModuleFixture::write() {
  write_definitions();
  std::string error;
  ASSERT_EQ(write_path_table(directory(), paths, &error), 0) << error;
  for (const DefinedFile& file : description.files) {
    std::vector<uint8_t> image;
    if (file.kind == 'M') {
      image = record_file_image(file.record_length, {}, options_.data_capacity);
    } else {
      int16_t key_length = 4;
      for (const DefinedField& field : file.fields) key_length += field.length;
      image = empty_index_image(file.record_length, options_.index_capacity, key_length,
                                kMaxKeys, kMaxHeight);
    }
    ASSERT_EQ(write_file_bytes(data_path(file.number), image, &error), 0) << error;
  }
}

std::string ModuleFixture::data_path(int file_number) const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%s%02d.DAT", kModule, kCompany, file_number);
  return data_directory() + name;
}

int16_t ModuleFixture::open_module(uint8_t reference_flag, uint8_t open_mode) {
  FileListEntry list[] = {
      {1, reference_flag, open_mode, &data},
      {2, 0, open_mode, &primary},
      {3, 0, open_mode, &secondary},
      {0, 0, 0, nullptr},
  };
  return open_files(kModule, kCompany, list);
}

void ModuleFixture::close_all() {
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    if (open_file_entry(handle) != nullptr) sys_close(handle);
  }
  clear_open_file_table();
  data = primary = secondary = -1;
}

std::string ModuleFixture::message_line() { return terminal().row(kMessageRow); }

bool ModuleFixture::message_shown(int site, int code) {
  if (!message_state().pending) return false;
  const std::string line = message_line();
  const std::string wanted = ":" + std::to_string(site) + "/" + std::to_string(code);
  const size_t at = line.find(wanted);
  if (at == std::string::npos) return false;
  const size_t after = at + wanted.size();
  return after >= line.size() || line[after] < '0' || line[after] > '9';
}

void ModuleFixture::clear_message() {
  message_state().pending = 0;
  clear_line(kMessageRow);
}
