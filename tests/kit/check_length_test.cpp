// How qxkit check and dump come by a file's record length when none is
// given: from a header that bears it out, or else from the size alone,
// which check then calls a guess.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit_check.h"
#include "kit_dump.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

class CheckLengthTest : public ::testing::Test {
 protected:
  std::string data_path() const { return dir_.file("QXPR0101.DAT"); }
  std::string index_path() const { return dir_.file("QXPR0102.DAT"); }

  // A record file of 32-byte records, three of them holding data.
  void write_data_file() {
    kit_prepare_process();
    ASSERT_EQ(write_record_file(data_path(), {32, 8}), 0);
    RawFile file(data_path(), 32);
    for (int32_t r = 1; r <= 3; ++r) file.write(r, std::vector<uint8_t>(32, 'x'));
    std::vector<uint8_t> record0 = file.read(0);
    put_be32(record0.data() + record_header::kNextFree, 4);
    put_be32(record0.data() + record_header::kRecordsInUse, 3);
    put_be32(record0.data() + record_header::kHighestInUse, 3);
    file.write(0, record0);
  }

  TempDir dir_;
};

TEST_F(CheckLengthTest, EachWayTheLengthIsCameBy) {
  struct Case {
    const char* name;
    bool index;
    void (*spoil)(RawFile&);
    const char* shown;      // in the check's line
    bool guessed;
  };
  const Case cases[] = {
      {"a sound record header", false, [](RawFile&) {}, "record file, record length 32: 3 records", false},
      // The header's counts do not lie within its capacity: nothing but
      // the size tells the length, and the check says so.
      {"a zeroed record header", false,
       [](RawFile& f) { f.write(0, std::vector<uint8_t>(32, 0)); },
       "record file, record length 288 (guessed from the file's size", true},
      {"counts beyond the capacity", false,
       [](RawFile& f) {
         std::vector<uint8_t> record0 = f.read(0);
         put_be32(record0.data() + record_header::kRecordsInUse, 40);
         f.write(0, record0);
       },
       "record length 32 (guessed from the file's size", true},
      {"an index header", true, [](RawFile&) {}, "key index, node length 54: 20 keys", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> values;
    for (uint32_t v = 1; v <= 20; ++v) values.push_back(v);
    const std::string path = c.index ? index_path() : data_path();
    if (c.index) {
      write_number_index(path, values);
    } else {
      write_data_file();
    }
    {
      RawFile file(path, c.index ? number_node_length(4) : 32);
      c.spoil(file);
    }
    const CommandRun run = run_command(kit_check_command, {path});
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("guessed") != std::string::npos, c.guessed) << run.out;
    std::remove(path.c_str());
  }
}

// Nodes given shorter than the index header: the dump shows the header it
// can read (the bytes past the node's end count as zero) and no tree.
TEST_F(CheckLengthTest, DumpOfNodesShorterThanTheHeader) {
  write_number_index(index_path(), {1, 2, 3});
  const CommandRun run =
      run_command(kit_dump_command, {index_path(), "--node-length", "16", "--index"});
  EXPECT_NE(run.out.find("key length 0, maximum keys 0, maximum height 0"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the header does not fit nodes of 16 bytes"), std::string::npos) << run.out;
}

}  // namespace
