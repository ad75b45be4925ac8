// snapshot_read_in_use against snapshot_in_use followed by snapshot_read:
// the same answers and the same record in the buffer, a kept record
// answered without a system call. Another station is another handle on
// the file.
#include <gtest/gtest.h>

#include <string>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "payroll/report_snapshot.h"
#include "system/os_call_count.h"
#include "system/sys_call.h"

namespace {

constexpr uint16_t kRecordLength = 32;
constexpr uint16_t kTextField = 1;

class ReadInUseTest : public ::testing::Test {
 protected:
  void SetUp() override { snapshot_start(); }

  // A code file opened without old values (its reads may be kept).
  int16_t open() {
    DataFileSpec spec;
    spec.file_number = 5;
    spec.record_length = kRecordLength;
    spec.capacity = 10;
    spec.reference_flag = 1;
    spec.fields = {FieldSpec{kTextField, kDataRecordType, 'T', 10, 'X'}};
    const int16_t handle = files_.create_data_file(spec);
    other_ = files_.open_again("QXPR", "01", 5);
    return handle;
  }
  void write_on_disk(int32_t record, const std::string& text) {
    std::string bytes = text;
    bytes.resize(kRecordLength, ' ');
    ASSERT_EQ(sys_write(bytes.data(), record, kRecordLength, other_), 0);
  }
  std::string text_read(int16_t handle) { return files_.field_text(handle, kTextField); }

  DatafileFixture files_;
  int16_t other_ = -1;
};

TEST_F(ReadInUseTest, AnswersAsInUseThenReadDo) {
  const int16_t handle = open();
  write_on_disk(5, "HELD");
  files_.set_field(handle, kTextField, "SCRIBBLED");
  // A free record: 0, the buffer left as it was; the answer is kept.
  EXPECT_EQ(snapshot_read_in_use(4, handle, KeptFor::kReport), 0);
  EXPECT_EQ(text_read(handle), "SCRIBBLED ");
  write_on_disk(4, "NEW");
  EXPECT_EQ(snapshot_read_in_use(4, handle, KeptFor::kReport), 0);
  // A record in use is read, and then answered from what was read.
  EXPECT_EQ(snapshot_read_in_use(5, handle, KeptFor::kReport), record_status::kRecordInUse);
  EXPECT_EQ(text_read(handle), "HELD      ");
  write_on_disk(5, "CHANGED");
  files_.set_field(handle, kTextField, "SCRIBBLED");
  const uint64_t calls = os_call_count().calls;
  EXPECT_EQ(snapshot_read_in_use(5, handle, KeptFor::kReport), record_status::kRecordInUse);
  EXPECT_EQ(os_call_count().calls, calls);
  EXPECT_EQ(text_read(handle), "HELD      ");
  // A record read before is answered from its bytes, free or not.
  snapshot_start();
  ASSERT_EQ(snapshot_read(4, handle, KeptFor::kReport), 0);
  EXPECT_EQ(snapshot_read_in_use(4, handle, KeptFor::kReport), record_status::kRecordInUse);
  EXPECT_EQ(text_read(handle), "NEW       ");
}

}  // namespace
