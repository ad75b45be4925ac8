/*
 * Looks up field numbers and record lengths in dictionaries parsed from the TOML sources, and
 * fills data files through one shared set of open handles. RecordFiles extends the requested files
 * with their key indexes, opens them all in its constructor and closes them in its destructor. In
 * between, a record is built in the file's buffer by clear and the put methods, then stored by
 * add. Failures are reported through gtest without stopping the test, so callers go on with 0 or
 * -1.
 */
#include "payroll_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "datafiles/record_file.h"
#include "definitions_source.h"

namespace {

constexpr int16_t kData = 2;

}  // namespace

// Each module is parsed once and kept in a static map, whose nodes do not move, so returned
// references stay valid as other modules load. A dictionary that failed to load is cached too: its
// problems are reported only on the first call.
const Dictionary& installation_dictionary(const std::string& module) {
  static std::map<std::string, Dictionary> loaded;
  auto found = loaded.find(module);
  if (found != loaded.end()) return found->second;
  Dictionary dictionary;
  SourceProblems problems;
  const std::string path = std::string(QX_DATA_DIR) + "/" + module + "01FR.toml";
  if (!load_dictionary(path, &dictionary, &problems)) {
    for (const SourceProblem& problem : problems.all()) {
      ADD_FAILURE() << SourceProblems::line_of(problem);
    }
  }
  return loaded.emplace(module, dictionary).first->second;
}

uint16_t payroll_field(int file, const std::string& name) {
  const DictionaryField* field = installation_dictionary("QXPR").field_named(file, name);
  if (field == nullptr) {
    ADD_FAILURE() << "payroll file " << file << " has no field " << name;
    return 0;
  }
  return field->number;
}

uint16_t dictionary_field(const char* module, int file, const char* name) {
  const DictionaryField* field = installation_dictionary(module).field_named(file, name);
  // A field found in another record type, such as the control record, counts as missing here;
  // payroll_field accepts either.
  if (field == nullptr || field->record_type != kData) {
    ADD_FAILURE() << module << " file " << file << " has no data field " << name;
    return 0;
  }
  return field->number;
}

int32_t dictionary_record_length(const char* module, int file) {
  const DictionaryFile* found = installation_dictionary(module).file(file);
  if (found == nullptr) {
    ADD_FAILURE() << module << " has no file " << file;
    return 0;
  }
  return found->records.record_length;
}

RecordFiles::RecordFiles(const char* module, const char* company,
                         std::initializer_list<int16_t> files)
    : numbers_(files) {
  // Every key index of the files, as the dictionary gives them.
  const Dictionary& dictionary = installation_dictionary(module);
  for (int16_t number : files) {
    const DictionaryFile* file = dictionary.file(number);
    if (file == nullptr) continue;
    for (const DefinedKey& key : file->keys) {
      // An index file may already be listed, so it is added only once. File 1 with key indexes 2
      // to 4 gives 1, 2, 3, 4.
      if (std::find(numbers_.begin(), numbers_.end(), key.index_file) == numbers_.end()) {
        numbers_.push_back(key.index_file);
      }
    }
  }
  // The list goes in ascending file numbers, as the programs write theirs:
  // open_files looks each file's definition up from the previous one's on.
  std::sort(numbers_.begin(), numbers_.end());
  // Sized in full before the loop, because list_ keeps pointers to these elements; growing
  // handles_ later would leave them dangling.
  handles_.assign(numbers_.size(), -1);
  for (size_t i = 0; i < numbers_.size(); ++i) {
    list_.push_back(FileListEntry{numbers_[i], 0, 0, &handles_[i]});  // shared, with old values
  }
  // The zeroed entry ends the list for open_files and close_files.
  list_.push_back(FileListEntry{});
  EXPECT_EQ(open_files(module, company, list_.data()), 0) << module << company;
}

RecordFiles::~RecordFiles() { close_files(list_.data()); }

int16_t RecordFiles::handle(int16_t file) const {
  for (size_t i = 0; i < numbers_.size(); ++i) {
    if (numbers_[i] == file) return handles_[i];
  }
  ADD_FAILURE() << "file " << file << " is not open";
  return -1;
}

void RecordFiles::clear(int16_t file) { EXPECT_EQ(clear_fields(kData, handle(file)), 0) << file; }

void RecordFiles::put_text(int16_t file, uint16_t field, const std::string& text) {
  // Zero-filled and copied up to 263 characters, so the text is always terminated; longer text is
  // cut.
  char value[264] = {};
  std::strncpy(value, text.c_str(), sizeof value - 1);
  EXPECT_EQ(store_field(kData, field, value, handle(file)), 0) << file << "/" << field;
}

void RecordFiles::put_double(int16_t file, uint16_t field, double value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}

void RecordFiles::put_long(int16_t file, uint16_t field, int32_t value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}

void RecordFiles::put_short(int16_t file, uint16_t field, int16_t value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}

void RecordFiles::put_byte(int16_t file, uint16_t field, uint8_t value) {
  // The value goes in the first byte and the rest stay zero.
  uint8_t bytes[264] = {value};
  EXPECT_EQ(store_field(kData, field, bytes, handle(file)), 0) << file << "/" << field;
}

int32_t RecordFiles::add(int16_t file) {
  int32_t number = 0;
  EXPECT_EQ(record_io(kData, &number, handle(file), kModeAdd), 0) << file;
  return number;
}
