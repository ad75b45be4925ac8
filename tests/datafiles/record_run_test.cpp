// The read of a run of records: one probe and one read when no other
// station holds any record of the run; when one does, nothing is read and
// the answer is 6, whichever record of the run it is; a run past the end of
// the file answers 5. Another station is another handle on the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "system/os_call_count.h"
#include "system/sys_call.h"

namespace {

// Checks read_record_run against a file of 20 numbered records, opened through two handles. The
// fixture fills the file through one handle and the tests read through the other, so every
// expected byte follows from a record's number. The tests then vary who holds a lock, and where,
// and which runs are asked for.
constexpr uint16_t kLength = 24;
constexpr int32_t kCapacity = 20;

class RecordRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFileSpec spec;
    spec.file_number = 7;
    spec.record_length = kLength;
    spec.capacity = kCapacity;
    spec.reference_flag = 1;
    spec.fields = {FieldSpec{1, kDataRecordType, 'T', 8, 'X'}};
    handle_ = files_.create_data_file(spec);
    other_ = files_.open_again("QXPR", "01", 7);
    for (int32_t r = 1; r <= kCapacity; ++r) {
      // Record 5 becomes "R5" and 22 dots; no byte is zero, which the refused-run check relies on.
      std::string bytes = "R" + std::to_string(r);
      bytes.resize(kLength, '.');
      ASSERT_EQ(sys_write(bytes.data(), r, kLength, other_), 0);
    }
  }

  DatafileFixture files_;
  int16_t handle_ = -1;
  int16_t other_ = -1;
};

TEST_F(RecordRunTest, ARunNobodyHoldsIsOneProbeAndOneRead) {
  std::vector<uint8_t> bytes(6 * kLength);
  // Taken after SetUp's own writes, so that only the difference counts.
  const uint64_t calls = os_call_count().calls;
  ASSERT_EQ(read_record_run(5, 6, handle_, bytes.data()), 0);
  EXPECT_EQ(os_call_count().calls - calls, 2u);
  for (int32_t i = 0; i < 6; ++i) {
    std::string expected = "R" + std::to_string(5 + i);
    expected.resize(kLength, '.');
    std::vector<uint8_t> one(kLength);
    ASSERT_EQ(sys_read(one.data(), 5 + i, kLength, handle_), 0);
    // Record 5 + i starts at byte i * 24 of the buffer: record 7 fills bytes 48 to 71.
    EXPECT_EQ(std::string(bytes.begin() + i * kLength, bytes.begin() + (i + 1) * kLength),
              expected);
    EXPECT_EQ(std::string(one.begin(), one.end()), expected);
  }
}

TEST_F(RecordRunTest, ARecordHeldAnywhereInTheRunRefusesTheRun) {
  struct Case {
    const char* name;
    int32_t held;
    int16_t expected;
  };
  // The run covers records 5 to 10, so 4 and 11 catch a probe that reaches one record too far on
  // either side.
  const Case cases[] = {
      {"the first record", 5, status::kLocked},
      {"one in the middle", 8, status::kLocked},
      {"the last record", 10, status::kLocked},
      {"the record before the run", 4, 0},
      {"the record after the run", 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sys_lock(c.held, kLength, other_), 0);
    std::vector<uint8_t> bytes(6 * kLength, 0);
    EXPECT_EQ(read_record_run(5, 6, handle_, bytes.data()), c.expected);
    // A refused run reads nothing.
    if (c.expected != 0) {
      EXPECT_EQ(bytes, std::vector<uint8_t>(6 * kLength, 0));
    }
    // Without this, record 5 would still be held in the later cases and refuse the runs expected
    // to succeed.
    sys_unlock(c.held, kLength, other_);
  }
}

TEST_F(RecordRunTest, ARecordThisHandleHoldsDoesNotRefuseTheRun) {
  ASSERT_EQ(lock_record(8, handle_), 0);
  std::vector<uint8_t> bytes(6 * kLength);
  EXPECT_EQ(read_record_run(5, 6, handle_, bytes.data()), 0);
  unlock_record(8, handle_);
}

TEST_F(RecordRunTest, RunsThatCannotBeReadWhole) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t count;
    int16_t expected;
  };
  // Records 18 to 23 pass the capacity of 20. 65535 / 24 + 1 is 2731 records, or 65544 bytes, just
  // over 65535. INT32_MAX / 24 is 89478485, whose offset of 2147483640 still fits, but two records
  // from there do not.
  const Case cases[] = {
      {"past the end of the file", 18, 6, status::kShortTransfer},
      {"record 0, the header's", 0, 3, status::kBadOperation},
      {"no records", 3, 0, status::kBadOperation},
      {"more than one transfer moves", 1, 65535 / kLength + 1, status::kBadOperation},
      {"beyond a 32-bit offset", INT32_MAX / kLength, 2, status::kBadOperation},
  };
  // Large enough for even the 65544-byte run, should it be read by mistake.
  std::vector<uint8_t> bytes(65535 + kLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_record_run(c.first, c.count, handle_, bytes.data()), c.expected);
  }
  // The run itself is valid, so only the handle can cause the refusal.
  EXPECT_EQ(read_record_run(1, 2, -1, bytes.data()), status::kBadHandle);
}

}  // namespace
