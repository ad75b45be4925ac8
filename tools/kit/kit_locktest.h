// qxkit locktest: several stations (processes) add, read, re-key and
// delete records of one data file with two key indexes at the same time,
// each through its own handles and real region locks, and the files are
// verified afterwards against every index, the header counts and the
// stations' journals. Searching stations may work beside them: they only
// look keys up in both indexes and check what they find.
//
// Each station keeps a journal (LOCKTEST<nn>.JNL in the directory) of the
// records it owns with their current key values, one line per finished
// operation. The final verification starts from the data file's live
// records, not from the journals: a station killed part way may have
// finished an operation it never wrote down, and the scan finds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit_setup.h"

constexpr int kLocktestMaxStations = 32;

struct LocktestOptions {
  std::string directory;
  int stations = 4;         // 1 to 32, terminal numbers 0 to stations - 1
  int readers = 0;          // searching stations, terminal numbers from stations on;
                            // stations + readers at most 32
  int seconds = 3;          // how long each station works
  bool kill_one = false;    // the last station is killed with SIGKILL half way
  uint32_t seed = 1;        // the stations' random choices follow from it
  int16_t os_type = 5;      // 5 library locks; 6, 7, 9, 23 the own lock routine
  int records_per_station = 48;  // the most records one station keeps
};

struct LocktestStation {
  int64_t adds = 0;
  int64_t reads = 0;
  int64_t changes = 0;
  int64_t deletes = 0;
  int64_t lookups = 0;      // a searching station's find_key calls
  int64_t checked = 0;      // the keys it found and held against their records
  bool searching = false;   // a station that only searches
  int64_t after_kill = 0;   // operations finished after the killed station died
  int64_t faults = 0;       // faults the station found itself
  bool killed = false;
  int32_t records = 0;      // live records it owns at the end
};

struct LocktestResult {
  std::vector<LocktestStation> stations;
  std::vector<std::string> faults;  // everything found wrong, in words
  int32_t records = 0;              // live records at the end
  int32_t index_keys[2] = {0, 0};
  // The killed station's records that only the final scan knew of, and its
  // journal entries that the data file overrode.
  int32_t discovered = 0;
  int32_t overridden = 0;
  // Why the run was stopped before its time, "" when it was not: a station
  // could not write its journal, so the journals cannot be held against the
  // files and the verification is not made.
  std::string stopped;
};

// The data file and its indexes in the directory.
constexpr const char* kLocktestDataName = "QXPR0101.DAT";
constexpr const char* kLocktestIndexNames[2] = {"QXPR0102.DAT", "QXPR0103.DAT"};

// Writes fresh files, runs the stations and verifies. Returns 0 when the
// run took place (its faults are in *result), or the code that kept it from
// starting (files cannot be written, bad options).
int16_t run_locktest(const LocktestOptions& options, LocktestResult* result);

// The verification alone, of the files and journals a run left in the
// directory: the integrity checks, the keys of every live record in both
// indexes exactly once and no key of a free record, and each station's
// journal against the records it owns (the killed station may differ by the
// one operation it had not written down). Adds its faults to *result.
void verify_locktest_files(const LocktestOptions& options, LocktestResult* result);

void print_locktest_summary(const LocktestOptions& options, const LocktestResult& result,
                            std::FILE* out);

// qxkit locktest DIR --stations N --seconds S [--kill-one] [--seed X]
//                    [--os-type T] [--records R]
int kit_locktest_command(const KitArgs& args, const KitStreams& streams);
