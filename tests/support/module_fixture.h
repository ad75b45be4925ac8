// A small module on disk for the definitions loader, the navigation and the
// kit: module QXPR, company 01, written with the kit's writers.
//
//   file 1  data file, record length 64: fields of every storage type
//           (record type 2), a primary key on field 1 and a secondary key
//           on field 2; the control record holds the header and field 2
//   file 2  key index of field 1 (primary)
//   file 3  key index of field 2 (secondary)
//
// The path table gives path index 1 and 2 the same directory data/, so the
// data files live apart from the definitions file (in the AUSER directory).
// The fixture sets AUSER and AFILES for its lifetime and starts with a
// fresh heap, lock table, open-file table and message line. Its message file
// reads "Message n" on line 23 for every number below 100; numbers given to
// window_messages() are shown in a window instead, "Message n: <text>", so
// that a test can see the caller's text (and must type a key to close it).
//
//   ModuleFixture module;
//   ASSERT_EQ(module.open_module(), 0);
//   store_field(2, 1, "A1", module.data);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "definitions_writer.h"
#include "scoped_variable.h"
#include "station_fixture.h"
#include "temp_dir.h"

struct ModuleOptions {
  uint16_t node_length = 0;  // of both index files; 0: just large enough for four keys
  int32_t data_capacity = 10;
  int32_t index_capacity = 32;
};

class ModuleFixture {
 public:
  static constexpr const char* kModule = "QXPR";
  static constexpr const char* kCompany = "01";

  explicit ModuleFixture(ModuleOptions options = {});
  ~ModuleFixture();
  ModuleFixture(const ModuleFixture&) = delete;
  ModuleFixture& operator=(const ModuleFixture&) = delete;

  // What write() puts on disk; change it and write() again.
  DefinitionsDescription description;
  std::vector<std::string> paths;  // path table, index 1 first

  // Writes the definitions file, the path table and empty data and index
  // files for the description.
  void write();
  void write_definitions();

  const std::string& directory() const { return dir_.path(); }  // AUSER
  std::string data_directory() const { return dir_.path() + "data/"; }
  // "QXPR0101.DAT" in the data directory.
  std::string data_path(int file_number) const;

  // open_files on files 1, 2 and 3 into data, primary and secondary.
  int16_t open_module(uint8_t reference_flag = 0, uint8_t open_mode = 0);
  // Closes every file of the open-file table and clears it.
  void close_all();

  int16_t data = -1;
  int16_t primary = -1;
  int16_t secondary = -1;

  VirtualTerminal& terminal() { return terminal_; }
  std::string message_line();
  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code);
  void clear_message();
  // Messages of these numbers come in a window that shows the caller's text.
  void window_messages(const std::vector<int>& numbers);
  // Whether a window showed message number from site with text.
  bool window_shown(int site, int number, const std::string& text);

 private:
  ModuleOptions options_;
  TempDir dir_;
  ScopedVariable auser_{"AUSER", dir_.path()};
  ScopedVariable afiles_{"AFILES", dir_.path()};
  WaitingKeysTerminal terminal_;  // outlives the station, which uses it to the end
  StationFixture station_;
};
