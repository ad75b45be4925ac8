/*
 * Builds a three-file module in a temporary directory and gives a test a known starting state to
 * open it in. The constructor resets the global state, fills the description and calls write(),
 * which turns description and paths into the definitions file, the path table and empty data and
 * index files. open_module() works on what is on disk, so after a change to the description
 * write() has to run again first. The terminal device and the open-file table belong to the
 * process, not to the object, so the destructor has to restore the one and empty the other.
 */
#include "module_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "control/startup.h"
#include "datafiles/key_index.h"
#include "forms/messages.h"
#include "index_file_writer.h"
#include "message_line.h"
#include "message_file_writer.h"
#include "path_table_writer.h"
#include "record_file_writer.h"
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
  // An index key is the field and four more bytes: 10 for the 6-byte field 1, 14 for the 10-byte
  // field 2. write() computes the same sum for the file itself, so the two must change together.
  const int key_length = length + 4;
  file.record_length = node_length != 0
                           ? node_length
                           : static_cast<uint16_t>(node_length_for(kMaxKeys, key_length));
  file.fields = {DefinedField{field, 'T', length, 'X', 1}};
  return file;
}

}  // namespace

ModuleFixture::ModuleFixture(ModuleOptions options) : options_(options) {
  install_terminal_device(&terminal_);
  set_os_type(5);
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  set_message_pending(false);
  window_messages({});
  // The directory must exist before write() below, which creates the data and index files in it.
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
  // terminal_ goes away with this object, so the global device is pointed elsewhere before the
  // members are destroyed.
  install_terminal_device(&station_.terminal());
  close_all();
  set_message_pending(false);
  heap_reset();
}

void ModuleFixture::write_definitions() {
  std::string error;
  // ASSERT_EQ returns from the function it stands in and needs one that returns void, so the
  // constructor reaches these checks through write().
  ASSERT_EQ(write_definitions_file(directory(), kModule, kCompany, description, &error), 0)
      << error;
}

void ModuleFixture::write() {
  write_definitions();
  std::string error;
  ASSERT_EQ(write_path_table(directory(), paths, &error), 0) << error;
  for (const DefinedFile& file : description.files) {
    if (file.kind == 'M') {
      ASSERT_EQ(write_record_file(data_path(file.number),
                                  RecordFileShape{file.record_length, options_.data_capacity}, true),
                0);
    } else {
      IndexFileShape shape;
      shape.key_length = 4;
      for (const DefinedField& field : file.fields) shape.key_length += field.length;
      shape.max_keys = kMaxKeys;
      shape.node_length = file.record_length;
      shape.max_height = kMaxHeight;
      shape.capacity = options_.index_capacity;
      ASSERT_EQ(write_index_file(data_path(file.number), shape, true), 0);
    }
  }
}

std::string ModuleFixture::data_path(int file_number) const {
  char name[32];
  std::snprintf(name, sizeof name, "%s%s%02d.DAT", kModule, kCompany, file_number);
  return data_directory() + name;
}

// The reference flag applies to the data file alone, the open mode to all three. The entry with
// file number 0 ends the list, and the handles arrive through the pointers to the members.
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
  // Goes by the open-file table and not by the three members, so files a test opened by itself are
  // closed too.
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    if (open_file_entry(handle) != nullptr) sys_close(handle);
  }
  clear_open_file_table();
  data = primary = secondary = -1;
}

std::string ModuleFixture::message_line() { return terminal().row(kMessageRow); }

bool ModuleFixture::message_shown(int site, int code) {
  return ::message_shown(terminal().screen(), site, code);
}

// The leading :: picks the function of message_line.h; without it this method would call itself
// without end.
void ModuleFixture::clear_message() { ::clear_message(); }

void ModuleFixture::window_messages(const std::vector<int>& numbers) {
  // Every call builds all 99 messages anew, so a number gets a window only if it is in this call's
  // list. Number 22 reads "Message 22: %s" in a window, otherwise "Message 22".
  std::vector<MessageText> messages;
  for (int n = 1; n < 100; ++n) {
    MessageText message;
    message.number = static_cast<int16_t>(n);
    const bool window = std::find(numbers.begin(), numbers.end(), n) != numbers.end();
    message.style = window ? 'W' : ' ';
    message.lines = {"Message " + std::to_string(n) + (window ? ": %s" : "")};
    messages.push_back(message);
  }
  std::string error;
  ASSERT_EQ(write_message_file(directory(), messages, &error), 0) << error;
}

bool ModuleFixture::window_shown(int site, int number, const std::string& text) {
  return ::window_shown(terminal().output(), site, number, text);
}
