// The multi-station lock test: stations working at once leave sound files
// that agree with their journals, also when one of them is killed while it
// holds the locks every other station needs; and the verification sees a
// fault planted afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kit_locktest.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

std::string all_faults(const LocktestResult& result) {
  std::string text;
  for (const std::string& fault : result.faults) text += fault + "\n";
  return text;
}

// All 32 stations a installation can have, for a short time.
TEST(Locktest, ThirtyTwoStationsLeaveSoundFiles) {
  TempDir dir;
  LocktestOptions options;
  options.directory = dir.path();
  options.stations = 32;
  options.seconds = 4;
  options.seed = 11;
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
  LocktestOptions options;
  options.directory = dir.path();
  options.stations = 4;
  options.seconds = 3;
  options.kill_one = true;
  options.seed = 12;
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

TEST(Locktest, VerificationFindsPlantedFaults) {
  TempDir dir;
  LocktestOptions options;
  options.directory = dir.path();
  options.stations = 2;
  options.seconds = 1;
  options.seed = 13;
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
