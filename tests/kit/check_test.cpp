// qxkit check on sound files and on files with one fault planted: each
// fault is named and makes the exit code 1; a file that cannot be read
// makes it 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "kit_check.h"
#include "kit_file_layout.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

constexpr uint16_t kDataLength = 32;
constexpr int16_t kMaxKeys = 4;

// Twenty keys in nodes of four: a root over leaves.
std::vector<uint32_t> twenty_values() {
  std::vector<uint32_t> values;
  for (uint32_t v = 1; v <= 20; ++v) values.push_back(v * 10);
  return values;
}

// A data file of three records, added by record_io.
void write_data_file(const std::string& path) {
  kit_prepare_process();
  ASSERT_EQ(write_record_file(path, {kDataLength, 8}), 0);
  HandFile file;
  file.path = path;
  file.file_number = 1;
  file.record_length = kDataLength;
  file.fields = {{1, kDataRecordType, 'T', kDataLength, kChangedNotKey}};
  int16_t handle = -1;
  ASSERT_EQ(open_file_by_hand(file, kOpenShared, &handle), 0);
  for (const char* text : {"first", "second", "third"}) {
    int32_t record = 0;
    std::memset(hand_record_buffer(handle), ' ', kDataLength);
    std::memcpy(hand_record_buffer(handle), text, std::strlen(text));
    ASSERT_EQ(record_io(kDataRecordType, &record, handle, kModeAdd), 0);
  }
  close_file_by_hand(handle);
}

// The leftmost leaf, which is no root.
int32_t leftmost_leaf(RawFile& file) {
  const IndexHeader header = decode_index_header(file.read(0).data());
  EXPECT_GE(header.height, 2);
  int32_t node = header.root;
  for (int d = 1; d < header.height; ++d) node = get_be32s(file.read(node).data() + index_node::kChild0);
  return node;
}

class CheckTest : public ::testing::Test {
 protected:
  std::string data_path() const { return dir_.file("QXPR0101.DAT"); }
  std::string index_path() const { return dir_.file("QXPR0102.DAT"); }
  TempDir dir_;
};

TEST_F(CheckTest, SoundFilesPass) {
  write_data_file(data_path());
  write_number_index(index_path(), twenty_values(), kMaxKeys);
  const CommandRun run = run_command(kit_check_command, {data_path(), index_path()});
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out << run.err;
  EXPECT_NE(run.out.find("QXPR0101.DAT: record file, record length 32: 3 records in use: sound"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("QXPR0102.DAT: key index, node length 54: 20 keys: sound"),
            std::string::npos)
      << run.out;
}

TEST_F(CheckTest, PlantedFaultsAreFound) {
  struct Case {
    const char* name;
    bool index;
    std::function<void(RawFile&)> plant;
    const char* finding;
  };
  const uint16_t node_length = number_node_length(kMaxKeys);
  const Case cases[] = {
      {"records in use one too many", false,
       [](RawFile& file) {
         std::vector<uint8_t> record0 = file.read(0);
         put_be32(record0.data() + record_header::kRecordsInUse, 4);
         file.write(0, record0);
       },
       "header counts 4 records in use, 3 hold data"},
      {"two keys of a leaf swapped", true,
       [](RawFile& file) {
         const int32_t leaf = leftmost_leaf(file);
         std::vector<uint8_t> node = file.read(leaf);
         uint8_t* first = node.data() + node_key_offset(1, kNumberKeyLength);
         uint8_t* second = node.data() + node_key_offset(2, kNumberKeyLength);
         std::swap_ranges(first, first + kNumberKeyLength, second);
         file.write(leaf, node);
       },
       "is out of order"},
      {"a node with one key", true,
       [](RawFile& file) {
         const int32_t leaf = leftmost_leaf(file);
         std::vector<uint8_t> node = file.read(leaf);
         put_be16(node.data() + index_node::kCount, 1);
         file.write(leaf, node);
       },
       "holds 1 keys, fewer than 2"},
      {"a node in use outside the tree", true,
       [node_length](RawFile& file) {
         const IndexHeader header = decode_index_header(file.read(0).data());
         std::vector<uint8_t> node(node_length, 0);
         put_be16(node.data() + index_node::kCount, 1);
         file.write(header.capacity, node);
       },
       "is neither reachable nor free"},
      {"a count of 0xFFFF", true,
       [](RawFile& file) {
         const int32_t leaf = leftmost_leaf(file);
         std::vector<uint8_t> node = file.read(leaf);
         put_be16(node.data() + index_node::kCount, 0xFFFF);
         file.write(leaf, node);
       },
       "holds 65535 keys, more than 4"},
      {"the damage mark", true,
       [](RawFile& file) {
         std::vector<uint8_t> record0 = file.read(0);
         record0[index_header::kDamageMark] = static_cast<uint8_t>(kIndexDamaged);
         file.write(0, record0);
       },
       "index is marked damaged"},
  };
  for (const Case& c : cases) {
    const std::string path = c.index ? index_path() : data_path();
    if (c.index) {
      write_number_index(path, twenty_values(), kMaxKeys);
    } else {
      write_data_file(path);
    }
    {
      RawFile file(path, c.index ? node_length : kDataLength);
      c.plant(file);
    }
    const CommandRun run = run_command(kit_check_command, {path});
    EXPECT_EQ(run.exit_code, kKitExitFault) << c.name << "\n" << run.out;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << c.name << "\n" << run.out;
    std::remove(path.c_str());
  }
}

TEST_F(CheckTest, LengthAndKindFromTheOptions) {
  write_number_index(index_path(), twenty_values(), kMaxKeys);
  // Taken as a record file, the index header's counts are wrong.
  CommandRun run = run_command(kit_check_command, {index_path(), "--data"});
  EXPECT_EQ(run.exit_code, kKitExitFault) << run.out;
  EXPECT_NE(run.out.find("record file, record length 54"), std::string::npos) << run.out;
  run = run_command(kit_check_command, {index_path(), "--node-length", "54"});
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out;
  // A length the file's size does not bear out: its nodes do not fit.
  run = run_command(kit_check_command, {index_path(), "--node-length", "40"});
  EXPECT_EQ(run.exit_code, kKitExitFault) << run.out;
  EXPECT_NE(run.out.find("header does not fit the nodes"), std::string::npos) << run.out;
}

// A key index cut short: its header still reads as an index, and the
// nodes the header counts on are missing, whatever length the file's size
// would suggest.
TEST_F(CheckTest, TruncatedIndexIsCheckedAsAnIndex) {
  const uint16_t node_length = write_number_index(index_path(), twenty_values(), kMaxKeys);
  const int64_t whole = kit_file_size(index_path());
  ASSERT_EQ(whole, 65 * node_length);
  // Half the nodes: the size would be 65 records of 27 bytes; a few bytes
  // less: no equal records at all.
  for (const int64_t size : {whole / 2, whole / 2 - 5}) {
    SCOPED_TRACE(size);
    std::remove(index_path().c_str());
    write_number_index(index_path(), twenty_values(), kMaxKeys);
    ASSERT_EQ(truncate(index_path().c_str(), size), 0);
    const CommandRun run = run_command(kit_check_command, {index_path()});
    EXPECT_EQ(run.exit_code, kKitExitFault) << run.out << run.err;
    EXPECT_NE(run.out.find("QXPR0102.DAT: key index, node length 54"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("missing from the file"), std::string::npos) << run.out;
    // As with the node length given.
    const CommandRun given =
        run_command(kit_check_command, {index_path(), "--node-length", std::to_string(node_length)});
    EXPECT_EQ(given.out, run.out);
  }
}

// The system opens file names in capitals; a name given in small letters
// is not quietly taken for a missing file.
TEST_F(CheckTest, ANameInSmallLettersIsExplained) {
  write_data_file(data_path());
  const std::string small = dir_.file("qxpr0101.dat");
  ASSERT_EQ(std::rename(data_path().c_str(), small.c_str()), 0);
  const CommandRun run = run_command(kit_check_command, {small});
  EXPECT_EQ(run.exit_code, kKitExitUsage);
  EXPECT_NE(run.out.find("capitals"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("QXPR0101.DAT"), std::string::npos) << run.out;
  // A name in capitals that is not there is just not found.
  const CommandRun none = run_command(kit_check_command, {dir_.file("QXPR0199.DAT")});
  EXPECT_NE(none.out.find("file not found"), std::string::npos) << none.out;
  EXPECT_EQ(none.out.find("capitals"), std::string::npos) << none.out;
}

TEST_F(CheckTest, UnreadableFilesAndUsage) {
  write_data_file(data_path());
  // A file whose size is no whole number of records needs its length.
  const std::string odd = dir_.file("ODD.DAT");
  {
    std::FILE* f = std::fopen(odd.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint8_t bytes[40] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
  struct Case {
    KitArgs args;
    int exit_code;
    const char* text;
  };
  const Case cases[] = {
      {{dir_.file("QXPR0199.DAT")}, kKitExitUsage, "cannot be checked: file not found"},
      {{odd}, kKitExitUsage, "the record length cannot be told"},
      // A sound file beside one that is not there: each is reported.
      {{data_path(), dir_.file("NONE.DAT")}, kKitExitUsage, "sound"},
      {{}, kKitExitUsage, ""},
      {{data_path(), "--record-length", "32", "--node-length", "54"}, kKitExitUsage, ""},
      {{data_path(), "--index", "--data"}, kKitExitUsage, ""},
  };
  for (const Case& c : cases) {
    const CommandRun run = run_command(kit_check_command, c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
  }
}

}  // namespace
