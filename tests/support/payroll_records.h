// Putting records into the installation's files for the tests of the
// payroll programs: the files of a module opened together (shared), so
// that a record added to a data file goes into every key index of it, with
// typed access to the record buffers by field number. Field numbers come
// from the programs' own constants or, for a field no program names, from
// the dictionary by the field's name in data/mmmm01FR.toml.
//
//   RecordFiles payroll("QXPR", "01", {1});  // with its key indexes 2 to 4
//   payroll.clear(1);
//   payroll.put_text(1, dictionary_field("QXPR", 1, "employee_number"), "E001");
//   const int32_t record = payroll.add(1);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "definitions_source.h"

// The dictionary of a module of the installation, company 01
// (data/<module>01FR.toml): "QXPR", "QXGL" or "QXAR". Every file
// description of the tests comes from it; it is read once per test
// program.
const Dictionary& installation_dictionary(const std::string& module);
// The number of the field of a payroll file that the dictionary names so
// ("minimum_hourly_rate" of file 1, control or data record); 0, and a test
// failure, without one.
uint16_t payroll_field(int file, const std::string& name);
// The number of the data-record field of a module's file (company 01 of
// the installation's sources) by its name; a failure when there is none.
uint16_t dictionary_field(const char* module, int file, const char* name);
// The record length of a module's data file in the dictionary.
int32_t dictionary_record_length(const char* module, int file);

// The data files named, each with every key index the dictionary gives it.
class RecordFiles {
 public:
  RecordFiles(const char* module, const char* company, std::initializer_list<int16_t> files);
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  int16_t handle(int16_t file) const;

  // The data record buffer of a file: every field to spaces or zeros; the
  // fields by their storage type; added as a new record (its number).
  void clear(int16_t file);
  void put_text(int16_t file, uint16_t field, const std::string& text);
  void put_double(int16_t file, uint16_t field, double value);
  void put_long(int16_t file, uint16_t field, int32_t value);
  void put_short(int16_t file, uint16_t field, int16_t value);
  void put_byte(int16_t file, uint16_t field, uint8_t value);
  int32_t add(int16_t file);

 private:
  std::vector<int16_t> numbers_;
  std::vector<int16_t> handles_;
  std::vector<FileListEntry> list_;
};
