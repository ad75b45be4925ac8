// qxkit dump of a small record file and a small index, line by line.
#include <gtest/gtest.h>

#include <cstring>

#include "kit_dump.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

// Builds small files with known contents, runs the dump command on them through run_command, and
// compares the exit code and the printed text with what those bytes must give. The first case
// writes an empty record file and fills it by raw writes, the second lets write_number_index build
// a tree, and the third gives the command no file and then one that does not exist. The cases
// share nothing: each has its own TempDir.
TEST(Dump, RecordFileShowsHeaderRecordsAndFreeRuns) {
  TempDir dir;
  const std::string path = dir.file("QXPR0104.DAT");
  kit_prepare_process();
  ASSERT_EQ(write_record_file(path, {20, 6}), 0);
  {
    RawFile file(path, 20);
    std::vector<uint8_t> record(20, ' ');
    std::memcpy(record.data(), "SMITH JOHN", 10);
    put_be32(record.data() + 16, 258);  // a binary field: 00 00 01 02
    file.write(2, record);
    std::memcpy(record.data(), "JONES MARY", 10);
    file.write(5, record);
    // Raw writes leave the counts in record 0 behind, so the header is decoded, given the two
    // records and the highest number 5, and encoded over the same bytes. The dump takes its header
    // line from here.
    std::vector<uint8_t> record0 = file.read(0);
    RecordHeader header = decode_record_header(record0.data());
    header.records_in_use = 2;
    header.highest_in_use = 5;
    encode_record_header(header, record0.data());
    // The header takes bytes 0 to 15, so in a 20-byte record byte 16 is the first one the dump
    // shows after it.
    record0[16] = 'C';
    file.write(0, record0);
  }
  const CommandRun run = run_command(kit_dump_command, {path});
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.err;
  EXPECT_EQ(run.out, path +
                         ": record file, record length 20\n"
                         "header: next free 1, records in use 2, capacity 6, highest in use 5\n"
                         "record 0 (control record), after the header:\n"
                         "     16  C...\n"
                         "record 1: free\n"
                         "record 2:\n"
                         "      0  SMITH JOHN      ....\n"
                         "records 3 to 4: free\n"
                         "record 5:\n"
                         "      0  JONES MARY      ....\n"
                         "record 6: free\n");

  // A hex line covers 16 bytes, so the binary field at offset 16 starts the second line.
  const CommandRun hex = run_command(kit_dump_command, {path, "--record-length", "20", "--hex"});
  EXPECT_NE(hex.out.find("      0  53 4d 49 54 48 20 4a 4f 48 4e 20 20 20 20 20 20  |SMITH JOHN      |\n"
                         "     16  00 00 01 02                                      |....|\n"),
            std::string::npos)
      << hex.out;
}

TEST(Dump, IndexShowsTheTreeByLevels) {
  TempDir dir;
  const std::string path = dir.file("QXPR0102.DAT");
  // Each key is one letter four times, so it reads as text and as hex; the record number is the
  // same value in decimal: 0x41414141 is 1094795585.
  write_number_index(path, {0x41414141, 0x42424242, 0x43434343, 0x44444444, 0x45454545}, 4, 4);
  const CommandRun run = run_command(kit_dump_command, {path});
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.err;
  // Five keys in nodes of four: the root leaf split under a new root.
  EXPECT_EQ(run.out,
            path +
                ": key index, node length 54\n"
                "header: next free 4, nodes in use 3, capacity 4, root 3, height 2, key length 8, "
                "maximum keys 4, maximum height 8, damage mark none\n"
                "level 1\n"
                "  node 3: 1 key, children 1 2\n"
                "    key 1: \"CCCC\" 43434343 record 1128481603\n"
                "level 2\n"
                "  node 1: 2 keys, leaf, children 0 0 0\n"
                "    key 1: \"AAAA\" 41414141 record 1094795585\n"
                "    key 2: \"BBBB\" 42424242 record 1111638594\n"
                "  node 2: 2 keys, leaf, children 0 0 0\n"
                "    key 1: \"DDDD\" 44444444 record 1145324612\n"
                "    key 2: \"EEEE\" 45454545 record 1162167621\n"
                "node 4: free\n");
}

TEST(Dump, NeedsOneReadableFile) {
  TempDir dir;
  EXPECT_EQ(run_command(kit_dump_command, {}).exit_code, kKitExitUsage);
  const CommandRun missing = run_command(kit_dump_command, {dir.file("NONE.DAT")});
  EXPECT_EQ(missing.exit_code, kKitExitUsage);
  EXPECT_NE(missing.err.find("file not found"), std::string::npos) << missing.err;
}

}  // namespace
