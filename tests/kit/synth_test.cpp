// qxkit synth and the bulk writers under it: the same seed gives the same
// bytes, every employee has chains of ten earnings and ten deductions, the
// installation passes the kit's checks, and a key index built in bulk is
// the sound B-tree the index routines expect, whatever the number of keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "demo_bulk.h"
#include "index_file_writer.h"
#include "kit_check_installation.h"
#include "kit_synth.h"
#include "kit_test_files.h"
#include "payroll_fixture.h"
#include "scoped_variable.h"
#include "system/bytes.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

bool synth(const std::string& directory, int64_t employees, uint64_t seed) {
  SourceProblems problems;
  std::string error;
  const bool built = build_synthetic(QX_DATA_DIR, directory, employees, seed, &problems, &error);
  EXPECT_TRUE(built) << error
                     << (problems.empty() ? "" : "\n" + SourceProblems::line_of(problems.all().front()));
  kit_prepare_process();
  return built;
}

TEST(Synth, TheSameSeedGivesTheSameBytes) {
  TempDir dir;
  const std::string installation = dir.file("synth");
  ASSERT_TRUE(synth(installation, 40, 11));
  const auto first = file_tree(installation);
  ASSERT_TRUE(synth(installation, 40, 11));
  EXPECT_TRUE(file_tree(installation) == first);
  ASSERT_TRUE(synth(installation, 40, 12));
  const auto other = file_tree(installation);
  EXPECT_NE(other.at("data/QXPR0101.DAT"), first.at("data/QXPR0101.DAT"));
}

TEST(Synth, EveryEmployeeHasTenEarningsAndTenDeductions) {
  TempDir dir;
  const std::string installation = dir.file("synth/");
  // Enough employees for key indexes three levels high.
  constexpr int kEmployees = 1500;
  ASSERT_TRUE(synth(installation, kEmployees, 3));
  const CommandRun check = run_command(kit_check_installation_command, {installation});
  EXPECT_EQ(check.exit_code, kKitExitOk) << check.out << check.err;

  {
    // AUSER comes back as it was even when an assertion ends the test.
    ScopedVariable auser("AUSER", installation);
    PayrollFile employees(1);
    PayrollFile deductions(16);
    PayrollFile earnings(17);
    ASSERT_EQ(employees.read_control(), 0);
    ASSERT_EQ(employees.long_value(1, 4), kEmployees);
    // Room for a tenth more.
    EXPECT_GE(employees.long_value(1, 3), kEmployees + kEmployees / 10);
    for (int32_t r = 1; r <= kEmployees; r += 37) {
      ASSERT_EQ(employees.read(r), 0);
      for (auto [file, first] : {std::pair<PayrollFile*, uint16_t>{&earnings, 10},
                                 std::pair<PayrollFile*, uint16_t>{&deductions, 8}}) {
        int links = 0;
        for (int32_t at = employees.long_value(2, first); at != 0 && links < 20;
             at = file->long_value(2, 6)) {
          ASSERT_EQ(file->read(at), 0);
          EXPECT_EQ(file->long_value(2, 5), r);
          ++links;
        }
        EXPECT_EQ(links, 10) << "employee " << r << ", chain from field " << first;
      }
    }
  }
  kit_prepare_process();
}

// Keys of 8 bytes: a number and the record number it belongs to.
BulkKeys number_keys(int count) {
  BulkKeys keys;
  keys.key_length = 8;
  for (int i = count; i >= 1; --i) {  // given in reverse: the writer sorts them
    uint8_t value[4];
    put_be32(value, static_cast<uint32_t>(i * 7));
    keys.add(value, sizeof value, i);
  }
  return keys;
}

TEST(BulkIndex, SoundTreesForEveryCount) {
  struct Case {
    int keys;
    int16_t max_keys;
    int16_t height;  // of the tree built
  };
  const Case cases[] = {
      {0, 4, 0},    {1, 4, 1},   {4, 4, 1},   {5, 4, 2},    {6, 4, 2},    {24, 4, 2},
      {25, 4, 3},   {124, 4, 3}, {125, 4, 4}, {1000, 4, 5}, {1000, 36, 2}, {50000, 36, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " keys, M = " << c.max_keys);
    TempDir dir;
    const std::string path = dir.file("QXPR0102.DAT");
    IndexFileShape shape;
    shape.key_length = 8;
    shape.max_keys = c.max_keys;
    shape.node_length = static_cast<uint16_t>(node_length_for(c.max_keys, 8));
    shape.max_height = 8;
    shape.capacity = std::max<int32_t>(1, c.keys);
    BulkKeys keys = number_keys(c.keys);
    std::string error;
    ASSERT_TRUE(write_bulk_index(path, shape, &keys, &error)) << error;

    kit_prepare_process();
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    int16_t handle = -1;
    ASSERT_EQ(sys_open(name.data(), kOpenShared, &handle), 0);
    const IntegrityReport report = check_key_index(handle, shape.node_length, true);
    EXPECT_TRUE(report.findings.empty()) << testing::PrintToString(report.findings);
    ASSERT_EQ(report.keys.size(), static_cast<size_t>(c.keys));
    for (int i = 0; i < c.keys; ++i) {
      EXPECT_EQ(get_be32(report.keys[static_cast<size_t>(i)].data()), static_cast<uint32_t>((i + 1) * 7));
    }
    uint8_t header[index_header::kSize];
    ASSERT_EQ(sys_read(header, 0, index_header::kSize, handle), 0);
    EXPECT_EQ(decode_index_header(header).height, c.height);
    sys_close(handle);
  }
}

TEST(BulkIndex, TooFewNodesOrTooLowATreeIsRefused) {
  TempDir dir;
  IndexFileShape shape;
  shape.key_length = 8;
  shape.max_keys = 4;
  shape.node_length = static_cast<uint16_t>(node_length_for(4, 8));
  shape.max_height = 8;
  shape.capacity = 3;  // 25 keys need more
  BulkKeys keys = number_keys(25);
  std::string error;
  EXPECT_FALSE(write_bulk_index(dir.file("A.DAT"), shape, &keys, &error));
  EXPECT_NE(error.find("more nodes than its capacity of 3"), std::string::npos) << error;
  shape.capacity = 100;
  shape.max_height = 2;
  EXPECT_FALSE(write_bulk_index(dir.file("B.DAT"), shape, &keys, &error));
  EXPECT_NE(error.find("3 levels high, more than its maximum of 2"), std::string::npos) << error;
}

}  // namespace
