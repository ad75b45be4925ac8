// The multi-station lock test: stations working at once leave sound files
// that agree with their journals, also when one of them is killed while it
// holds the locks every other station needs; and the verification sees a
// fault planted afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kit_locktest.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

std::string all_faults(const LocktestResult& result) {
  std::string text;
  for (const std::string& fault : result.faults) text += fault + "\n";
  return text;
}

// A run of stations (and no searching ones) on the files in dir.
LocktestOptions options_in(const TempDir& dir, int stations, int seconds, uint32_t seed) {
  LocktestOptions options;
  options.directory = dir.path();
  options.stations = stations;
  options.seconds = seconds;
  options.seed = seed;
  return options;
}

// All 32 stations a installation can have, for a short time.
TEST(Locktest, ThirtyTwoStationsLeaveSoundFiles) {
  TempDir dir;
  LocktestOptions options = options_in(dir, 32, 4, 11);
  LocktestResult result;
  ASSERT_EQ(run_locktest(options, &result), 0);
  EXPECT_EQ(result.faults.size(), 0u) << all_faults(result);
  ASSERT_EQ(result.stations.size(), 32u);
  int32_t owned = 0;
  for (const LocktestStation& station : result.stations) {
    EXPECT_GT(station.adds, 0);
    EXPECT_GT(station.reads, 0);
    EXPECT_GT(station.changes, 0);
    EXPECT_GT(station.deletes, 0);
    EXPECT_FALSE(station.killed);
    owned += station.records;
  }
  EXPECT_EQ(owned, result.records);
  EXPECT_EQ(result.index_keys[0], result.records);
  EXPECT_EQ(result.index_keys[1], result.records);
}

TEST(Locktest, KilledStationReleasesItsLocks) {
  TempDir dir;
  LocktestOptions options = options_in(dir, 4, 3, 12);
  options.kill_one = true;
  LocktestResult result;
  ASSERT_EQ(run_locktest(options, &result), 0);
  EXPECT_EQ(result.faults.size(), 0u) << all_faults(result);
  ASSERT_EQ(result.stations.size(), 4u);
  EXPECT_TRUE(result.stations[3].killed);
  // The others went on after it died holding record 0 of every file.
  for (int s = 0; s < 3; ++s) EXPECT_GT(result.stations[static_cast<size_t>(s)].after_kill, 0) << s;
  // Its last add was never written to its journal: only the scan knew it.
  EXPECT_EQ(result.discovered, 1);
  EXPECT_EQ(result.overridden, 0);
}

// Stations that only search, beside the ones that change the records:
// every search waits for the changes (and they for it), so what the
// searching stations find always holds together.
TEST(Locktest, SearchingStationsFindWhatTheChangingOnesLeave) {
  TempDir dir;
  LocktestOptions options = options_in(dir, 8, 2, 15);
  options.readers = 8;
  LocktestResult result;
  ASSERT_EQ(run_locktest(options, &result), 0);
  EXPECT_EQ(result.faults.size(), 0u) << all_faults(result);
  ASSERT_EQ(result.stations.size(), 16u);
  for (size_t s = 0; s < result.stations.size(); ++s) {
    const LocktestStation& station = result.stations[s];
    EXPECT_EQ(station.searching, s >= 8) << s;
    if (station.searching) {
      EXPECT_GT(station.lookups, 0) << s;
      EXPECT_GT(station.checked, 0) << s;
      EXPECT_EQ(station.adds + station.changes + station.deletes, 0) << s;
      EXPECT_EQ(station.records, 0) << s;
    } else {
      EXPECT_GT(station.adds, 0) << s;
    }
  }

  // What a searching station writes down is its faults; a journal of one
  // that names records is a fault too.
  std::ofstream(dir.file("LOCKTEST09.JNL"), std::ios::app) << "F a planted finding\n";
  std::ofstream(dir.file("LOCKTEST10.JNL"), std::ios::app) << "A 1 A0000001 G001 00000001\n";
  LocktestResult after;
  verify_locktest_files(options, &after);
  const std::string faults = all_faults(after);
  EXPECT_NE(faults.find("station 9 (searching): a planted finding"), std::string::npos) << faults;
  EXPECT_NE(faults.find("station 10 (searching): its journal names records"), std::string::npos) << faults;
}

TEST(Locktest, VerificationFindsPlantedFaults) {
  TempDir dir;
  LocktestOptions options = options_in(dir, 2, 1, 13);
  LocktestResult result;
  ASSERT_EQ(run_locktest(options, &result), 0);
  ASSERT_EQ(result.faults.size(), 0u) << all_faults(result);

  // Free a live record behind the engine's back: the header, both indexes
  // and the owner's journal disagree with the data file now.
  int32_t freed = 0;
  {
    RawFile file(dir.file(kLocktestDataName), 64);
    for (int32_t r = 1; freed == 0; ++r) {
      std::vector<uint8_t> record = file.read(r);
      if (is_deleted_marker(record.data(), record.size())) continue;
      put_deleted_marker(record.data(), record.size());
      file.write(r, record);
      freed = r;
    }
  }
  LocktestResult after;
  verify_locktest_files(options, &after);
  const std::string faults = all_faults(after);
  const std::string record = "record " + std::to_string(freed);
  EXPECT_NE(faults.find("QXPR0101.DAT: header counts"), std::string::npos) << faults;
  EXPECT_NE(faults.find("QXPR0102.DAT holds"), std::string::npos) << faults;
  EXPECT_NE(faults.find(record + ", but the record is free"), std::string::npos) << faults;
  EXPECT_NE(faults.find(record + " of the journal is not live"), std::string::npos) << faults;

  // A station's journal that lost its last line no longer matches either.
  LocktestResult journal_cut;
  {
    std::ifstream in(dir.file("LOCKTEST00.JNL"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    std::ofstream(dir.file("LOCKTEST00.JNL"), std::ios::trunc) << text;
  }
  verify_locktest_files(options, &journal_cut);
  EXPECT_NE(all_faults(journal_cut).find("station 0: "), std::string::npos) << all_faults(journal_cut);
}

// A journal that cannot be written any more (here: the files may not grow
// past 24000 bytes, which the data files and indexes stay below) stops the
// run with that reason, instead of a verification against journals that
// lack what the stations did.
TEST(Locktest, AJournalThatCannotBeWrittenStopsTheRun) {
  TempDir dir;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{24000, 24000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
    LocktestOptions options = options_in(dir, 2, 3, 14);
    LocktestResult result;
    const int16_t code = run_locktest(options, &result);
    const std::string text = std::to_string(code) + "\n" + std::to_string(result.faults.size()) +
                             "\n" + result.stopped + "\n";
    if (write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(91);
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::istringstream lines(text);
  std::string code, faults, stopped;
  std::getline(lines, code);
  std::getline(lines, faults);
  std::getline(lines, stopped);
  EXPECT_EQ(code, "0");
  EXPECT_EQ(faults, "0");
  EXPECT_NE(stopped.find("LOCKTEST0"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find(".JNL cannot be written"), std::string::npos) << stopped;
}

TEST(Locktest, CommandUsage) {
  TempDir dir;
  struct Case {
    KitArgs args;
    const char* text;
  };
  const Case cases[] = {
      {{dir.path(), "--seconds", "1"}, "--stations is required"},
      {{dir.path(), "--stations", "33", "--seconds", "1"}, "lies outside 1 to 32"},
      {{dir.path(), "--stations", "1", "--seconds", "1", "--kill-one"}, "at least 2 stations"},
      {{dir.path(), "--stations", "30", "--readers", "3", "--seconds", "1"}, "at most 32 stations in all"},
      {{"--stations", "2", "--seconds", "1"}, "give one directory"},
      {{dir.file("none/"), "--stations", "2", "--seconds", "1"}, "cannot be written"},
  };
  for (const Case& c : cases) {
    const CommandRun run = run_command(kit_locktest_command, c.args);
    EXPECT_EQ(run.exit_code, kKitExitUsage) << run.out << run.err;
    EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
  }
}

}  // namespace
