// The report's snapshot of the files: a record kept is copied from memory
// (no system call, whatever the file holds by then) until the snapshot lets
// it go; files with old values are always read; the first read of a record
// still waits for another station's lock; more records than there is room
// for are read from the file each time. Another station is another handle
// on the file, or a child process.
#include "payroll/report_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "other_station.h"
#include "system/os_call_count.h"
#include "system/sys_call.h"

namespace {

constexpr uint16_t kRecordLength = 32;
constexpr uint16_t kTextField = 1;

DataFileSpec code_file(uint8_t reference_flag, int32_t capacity = 10) {
  DataFileSpec spec;
  spec.file_number = 5;
  spec.record_length = kRecordLength;
  spec.capacity = capacity;
  spec.reference_flag = reference_flag;
  spec.fields = {FieldSpec{kTextField, kDataRecordType, 'T', 10, 'X'}};
  return spec;
}

// A text as the record's text field holds it.
std::string padded(const std::string& text) {
  std::string s = text;
  s.resize(10, ' ');
  return s;
}

// What record r holds after write_numbered.
std::string numbered(int32_t r) { return padded("R" + std::to_string(r)); }

// The steps of another station that holds record (step 1), then, after a
// while, writes text into it and lets it go (step 2).
std::function<int(int)> hold_and_change(const std::string& path, int32_t record,
                                        const std::string& text) {
  return [path, record, text, own = int16_t{-1}](int step) mutable -> int {
    if (step == 1) {
      std::string name = path;
      if (sys_open(name.data(), kOpenShared, &own) != 0) return 1;
      return sys_lock(record, kRecordLength, own) != 0 ? 2 : 0;
    }
    usleep(300 * 1000);
    std::string bytes = text;
    bytes.resize(kRecordLength, ' ');
    if (sys_write(bytes.data(), record, kRecordLength, own) != 0) return 4;
    sys_unlock(record, kRecordLength, own);
    return 0;
  };
}

class ReportSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override { snapshot_start(); }

  int16_t open(uint8_t reference_flag, int32_t capacity = 10) {
    const int16_t handle = files_.create_data_file(code_file(reference_flag, capacity));
    other_ = files_.open_again("QXPR", "01", 5);
    return handle;
  }

  // What another station writes into the record: text, as the record's
  // first bytes.
  void write_on_disk(int32_t record, const std::string& text) {
    std::string bytes = text;
    bytes.resize(kRecordLength, ' ');
    ASSERT_EQ(sys_write(bytes.data(), record, kRecordLength, other_), 0);
  }

  // Records 1 to count hold "R1", "R2", ..., written by another station.
  void write_numbered(int32_t count) {
    for (int32_t r = 1; r <= count; ++r) write_on_disk(r, "R" + std::to_string(r));
  }

  std::string text_read(int16_t handle) { return files_.field_text(handle, kTextField); }

  DatafileFixture files_;
  int16_t other_ = -1;
};

TEST_F(ReportSnapshotTest, AKeptRecordIsCopiedUntilTheSnapshotLetsItGo) {
  struct Case {
    const char* name;
    KeptFor kept_for;
    std::function<void()> next;
    bool read_again;
  };
  const Case cases[] = {
      {"a code record lives through the next employee", KeptFor::kReport, snapshot_next_employee,
       false},
      {"a code record goes with the report", KeptFor::kReport, snapshot_start, true},
      {"a chained record goes with its employee", KeptFor::kEmployee, snapshot_next_employee,
       true},
      {"a chained record goes with the report too", KeptFor::kEmployee, snapshot_start, true},
  };
  const int16_t handle = open(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot_start();
    write_on_disk(3, "FIRST");
    ASSERT_EQ(snapshot_read(3, handle, c.kept_for), 0);
    EXPECT_EQ(text_read(handle), "FIRST     ");

    // The file changes; the report goes on with what it read, and the
    // copy costs no system call.
    write_on_disk(3, "SECOND");
    files_.set_field(handle, kTextField, "SCRIBBLED");
    const uint64_t calls = os_call_count().calls;
    ASSERT_EQ(snapshot_read(3, handle, c.kept_for), 0);
    EXPECT_EQ(os_call_count().calls, calls);
    EXPECT_EQ(text_read(handle), "FIRST     ");

    c.next();
    ASSERT_EQ(snapshot_read(3, handle, c.kept_for), 0);
    EXPECT_EQ(text_read(handle), c.read_again ? "SECOND    " : "FIRST     ");
  }
}

TEST_F(ReportSnapshotTest, AFileWithOldValuesIsReadEveryTime) {
  const int16_t handle = open(0);
  write_on_disk(2, "FIRST");
  ASSERT_EQ(snapshot_read(2, handle, KeptFor::kReport), 0);
  write_on_disk(2, "SECOND");
  ASSERT_EQ(snapshot_read(2, handle, KeptFor::kReport), 0);
  EXPECT_EQ(text_read(handle), "SECOND    ");
}

TEST_F(ReportSnapshotTest, InUseAnswersAreKeptWithTheRecords) {
  const int16_t handle = open(1);
  // A free record stays free for the report, though another station fills
  // it meanwhile.
  EXPECT_EQ(snapshot_in_use(4, handle, KeptFor::kReport), 0);
  write_on_disk(4, "NEW");
  EXPECT_EQ(snapshot_in_use(4, handle, KeptFor::kReport), 0);
  // A record read answers from the bytes it was read with, without a call.
  write_on_disk(5, "HELD");
  ASSERT_EQ(snapshot_read(5, handle, KeptFor::kReport), 0);
  const uint64_t calls = os_call_count().calls;
  EXPECT_EQ(snapshot_in_use(5, handle, KeptFor::kReport), record_status::kRecordInUse);
  EXPECT_EQ(os_call_count().calls, calls);
  snapshot_start();
  EXPECT_EQ(snapshot_in_use(4, handle, KeptFor::kReport), record_status::kRecordInUse);
}

TEST_F(ReportSnapshotTest, RecordsBeyondTheRoomAreReadFromTheFile) {
  constexpr int32_t kRecords = 200;
  const int16_t handle = open(1, kRecords);
  write_numbered(kRecords);
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t r = 1; r <= kRecords; ++r) {
      ASSERT_EQ(snapshot_read(r, handle, KeptFor::kEmployee), 0);
      ASSERT_EQ(text_read(handle), numbered(r)) << "pass " << pass;
    }
  }
}

TEST_F(ReportSnapshotTest, TheFirstReadWaitsForAnotherStationsLock) {
  const int16_t handle = open(1);
  write_on_disk(6, "BEFORE");
  // The other station holds the record a while and changes it before it
  // lets it go.
  OtherStation other(hold_and_change(files_.path_of("QXPR", "01", 5), 6, "AFTER"));
  ASSERT_EQ(other.next(), 0);  // it holds record 6
  other.go();                  // and lets it go after a while, changed
  ASSERT_EQ(snapshot_read(6, handle, KeptFor::kReport), 0);
  EXPECT_EQ(text_read(handle), "AFTER     ");
  EXPECT_EQ(other.result(), 0);

  // Kept, the record no longer waits for a lock taken after the read.
  ASSERT_EQ(sys_lock(6, kRecordLength, other_), 0);
  ASSERT_EQ(snapshot_read(6, handle, KeptFor::kReport), 0);
  EXPECT_EQ(text_read(handle), "AFTER     ");
  sys_unlock(6, kRecordLength, other_);
}

TEST_F(ReportSnapshotTest, AChainIsReadAsOneRunOfOneProbeAndOneRead) {
  const int16_t handle = open(1, 40);
  write_numbered(40);
  const uint64_t calls = os_call_count().calls;
  ASSERT_EQ(snapshot_read(11, handle, KeptFor::kEmployee), 0);
  EXPECT_EQ(os_call_count().calls - calls, 2u);
  EXPECT_EQ(text_read(handle), "R11       ");
  // The records after it come from the run, as they were on disk then,
  // and cost no system call.
  write_on_disk(12, "CHANGED");
  const uint64_t after_run = os_call_count().calls;
  for (int32_t r = 12; r <= 20; ++r) {
    ASSERT_EQ(snapshot_read(r, handle, KeptFor::kEmployee), 0);
    EXPECT_EQ(text_read(handle), numbered(r));
  }
  EXPECT_EQ(os_call_count().calls, after_run);
  // The next employee reads anew.
  snapshot_next_employee();
  ASSERT_EQ(snapshot_read(12, handle, KeptFor::kEmployee), 0);
  EXPECT_EQ(text_read(handle), "CHANGED   ");
}

TEST_F(ReportSnapshotTest, ARunEndingPastTheFileIsReadOneAtATime) {
  const int16_t handle = open(1, 10);
  write_numbered(10);
  for (int32_t r = 8; r <= 10; ++r) {
    ASSERT_EQ(snapshot_read(r, handle, KeptFor::kEmployee), 0);
    EXPECT_EQ(text_read(handle), numbered(r));
  }
  // Past the end the get reports as it always has.
  EXPECT_EQ(snapshot_read(11, handle, KeptFor::kEmployee), status::kShortTransfer);
}

// Another station holds one record in the middle of the run. The report
// does not wait for it while it reads the records before it, each as it
// was on disk; the held record itself is waited for, and read as the other
// station left it; the records after it are read as they are then.
TEST_F(ReportSnapshotTest, ARecordHeldInTheMiddleOfARunIsWaitedForAlone) {
  const int16_t handle = open(1, 40);
  write_numbered(40);
  const std::string path = files_.path_of("QXPR", "01", 5);
  // Holds record 15 until this station has read the records before it,
  // then a while longer, and changes 15 and 16 before it lets go.
  OtherStation other([&path, own = int16_t{-1}](int step) mutable -> int {
    if (step == 1) {
      std::string name = path;
      if (sys_open(name.data(), kOpenShared, &own) != 0) return 1;
      return sys_lock(15, kRecordLength, own) != 0 ? 2 : 0;
    }
    usleep(300 * 1000);
    for (int32_t r : {15, 16}) {
      std::string bytes = "AFTER" + std::to_string(r);
      bytes.resize(kRecordLength, ' ');
      if (sys_write(bytes.data(), r, kRecordLength, own) != 0) return 5;
    }
    sys_unlock(15, kRecordLength, own);
    return 0;
  });
  ASSERT_EQ(other.next(), 0);

  for (int32_t r = 11; r <= 14; ++r) {
    ASSERT_EQ(snapshot_read(r, handle, KeptFor::kEmployee), 0);
    EXPECT_EQ(text_read(handle), numbered(r));
  }
  // Record 15 is still held: the get waits until the station lets it go.
  other.go();
  ASSERT_EQ(snapshot_read(15, handle, KeptFor::kEmployee), 0);
  EXPECT_EQ(text_read(handle), "AFTER15   ");
  ASSERT_EQ(snapshot_read(16, handle, KeptFor::kEmployee), 0);
  EXPECT_EQ(text_read(handle), "AFTER16   ");
  EXPECT_EQ(other.result(), 0);
}

// A record another station holds after the chain's end is none of the
// report's business: the chain is read without waiting for it.
TEST_F(ReportSnapshotTest, ARecordHeldAfterTheChainHoldsNothingUp) {
  const int16_t handle = open(1, 40);
  write_numbered(40);
  ASSERT_EQ(sys_lock(18, kRecordLength, other_), 0);
  for (int32_t r = 11; r <= 17; ++r) {
    ASSERT_EQ(snapshot_read(r, handle, KeptFor::kEmployee), 0);
    EXPECT_EQ(text_read(handle), numbered(r));
  }
  // And the held record itself is still refused to a get that does not wait.
  int32_t number = 18;
  EXPECT_EQ(record_io(kDataRecordType, &number, handle, kModeGetNoWait), status::kLocked);
  sys_unlock(18, kRecordLength, other_);
}

}  // namespace

namespace {

DataFileSpec keyed_file(int32_t capacity = 10) {
  DataFileSpec spec = code_file(0, capacity);
  spec.fields[0].key_kind = 'P';
  return spec;
}

}  // namespace

// A file opened with old values but without keys (a chain of entries) is
// kept once the report names it; one with keys is not.
TEST_F(ReportSnapshotTest, AFileWithoutKeysNamedByTheReportIsKept) {
  const int16_t handle = open(0);
  EXPECT_TRUE(snapshot_keep_file(handle));
  write_on_disk(3, "FIRST");
  ASSERT_EQ(snapshot_read(3, handle, KeptFor::kReport), 0);
  write_on_disk(3, "SECOND");
  const uint64_t calls = os_call_count().calls;
  ASSERT_EQ(snapshot_read(3, handle, KeptFor::kReport), 0);
  EXPECT_EQ(os_call_count().calls, calls);
  EXPECT_EQ(text_read(handle), padded("FIRST"));
  // The next report names its files anew.
  snapshot_start();
  ASSERT_EQ(snapshot_read(3, handle, KeptFor::kReport), 0);
  write_on_disk(3, "THIRD");
  ASSERT_EQ(snapshot_read(3, handle, KeptFor::kReport), 0);
  EXPECT_EQ(text_read(handle), padded("THIRD"));

  const int16_t keyed = files_.create_data_file([] {
    DataFileSpec spec = keyed_file();
    spec.file_number = 6;
    return spec;
  }());
  EXPECT_FALSE(snapshot_keep_file(keyed));
}

// The copy of a record this station holds: put back for that record only,
// without a call.
TEST_F(ReportSnapshotTest, ARecordBufferKeptIsPutBackForItsRecordOnly) {
  const int16_t handle = open(0);
  write_on_disk(4, "AS READ");
  int32_t number = 4;
  ASSERT_EQ(record_io(kDataRecordType, &number, handle, kModeGet), 0);
  keep_record_buffer(4, handle);
  files_.set_field(handle, kTextField, "PRINTED");
  const uint64_t calls = os_call_count().calls;
  EXPECT_FALSE(restore_record_buffer(5, handle));
  EXPECT_EQ(text_read(handle), padded("PRINTED"));
  EXPECT_TRUE(restore_record_buffer(4, handle));
  EXPECT_EQ(text_read(handle), padded("AS READ"));
  EXPECT_EQ(os_call_count().calls, calls);
  // Once put back it is gone; so it is when a report starts.
  EXPECT_FALSE(restore_record_buffer(4, handle));
  keep_record_buffer(4, handle);
  snapshot_start();
  EXPECT_FALSE(restore_record_buffer(4, handle));
}

// A pass over every record reads them in runs, each as a get would leave
// the buffer, the key field's mark and old value included.
TEST_F(ReportSnapshotTest, APassReadsRunsAndLeavesWhatAGetLeaves) {
  const int16_t handle = files_.create_data_file(keyed_file(40));
  other_ = files_.open_again("QXPR", "01", 5);
  write_numbered(40);
  FieldEntry* field = first_field_entry(handle, kDataRecordType);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field_old_value(*field), nullptr);
  const auto state = [&] {
    return text_read(handle) + "/" + field->changed + "/" +
           std::string(reinterpret_cast<const char*>(field_old_value(*field)), field->length);
  };
  for (int32_t r = 1; r <= 40; ++r) {
    files_.set_field(handle, kTextField, "SCRIBBLED");
    int32_t number = r;
    ASSERT_EQ(record_io(kDataRecordType, &number, handle, kModeGet), 0);
    const std::string after_get = state();
    files_.set_field(handle, kTextField, "SCRIBBLED");
    ASSERT_EQ(snapshot_read_pass(r, handle), 0);
    ASSERT_EQ(state(), after_get) << "record " << r;
    ASSERT_EQ(text_read(handle), numbered(r));
  }
  // Far fewer calls than the probe and read of a get for each.
  snapshot_start();
  const uint64_t calls = os_call_count().calls;
  for (int32_t r = 1; r <= 40; ++r) ASSERT_EQ(snapshot_read_pass(r, handle), 0);
  EXPECT_LT(os_call_count().calls - calls, 20u);
}

// A record another station holds is waited for by the pass, and read as
// that station left it; the record before it is read at once.
TEST_F(ReportSnapshotTest, APassWaitsForARecordAnotherStationHolds) {
  const int16_t handle = open(1, 20);
  write_numbered(20);
  OtherStation other(hold_and_change(files_.path_of("QXPR", "01", 5), 6, "AFTER"));
  ASSERT_EQ(other.next(), 0);  // it holds record 6
  other.go();                  // and lets it go after a while, changed
  ASSERT_EQ(snapshot_read_pass(5, handle), 0);
  EXPECT_EQ(text_read(handle), padded("R5"));
  ASSERT_EQ(snapshot_read_pass(6, handle), 0);
  EXPECT_EQ(text_read(handle), padded("AFTER"));
  ASSERT_EQ(snapshot_read_pass(7, handle), 0);
  EXPECT_EQ(text_read(handle), padded("R7"));
  EXPECT_EQ(other.result(), 0);
}

// Records taken out of order (employees by name) are read one at a time,
// each for what a get costs, not a run each.
TEST_F(ReportSnapshotTest, APassOutOfOrderReadsOneRecordAtATime) {
  const int16_t handle = open(1, 40);
  write_numbered(40);
  uint64_t calls = os_call_count().calls;
  int32_t number = 1;
  ASSERT_EQ(record_io(kDataRecordType, &number, handle, kModeGet), 0);
  const uint64_t get_calls = os_call_count().calls - calls;
  ASSERT_EQ(snapshot_read_pass(20, handle), 0);
  calls = os_call_count().calls;
  for (int32_t r : {10, 8, 6, 4, 2}) {
    ASSERT_EQ(snapshot_read_pass(r, handle), 0);
    EXPECT_EQ(text_read(handle), numbered(r));
  }
  EXPECT_EQ(os_call_count().calls - calls, 5 * get_calls);
}
