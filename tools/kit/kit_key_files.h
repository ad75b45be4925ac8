// A data file and its key indexes, opened through the module's definitions
// file as a program opens them, for the kit's rebuild and key check. Only
// the keys that record files keep themselves (kinds 'P' and 'S') are taken;
// a key kept on a program's request holds the records that program chose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/definitions.h"

// Names a data file: the AUSER directory that holds the module's
// definitions file and path table, the module code, the company code and
// the file number.
struct KitDataFile {
  std::string directory;
  std::string module;
  std::string company;
  int file_number = 0;
};

struct KitKeyIndex {
  int key = 0;               // 0 to 6 in the data file's key table
  uint8_t file_number = 0;   // of the index file
  char kind = 0;
  int16_t handle = -1;
  uint16_t node_length = 0;
  int16_t key_length = 0;    // K of the key the definitions give
};

class KitKeyFiles {
 public:
  KitKeyFiles() = default;
  ~KitKeyFiles() { close(); }
  KitKeyFiles(const KitKeyFiles&) = delete;
  KitKeyFiles& operator=(const KitKeyFiles&) = delete;

  // Opens the data file and the index files of its 'P' and 'S' keys with
  // open_mode (AUSER is set to the directory meanwhile), and checks that
  // each index file's key length is that of the key its definition gives.
  // Returns true, or false with the reason in *error.
  bool open(const KitDataFile& file, uint8_t open_mode, std::string* error);
  void close();

  // Reads each live record of the data file, in record order, into its
  // record buffer and calls visit with its number. Returns true, or false
  // with the reason in *error when a record cannot be read or visit fails
  // (visit then sets *error itself).
  bool for_each_live_record(const std::string& data_name,
                            const std::function<bool(int32_t record)>& visit, std::string* error);

  int16_t data = -1;
  uint16_t record_length = 0;
  int32_t capacity = 0;  // of the data file, from its header
  std::vector<KitKeyIndex> indexes;
  // Keys of other kinds, left alone: "key k (index file f, kind c)".
  std::vector<std::string> other_keys;

 private:
  std::vector<FileListEntry> data_list_;
  std::vector<FileListEntry> index_list_;
  std::vector<int16_t> index_handles_;
};

// A status code for the kit's messages: its text and its number.
std::string kit_code_text(int16_t code);

// The short name of file number n of the data file's module and company.
std::string kit_file_name(const KitDataFile& file, int file_number);

// The directory as the system's directory variables hold it: ending in '/'.
std::string kit_directory(const std::string& directory);

// Sets AUSER for its lifetime, and puts it back as it was.
class KitUserDirectory {
 public:
  explicit KitUserDirectory(const std::string& directory);
  ~KitUserDirectory();
  KitUserDirectory(const KitUserDirectory&) = delete;
  KitUserDirectory& operator=(const KitUserDirectory&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// The four positional arguments AUSER-DIR MODULE COMPANY FILE-NUMBER.
// Returns true, or false with the reason in *error.
bool kit_data_file_from_args(const std::vector<std::string>& args, KitDataFile* file,
                             std::string* error);
