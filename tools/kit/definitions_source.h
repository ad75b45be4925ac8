// A module's data dictionary as its readable source gives it
// (data/mmmmccFR.toml): every record file with its record layouts and
// keys, every key index with its shape, and a readable name for every
// field. The definitions compiler checks the source and writes the
// definitions file and the empty files from it; the other kit commands read
// the same source to make the files at another capacity (qxkit synth) or to
// name the columns of what they export.
//
//   SourceProblems problems;
//   Dictionary payroll;
//   if (!load_dictionary(QX_DATA_DIR "/QXPR01FR.toml", &payroll, &problems)) ...
//   const DictionaryField* name = payroll.field(1, 2, 17);  // employee_name, T 25
//   set_dictionary_capacity(&payroll, 1, 100000);  // and its key indexes with it
//   write_dictionary(payroll, directory, {directory + "data/"}, &error);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions_writer.h"
#include "index_file_writer.h"
#include "record_file_writer.h"
#include "source_document.h"

struct DictionaryField {
  uint16_t number = 0;
  uint8_t record_type = 2;  // 1 control record (or a key index's key field), 2 data record
  char storage_type = 'T';
  uint16_t offset = 0;      // in the record; the key's offset for a key index
  uint8_t length = 0;
  char key_kind = 'X';      // 'P' primary-key field, 'S' secondary-key field, 'X' none
  std::string name;         // snake_case, unique within its file
};

struct DictionaryFile {
  std::string name;          // the source's table name: "employees"
  uint8_t number = 0;        // 1 to 99, the NN of mmmmccNN.DAT
  bool is_index = false;     // a key index (no record buffer)
  uint8_t path_index = 1;
  RecordFileShape records;   // a data file: record length and capacity
  IndexFileShape nodes;      // a key index: its shape
  uint8_t data_file = 0;     // a key index: the file whose key it holds
  // A data file: its control record's fields, then its data record's, each
  // in offset order. A key index: the key's fields (record type 1), in key
  // order, with the data file's storage types and lengths.
  std::vector<DictionaryField> fields;
  std::vector<DefinedKey> keys;  // a data file's keys 0 to 6
  uint16_t old_value_size = 0;   // the lengths of the key fields added up
};

struct Dictionary {
  std::string module;        // "QXPR"
  std::string company;       // "01"
  uint8_t work_files_path = 1;
  std::vector<DictionaryFile> files;  // in file number order

  const DictionaryFile* file(int number) const;
  DictionaryFile* file(int number);
  // The field of a file by record type and number, or null.
  const DictionaryField* field(int file_number, int record_type, int field_number) const;
  // The field of a file by its name, or null.
  const DictionaryField* field_named(int file_number, const std::string& name) const;
  // What the definitions writer needs.
  DefinitionsDescription description() const;
  // "QXPR0101.DAT"
  std::string file_name(int number) const;
};

// Reads and checks a definitions source: every problem is recorded with its
// line, and false is returned when there was one. directories are the path
// table's (directories[0] is path index 1) and every path index must be
// among them; null leaves path indexes unchecked.
bool read_definitions_source(SourceReader& source, const std::vector<std::string>* directories,
                             Dictionary* dictionary);

// Loads and reads the source at path, without checking path indexes.
bool load_dictionary(const std::string& path, Dictionary* dictionary, SourceProblems* problems);

// The path table source (UTPATHTB.toml): the directories of path indexes
// 1, 2, ... as written there, relative to the installation and ending in
// '/'. Problems are recorded; false when there was one.
bool read_path_source(SourceReader& source, std::vector<std::string>* directories);

// Writes the definitions file "mmmmccFR.DAT" into directory and every data
// file and key index of the dictionary, empty, into the directory of its
// path index (directories[i - 1], ending in '/', made when missing). An
// existing file is replaced. Returns 0, or 1 with the reason in *error.
int write_dictionary(const Dictionary& dictionary, const std::string& directory,
                     const std::vector<std::string>& directories, std::string* error);

// The most nodes and the greatest height a key index of max_keys keys to a
// node can need for records keys, however the keys were inserted and
// removed: every node but the root holds at least max_keys / 2 keys.
int32_t index_nodes_needed(int16_t max_keys, int64_t records);
int16_t index_height_needed(int16_t max_keys, int64_t records);

// Gives data file number the capacity records and each of its key indexes
// the nodes and height that many records need. False when there is no such
// data file.
bool set_dictionary_capacity(Dictionary* dictionary, int number, int32_t records);
