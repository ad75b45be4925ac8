// Small record files, key index files and field lists for the tests of the
// storage engine, built without the definitions loader.
//
//   DatafileFixture files;                       // fresh heap and open-file table
//   int16_t data = files.create_data_file(spec);  // created, opened, entered
//   int16_t index = files.create_index_file(ispec);
//   files.set_field(data, 1, "ABC");             // as store_field would
//   record_io(2, &r, data, 'A');
//   files.tree_shape(index) == "30 | 10 20 / 40 50"
//
// A message file in the fixture's directory (AFILES) reads "Message n"
// for every number; messages go to the fixture's virtual terminal; message_line() is row 23
// and message_shown(site, code) looks for "site/code" there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "scoped_variable.h"
#include "station_fixture.h"
#include "temp_dir.h"

struct FieldSpec {
  uint16_t number = 0;
  uint8_t record_type = kDataRecordType;
  char storage_type = 'T';
  uint8_t length = 0;
  char key_kind = 'X';  // 'P' primary-key field, 'S' secondary-key field, other: none
};

struct KeySpec {
  uint8_t index_file = 0;
  char kind = kPrimaryKey;
};

struct DataFileSpec {
  std::string module = "QXPR";
  std::string company = "01";
  uint8_t file_number = 1;
  uint16_t record_length = 32;
  int32_t capacity = 10;
  uint8_t reference_flag = 0;
  std::vector<FieldSpec> fields;  // in record order, record type 2 unless given
  std::vector<KeySpec> keys;
};

struct IndexFileSpec {
  std::string module = "QXPR";
  std::string company = "01";
  uint8_t file_number = 2;
  // The key's fields: data-record field numbers and lengths, in key order.
  std::vector<FieldSpec> key_fields;
  int16_t max_keys = 4;
  int16_t max_height = 8;
  int32_t capacity = 64;
  uint16_t node_length = 0;  // 0: just large enough
};

class DatafileFixture {
 public:
  DatafileFixture();
  ~DatafileFixture();
  DatafileFixture(const DatafileFixture&) = delete;
  DatafileFixture& operator=(const DatafileFixture&) = delete;

  const std::string& directory() const { return dir_.path(); }
  // "QXPR0101.DAT" and its full path.
  static std::string file_name(const std::string& module, const std::string& company,
                               int file_number);
  std::string path_of(const std::string& module, const std::string& company,
                      int file_number) const;

  // Writes a record file with header (next free 1, none in use) and all
  // records free, opens it shared, gives it a field list, record buffer and
  // old-value area in the heap and enters it in the open-file table.
  // Returns the handle, or -1 (with a test failure) when that fails.
  int16_t create_data_file(const DataFileSpec& spec);
  // The same for an index file: empty header with the key length, maximum
  // keys and height, and free nodes (0xFF); its field list names the key's
  // fields (record type 1).
  int16_t create_index_file(const IndexFileSpec& spec);
  // Open files that exist already (written by create_... in a parent
  // process, say) with the same field lists.
  int16_t open_data_file(const DataFileSpec& spec);
  int16_t open_index_file(const IndexFileSpec& spec);
  // Closes every file the fixture opened and forgets their entries.
  void close_all();
  // Opens a file once more under a new handle: the view of another handle
  // (locks through it conflict with this one's). Not entered in the table.
  int16_t open_again(const std::string& module, const std::string& company, int file_number);

  // Writes the field's bytes into the record buffer (text padded with
  // spaces) and keeps its changed flag as storing a field does.
  void set_field(int16_t handle, uint16_t field_number, const std::string& text);
  std::string field_text(int16_t handle, uint16_t field_number);
  FieldEntry* field(int16_t handle, uint16_t field_number);
  uint8_t* record_buffer(int16_t handle);

  RecordHeader read_record_header(int16_t handle);
  void write_record_header(int16_t handle, const RecordHeader& header);
  IndexHeader read_index_header(int16_t handle);
  void write_index_header(int16_t handle, const IndexHeader& header);

  // Key value of a four-byte big-endian number and a record number, the
  // keys of the B-tree tests (key length 8).
  static std::vector<uint8_t> number_key(uint32_t value, int32_t record);
  static uint32_t key_number(const std::vector<uint8_t>& key);

  // Writes a whole tree of number keys (record number = value) into an
  // empty index, given level by level: levels separated by " | ", nodes of a
  // level by " / ", children of a node being the next nodes of the level
  // below in order. Nodes are numbered 1, 2, ... in that order.
  void write_tree(int16_t index, const std::string& shape);
  // The tree in the same form (first four bytes of each key as a number).
  std::string tree_shape(int16_t index);
  // check_key_index with the file's node length; the findings joined.
  std::string index_findings(int16_t index, std::vector<std::vector<uint8_t>>* keys = nullptr);
  std::string record_file_findings(int16_t data);

  // The message line, and whether it shows "site/code".
  std::string message_line();
  bool message_shown(int site, int code);
  // Forgets the message shown (the operator has read it).
  void clear_message();

 private:
  void track(int16_t handle) { handles_.push_back(handle); }
  void enter_data_file(int16_t handle, const DataFileSpec& spec);
  void enter_index_file(int16_t handle, const IndexFileSpec& spec);

  TempDir dir_;
  StationFixture station_;
  ScopedVariable afiles_{"AFILES", dir_.path()};
  std::vector<int16_t> handles_;
};
