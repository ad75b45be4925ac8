// The empty-file writers and the newfile / newindex commands: which shapes
// they accept, and the exact bytes of what they write.
#include <gtest/gtest.h>

#include "datafiles/integrity_check.h"
#include "kit_file_layout.h"
#include "kit_newfile.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

// Tests the empty-file writers from the inside out. The shape checks come first: they touch no
// file and return a reason, empty when the shape is accepted. The writers are then run in a
// temporary directory and their files read back record by record, and the index is also opened
// through the system calls and passed to the integrity check. Last, the commands are run with
// argument lists and judged by exit code, message and the size of the files they leave.
TEST(IndexFileShape, InvariantsOfTheHeader) {
  struct Case {
    const char* name;
    // In order: key length K, maximum keys M, node length, maximum height, capacity in nodes.
    IndexFileShape shape;
    const char* problem;  // part of the reason, "" when accepted
  };
  // 6 + 4 (8 + 4) = 54 is the smallest node for K 8, M 4.
  const Case cases[] = {
      {"smallest node", {8, 4, 54, 8, 10}, ""},
      {"larger node", {8, 4, 200, 1, 1}, ""},
      {"smallest key", {5, 4, 42, 3, 1}, ""},
      {"deepest tree", {8, 4, 54, 40, 1}, ""},
      {"key only the record number", {4, 4, 54, 8, 10}, "key length 4"},
      {"odd maximum", {8, 5, 200, 8, 10}, "maximum keys 5"},
      {"maximum below 4", {8, 2, 200, 8, 10}, "maximum keys 2"},
      {"node one byte short", {8, 4, 53, 8, 10}, "node length 53 is below 6 + M (K + 4) = 54"},
      {"no height", {8, 4, 54, 0, 10}, "maximum height 0"},
      {"too deep", {8, 4, 54, 41, 10}, "maximum height 41"},
      {"no nodes", {8, 4, 54, 8, 0}, "capacity 0"},
      {"key longer than the upkeep builds", {2049, 4, 54, 8, 1}, "key length 2049"},
  };
  for (const Case& c : cases) {
    const std::string problem = index_file_shape_problem(c.shape);
    // Accepted shapes need their own comparison: find("") succeeds in every string, so the search
    // below would pass whatever the reason said.
    if (c.problem[0] == 0) {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

TEST(RecordFileShape, HeaderMustFitTheRecord) {
  EXPECT_NE(record_file_shape_problem({15, 10}), "");
  // A record of 16 bytes holds the header exactly; 15 is one too few.
  EXPECT_EQ(record_file_shape_problem({16, 10}), "");
  EXPECT_EQ(record_file_shape_problem({400, 0}), "");  // the control record alone
  EXPECT_NE(record_file_shape_problem({400, -1}), "");
}

TEST(RecordFileWriter, WritesHeaderAndFreeRecordsAtFullCapacity) {
  TempDir dir;
  kit_prepare_process();
  const std::string path = dir.file("qxpr0105.dat");
  // Record length 40 and capacity 3. Record 0 holds the header and comes on top of the capacity,
  // so the file has 4 * 40 = 160 bytes.
  ASSERT_EQ(write_record_file(path, {40, 3}), 0);
  // The name part got its capitals, as the system's create gives them.
  EXPECT_EQ(kit_file_size(path), 4 * 40);
  RawFile file(dir.file("QXPR0105.DAT"), 40);
  const std::vector<uint8_t> record0 = file.read(0);
  EXPECT_EQ(get_be32s(record0.data() + record_header::kNextFree), 1);
  EXPECT_EQ(get_be32s(record0.data() + record_header::kRecordsInUse), 0);
  EXPECT_EQ(get_be32s(record0.data() + record_header::kCapacity), 3);
  EXPECT_EQ(get_be32s(record0.data() + record_header::kHighestInUse), 0);
  // The header's four numbers take 16 bytes; the other 24 of the 40 are zero.
  EXPECT_EQ(std::vector<uint8_t>(record0.begin() + 16, record0.end()), std::vector<uint8_t>(24, 0));
  // Free records are filled with 0xFF throughout, unlike the zero padding of record 0.
  for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(file.read(r), std::vector<uint8_t>(40, 0xFF)) << r;
}

TEST(RecordFileWriter, LeavesAnExistingFileUnlessToldToReplaceIt) {
  TempDir dir;
  kit_prepare_process();
  const std::string path = dir.file("QXPR0106.DAT");
  ASSERT_EQ(write_record_file(path, {32, 2}), 0);
  // Refused although the shape is good. The size below, still 3 * 32 = 96, shows that the old file
  // was not touched.
  EXPECT_EQ(write_record_file(path, {32, 9}), status::kExists);
  EXPECT_EQ(kit_file_size(path), 3 * 32);
  EXPECT_EQ(write_record_file(path, {32, 9}, true), 0);
  EXPECT_EQ(kit_file_size(path), 10 * 32);
  // Permission to replace does not help a bad shape: it is refused before the existing file is
  // changed, which keeps its 320 bytes.
  EXPECT_EQ(write_record_file(path, {15, 9}, true), kit_status::kBadParameters);
  EXPECT_EQ(kit_file_size(path), 10 * 32);
}

TEST(IndexFileWriter, WritesHeaderAndFreeNodes) {
  TempDir dir;
  kit_prepare_process();
  const std::string path = dir.file("QXPR0107.DAT");
  // K 12 and M 6 need 6 + 6 * 16 = 102 bytes, so nodes of 110 have 8 to spare. Node 0 is the
  // header, which makes 5 nodes for a capacity of 4.
  ASSERT_EQ(write_index_file(path, {12, 6, 110, 5, 4}), 0);
  EXPECT_EQ(kit_file_size(path), 5 * 110);
  {
    // The block ends this reader's life before the file is opened again through sys_open.
    RawFile file(path, 110);
    const IndexHeader header = decode_index_header(file.read(0).data());
    EXPECT_EQ(header.next_free, 1);
    EXPECT_EQ(header.nodes_in_use, 0);
    EXPECT_EQ(header.capacity, 4);
    // Node 0 is the header, so a root of 0 can stand for no root; the height of 0 agrees with it.
    EXPECT_EQ(header.root, 0);
    EXPECT_EQ(header.height, 0);
    EXPECT_EQ(header.key_length, 12);
    EXPECT_EQ(header.max_keys, 6);
    EXPECT_EQ(header.max_height, 5);
    EXPECT_NE(header.damage_mark, kIndexDamaged);
    for (int32_t n = 1; n <= 4; ++n) EXPECT_EQ(file.read(n), std::vector<uint8_t>(110, 0xFF)) << n;
  }
  // The index routines take it as a sound, empty index.
  std::vector<char> name(path.begin(), path.end());
  // sys_open is given a writable, zero-terminated name, so the path is copied into a vector and
  // closed by hand.
  name.push_back(0);
  int16_t handle = -1;
  ASSERT_EQ(sys_open(name.data(), kOpenShared, &handle), 0);
  EXPECT_TRUE(check_key_index(handle, 110).sound());
  sys_close(handle);
  // One byte below the 102 needed. The size of -1 that follows means that no file was made.
  EXPECT_EQ(write_index_file(dir.file("QXPR0108.DAT"), {12, 6, 101, 5, 4}), kit_status::kBadParameters);
  EXPECT_EQ(kit_file_size(dir.file("QXPR0108.DAT")), -1);
}

TEST(NewCommands, ExitCodesAndMessages) {
  TempDir dir;
  const std::string data = dir.file("qxpr0101.dat");
  const std::string index = dir.file("qxpr0102.dat");
  struct Case {
    const char* name;
    int (*command)(const KitArgs&, const KitStreams&);
    KitArgs args;
    int exit_code;
    const char* text;  // in the output (exit 0) or the error stream
  };
  // The rows run in order on the same two files and depend on it: "exists" needs the file made by
  // the first row, and "replaced" gives it a new shape. Options are accepted both as two arguments
  // and joined with an equals sign. For the index, 6 + 8 * 16 = 134 is the smallest node, so 133
  // is refused.
  const Case cases[] = {
      {"record file", kit_newfile_command, {data, "--record-length", "64", "--capacity", "10"}, 0,
       "QXPR0101.DAT: empty record file, record length 64, capacity 10"},
      {"exists", kit_newfile_command, {data, "--record-length", "64", "--capacity", "10"}, 2,
       "file exists"},
      {"replaced", kit_newfile_command, {data, "--record-length=32", "--capacity=4", "--replace"}, 0,
       "record length 32, capacity 4"},
      {"capacity missing", kit_newfile_command, {data, "--record-length", "64"}, 2,
       "--capacity is required"},
      {"length not a number", kit_newfile_command, {data, "--record-length", "6x", "--capacity", "1"}, 2,
       "not a whole number"},
      {"header does not fit", kit_newfile_command, {data, "--record-length", "8", "--capacity", "1", "--replace"}, 2,
       "shorter than the 16-byte record header"},
      {"unknown option", kit_newfile_command, {data, "--length", "8"}, 2, "unknown option --length"},
      {"two files", kit_newfile_command, {data, data, "--record-length", "64", "--capacity", "1"}, 2,
       "give one file"},
      {"index", kit_newindex_command,
       {index, "--key-length", "12", "--max-keys", "8", "--node-length", "134", "--max-height", "6",
        "--capacity", "50"},
       0, "QXPR0102.DAT: empty key index, key length 12, maximum keys 8, node length 134"},
      {"index node short", kit_newindex_command,
       {index, "--key-length", "12", "--max-keys", "8", "--node-length", "133", "--max-height", "6",
        "--capacity", "50", "--replace"},
       2, "node length 133 is below 6 + M (K + 4) = 134"},
      {"index height missing", kit_newindex_command,
       {index, "--key-length", "12", "--max-keys", "8", "--node-length", "134", "--capacity", "50"},
       2, "--max-height is required"},
  };
  for (const Case& c : cases) {
    const CommandRun run = run_command(c.command, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << "\n" << run.out << run.err;
    // Success is described on the output stream and refusals on the error stream, so the exit code
    // expected decides which one is searched.
    const std::string& text = c.exit_code == 0 ? run.out : run.err;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.name << ": " << text;
  }
  // The sizes left by the last successful runs: capacity 4 and record 0 at 32 bytes, and 50 nodes
  // and the header at 134. The refused rows that asked for --replace changed neither.
  EXPECT_EQ(kit_file_size(dir.file("QXPR0101.DAT")), 5 * 32);
  EXPECT_EQ(kit_file_size(dir.file("QXPR0102.DAT")), 51 * 134);
}

}  // namespace
