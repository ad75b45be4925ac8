// The pieces of qxkit locktest shared by its files: the files' layout
// (kit_locktest_files.cpp), the stations that change records and the ones
// that only search (kit_locktest_station.cpp, kit_locktest_reader.cpp),
// their journals (kit_locktest_journal.cpp), the final verification
// (kit_locktest_verify.cpp) and the driver (kit_locktest.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit_locktest.h"
#include "kit_open_file.h"

namespace locktest {

// The data record: owner, two key fields, a version and filler.
constexpr uint16_t kRecordLength = 64;
constexpr uint16_t kOwnerField = 1;    // "NNssssss": station and serial of the add
constexpr uint16_t kKeyField = 2;      // "Annddddd": the first index's key, unique per station
constexpr uint16_t kGroupField = 3;    // "Gddd": shared by many records of all stations
constexpr uint16_t kVersionField = 4;  // changes with every re-key
constexpr uint16_t kFillerField = 5;
constexpr uint8_t kOwnerLength = 8;
constexpr uint8_t kKeyLength = 8;
constexpr uint8_t kGroupLength = 4;
constexpr uint8_t kVersionLength = 8;
constexpr uint8_t kFillerLength = 36;
constexpr int kGroups = 50;

// Index A (file 2, primary): the key field. Index B (file 3, secondary):
// group, then the key field; a change of either field re-keys it. Small
// nodes give deep trees, many splits and merges.
constexpr uint8_t kDataFileNumber = 1;
constexpr uint8_t kIndexFileNumber[2] = {2, 3};
constexpr int16_t kIndexKeyLength[2] = {kKeyLength + 4, kGroupLength + kKeyLength + 4};
constexpr int16_t kIndexMaxKeys[2] = {8, 6};
constexpr int16_t kIndexMaxHeight = 16;

// How long the stations and the parent wait for what should come at once.
constexpr int kGraceSeconds = 30;
constexpr int kOwnLockWaitMs = 5000;
constexpr int kMaxFaultLines = 50;      // per station journal
constexpr size_t kMaxFaultsShown = 40;  // in the summary

struct StationCounters {
  std::atomic<int64_t> adds{0};
  std::atomic<int64_t> reads{0};
  std::atomic<int64_t> changes{0};
  std::atomic<int64_t> deletes{0};
  std::atomic<int64_t> lookups{0};
  std::atomic<int64_t> checked{0};
  std::atomic<int64_t> after_kill{0};
  std::atomic<int64_t> faults{0};
};

// Shared between the parent and the stations (an anonymous shared mapping).
struct LocktestShared {
  std::atomic<int> victim_dead{0};
  // Set when a station cannot write its journal: every station stops, and
  // the first one to fail names itself and its error number.
  std::atomic<int> stop{0};
  std::atomic<int> journal_station{-1};
  std::atomic<int> journal_error{0};
  StationCounters station[kLocktestMaxStations];
};

// ---------------------------------------------------------------- files

std::string directory_text(const std::string& directory);
std::string journal_path(const std::string& directory, int station);
HandFile data_file(const std::string& directory);
uint16_t index_node_length(int i);
HandFile index_file(const std::string& directory, int i);
// Writes the data file, both indexes and an empty journal per station.
int16_t write_fresh_files(const LocktestOptions& options);

// What a station knows of one of its records.
struct Owned {
  std::string key;      // 8 characters
  std::string group;    // 4
  std::string version;  // 8
  bool operator==(const Owned&) const = default;
};

// The key values of a record in index A and index B.
std::vector<uint8_t> key_value(int index, int32_t record, const Owned& values);
// A key value in words: its fields, then its record number.
std::string printable(const std::vector<uint8_t>& key);
// A field of the data file's record buffer as text.
std::string field_text(int16_t handle, uint16_t field_number);

// ---------------------------------------------------------------- journals

// A station's journal: one line per finished operation (written whole, so
// that a killed station loses at most the line it had not begun), and the
// faults the station finds itself ("F text").
class StationJournal {
 public:
  StationJournal(const LocktestOptions& options, int station, LocktestShared* shared);
  ~StationJournal();
  StationJournal(const StationJournal&) = delete;
  StationJournal& operator=(const StationJournal&) = delete;

  // False when the journal cannot be opened (the run is stopped).
  bool open();
  void record(const char* what, int32_t record, const Owned& values);
  void fault(const std::string& text);

 private:
  void line(const std::string& text);
  void failed(int error);

  const LocktestOptions& options_;
  const int station_;
  LocktestShared* shared_;
  int fd_ = -1;
  int fault_lines_ = 0;
};

// A journal replayed: the records the station owns, and its own faults.
struct Journal {
  std::map<int32_t, Owned> records;
  std::vector<std::string> faults;
  std::vector<std::string> problems;  // lines that do not follow each other
};

Journal replay_journal(const std::string& path);

// ---------------------------------------------------------------- stations' start

// A station's start in its own process: the OsType and the station number
// set, its journal opened and the data file and both indexes opened shared
// through handles of its own (into data and index). False when the station
// cannot begin; exit_code then holds what its process returns: 0 when the
// journal cannot be opened (the run is stopped and names the station), 2
// when the files cannot be opened (a fault in the journal).
bool open_station(const LocktestOptions& options, int number, StationJournal& journal,
                  int16_t* data, int16_t index[2], int* exit_code);

// ---------------------------------------------------------------- stations

// The process body of station number: one that adds, reads, re-keys and
// deletes records of its own (0 to options.stations - 1), or one that only
// searches both indexes and checks what it finds (the readers, numbered
// after them). Returns the exit code.
int run_changing_station(const LocktestOptions& options, int number, LocktestShared* shared,
                         int ready_fd);
int run_searching_station(const LocktestOptions& options, int number, LocktestShared* shared);

}  // namespace locktest
