// record_io and the record routines on a small data file with two key
// indexes: the primary key (field 1) in file 2 and a two-field secondary
// key (fields 2 and 3) in file 3. Other stations are child processes with
// handles of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "control/startup.h"
#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "file_size_limit.h"
#include "forms/messages.h"
#include "other_station.h"
#include "system/os_call_count.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"

namespace {

constexpr uint16_t kRecordLength = 32;

DataFileSpec employee_file(int32_t capacity = 8) {
  DataFileSpec spec;
  spec.file_number = 1;
  spec.record_length = kRecordLength;
  spec.capacity = capacity;
  spec.fields = {
      FieldSpec{1, kDataRecordType, 'T', 6, 'P'},   // employee number
      FieldSpec{2, kDataRecordType, 'T', 4, 'S'},   // department
      FieldSpec{3, kDataRecordType, 'T', 4, 'S'},   // grade
      FieldSpec{4, kDataRecordType, 'T', 10, 'X'},  // name, not a key field
      FieldSpec{100, kControlRecordType, 'Y', 16, 'X'},  // the header bytes
      FieldSpec{101, kControlRecordType, 'T', 16, 'X'},  // a setting
  };
  spec.keys = {KeySpec{2, kPrimaryKey}, KeySpec{3, kSecondaryKey}};
  return spec;
}

IndexFileSpec primary_index(uint16_t node_length = 0) {
  IndexFileSpec spec;
  spec.file_number = 2;
  spec.key_fields = {FieldSpec{1, kControlRecordType, 'T', 6}};
  spec.node_length = node_length;
  return spec;
}

IndexFileSpec secondary_index(uint16_t node_length = 0) {
  IndexFileSpec spec;
  spec.file_number = 3;
  spec.key_fields = {FieldSpec{2, kControlRecordType, 'T', 4}, FieldSpec{3, kControlRecordType, 'T', 4}};
  spec.node_length = node_length;
  return spec;
}

class RecordIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = files_.create_data_file(employee_file());
    primary_ = files_.create_index_file(primary_index());
    secondary_ = files_.create_index_file(secondary_index());
  }

  void fill(const std::string& id, const std::string& department, const std::string& grade,
            const std::string& name) {
    files_.set_field(data_, 1, id);
    files_.set_field(data_, 2, department);
    files_.set_field(data_, 3, grade);
    files_.set_field(data_, 4, name);
  }

  int32_t add(const std::string& id, const std::string& department = "DEPT",
              const std::string& grade = "G1", const std::string& name = "NAME") {
    fill(id, department, grade, name);
    int32_t record = 0;
    EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModeAdd), 0);
    return record;
  }

  // Record number under the primary key, or the negative find result.
  int32_t find_primary(const std::string& id) {
    std::vector<uint8_t> key(10, 0);
    std::memcpy(key.data(), (id + "      ").data(), 6);
    return find_key(key, 6, kFindAtOrAfter, primary_);
  }

  int32_t find_secondary(const std::string& department, const std::string& grade) {
    std::vector<uint8_t> key(12, 0);
    std::memcpy(key.data(), (department + "    ").data(), 4);
    std::memcpy(key.data() + 4, (grade + "    ").data(), 4);
    return find_key(key, 8, kFindAtOrAfter, secondary_);
  }

  // Everything sound: header against records, both indexes.
  void expect_sound() {
    EXPECT_EQ(files_.record_file_findings(data_), "");
    EXPECT_EQ(files_.index_findings(primary_), "");
    EXPECT_EQ(files_.index_findings(secondary_), "");
  }

  // No handle of this station holds record 0 or the record any more: a
  // fresh handle can lock them.
  void expect_unlocked(int32_t record) {
    const int16_t other = files_.open_again("QXPR", "01", 1);
    EXPECT_EQ(sys_lock(0, kRecordLength, other), 0) << "record 0 is still locked";
    EXPECT_EQ(sys_lock(record, kRecordLength, other), 0) << "record " << record << " is still locked";
    sys_unlock(0, kRecordLength, other);
    sys_unlock(record, kRecordLength, other);
  }

  // The first step of another station that holds a record: it opens the
  // data file at path on its own handle and locks record there. 0, or 1
  // when the open failed, 2 when the lock did.
  static int open_and_lock(const std::string& path, int32_t record, int16_t* handle) {
    std::string name = path;
    if (sys_open(name.data(), kOpenShared, handle) != 0) return 1;
    return sys_lock(record, kRecordLength, *handle) != 0 ? 2 : 0;
  }

  DatafileFixture files_;
  int16_t data_ = -1;
  int16_t primary_ = -1;
  int16_t secondary_ = -1;
};

TEST_F(RecordIoTest, AddWritesTheRecordItsKeysAndTheHeader) {
  EXPECT_EQ(add("E1", "SALE", "G1"), 1);
  EXPECT_EQ(add("E2", "SALE", "G2"), 2);
  EXPECT_EQ(add("E3", "ACCT", "G1"), 3);
  const RecordHeader header = files_.read_record_header(data_);
  EXPECT_EQ(header.next_free, 4);
  EXPECT_EQ(header.records_in_use, 3);
  EXPECT_EQ(header.highest_in_use, 3);
  EXPECT_EQ(find_primary("E2"), 2);
  EXPECT_EQ(find_secondary("ACCT", "G1"), 3);
  EXPECT_EQ(find_secondary("SALE", "G2"), 2);
  // The old values are what is on disk now.
  EXPECT_EQ(files_.field(data_, 3)->changed, kChangedNo);
  EXPECT_EQ(std::memcmp(field_old_value(*files_.field(data_, 3)), "G1  ", 4), 0);
  EXPECT_FALSE(message_pending());
  expect_unlocked(3);
  expect_sound();
}

TEST_F(RecordIoTest, FullFileAnswers31WithoutScanning) {
  // The header says full although every record is free: a scan would find one.
  RecordHeader header = files_.read_record_header(data_);
  header.records_in_use = header.capacity;
  files_.write_record_header(data_, header);
  int32_t record = -7;
  fill("E1", "SALE", "G1", "N");
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModeAdd), 31);
  EXPECT_EQ(record, -7);
  EXPECT_TRUE(files_.message_shown(kSiteFileError, 31)) << files_.message_line();
  for (int32_t r = 1; r <= header.capacity; ++r) EXPECT_EQ(record_in_use(r, data_), 0);
  expect_unlocked(1);
}

TEST_F(RecordIoTest, ScanWithoutAFreeRecordAnswers31) {
  // Every record holds data, but the header was never told.
  std::vector<uint8_t> bytes(kRecordLength, 'x');
  for (int32_t r = 1; r <= 8; ++r) ASSERT_EQ(sys_write(bytes.data(), r, kRecordLength, data_), 0);
  fill("E1", "SALE", "G1", "N");
  int32_t record = 0;
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModeAdd), 31);
  EXPECT_TRUE(files_.message_shown(kSiteFileError, 31));
  EXPECT_EQ(files_.read_record_header(data_).records_in_use, 0);
  expect_unlocked(1);
}

TEST_F(RecordIoTest, ScanPassesAFreeRecordAnotherStationHolds) {
  const int16_t other = files_.open_again("QXPR", "01", 1);
  ASSERT_EQ(sys_lock(1, kRecordLength, other), 0);
  EXPECT_EQ(add("E1"), 2);
  EXPECT_EQ(record_in_use(1, data_), 0);
}

TEST_F(RecordIoTest, ScanKeepsGoingRoundUntilTheLockedFreeRecordIsReleased) {
  // Records 1 to 7 hold data; 8, the only free one, is held by another
  // station for a moment.
  for (int i = 1; i <= 7; ++i) add("E" + std::to_string(i));
  const std::string path = files_.path_of("QXPR", "01", 1);
  int16_t handle = -1;
  OtherStation station([&](int step) {
    if (step == 1) return open_and_lock(path, 8, &handle);
    usleep(200 * 1000);
    sys_unlock(8, kRecordLength, handle);
    return 0;
  });
  EXPECT_EQ(station.next(), 0) << "the other station did not get ready";
  station.go();
  EXPECT_EQ(add("E8"), 8);
  EXPECT_EQ(station.result(), 0);
  expect_sound();
}

TEST_F(RecordIoTest, DeletingAFreeRecordChangesNothing) {
  add("E1");
  const RecordHeader before = files_.read_record_header(data_);
  int32_t record = 5;
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModeDelete), 0);
  const RecordHeader after = files_.read_record_header(data_);
  EXPECT_EQ(after.next_free, before.next_free);
  EXPECT_EQ(after.records_in_use, before.records_in_use);
  EXPECT_EQ(after.highest_in_use, before.highest_in_use);
  EXPECT_FALSE(message_pending());
}

TEST_F(RecordIoTest, DeleteLowersHighestInUsePastFreeRecords) {
  for (int i = 1; i <= 5; ++i) add("E" + std::to_string(i));
  struct Step {
    int32_t record;
    int32_t next_free;
    int32_t in_use;
    int32_t highest;
  };
  const Step steps[] = {
      {3, 3, 4, 5},  // a middle record: next free comes down to it
      {5, 3, 3, 4},  // the highest: down by one
      {4, 3, 2, 2},  // down past the free record 3
      {1, 1, 1, 2},
      {2, 1, 0, 0},  // emptied
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.record);
    int32_t record = s.record;
    ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeDelete), 0);
    const RecordHeader header = files_.read_record_header(data_);
    EXPECT_EQ(header.next_free, s.next_free);
    EXPECT_EQ(header.records_in_use, s.in_use);
    EXPECT_EQ(header.highest_in_use, s.highest);
    EXPECT_EQ(find_primary("E" + std::to_string(s.record)), -33);
    expect_unlocked(s.record);
    expect_sound();
  }
  EXPECT_EQ(files_.read_index_header(primary_).height, 0);
  EXPECT_EQ(files_.read_index_header(secondary_).height, 0);
}

TEST_F(RecordIoTest, RecordNumbersBelowOneAnswer34) {
  add("E1");
  struct Case {
    int16_t type;
    int32_t record;
    char mode;
  };
  const Case cases[] = {
      {2, 0, 'G'}, {2, -1, 'g'}, {2, 0, 'P'}, {2, -3, 'p'}, {2, 0, 'D'}, {1, 0, 'D'}, {1, -1, 'G'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " type " + std::to_string(c.type) + " record " +
                 std::to_string(c.record));
    files_.clear_message();
    int32_t record = c.record;
    EXPECT_EQ(record_io(c.type, &record, data_, c.mode), 34);
    EXPECT_TRUE(files_.message_shown(kSiteFileError, 34)) << files_.message_line();
  }
  EXPECT_EQ(files_.read_record_header(data_).records_in_use, 1);
}

TEST_F(RecordIoTest, ControlRecordIsReadWithItsHeaderBytes) {
  add("E1");
  add("E2");
  int32_t record = 0;
  ASSERT_EQ(record_io(kControlRecordType, &record, data_, kModeGet), 0);
  const RecordHeader header = decode_record_header(field_bytes(*first_field_entry(data_, 1)));
  EXPECT_EQ(header.records_in_use, 2);
  EXPECT_EQ(header.next_free, 3);
  // A put of the control record writes it whole, header included.
  FieldEntry* setting = field_entry_in_list(field_list(*open_file_entry(data_)), 1, 101);
  std::memcpy(field_bytes(*setting), "DECIMALS=2      ", 16);
  ASSERT_EQ(record_io(kControlRecordType, &record, data_, kModePut), 0);
  EXPECT_EQ(files_.read_record_header(data_).records_in_use, 2);
  expect_sound();
}

TEST_F(RecordIoTest, UnknownModeDoesNothing) {
  int32_t record = 0;
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, 'X'), 0);
  EXPECT_EQ(files_.read_record_header(data_).records_in_use, 0);
  EXPECT_FALSE(message_pending());
}

TEST_F(RecordIoTest, GetWithoutWaitingAnswers6SilentlyAndGetWaits) {
  const int32_t record = add("E1", "SALE", "G1", "BEFORE");
  const std::string path = files_.path_of("QXPR", "01", 1);
  int16_t handle = -1;
  OtherStation station([&](int step) {
    if (step == 1) return open_and_lock(path, record, &handle);
    usleep(300 * 1000);
    // The station changes the record before it lets it go.
    std::vector<uint8_t> bytes(kRecordLength, ' ');
    if (sys_read(bytes.data(), record, kRecordLength, handle) != 0) return 3;
    std::memcpy(bytes.data() + 14, "AFTER     ", 10);
    if (sys_write(bytes.data(), record, kRecordLength, handle) != 0) return 4;
    sys_unlock(record, kRecordLength, handle);
    return 0;
  });
  EXPECT_EQ(station.next(), 0) << "the other station did not get ready";
  station.go();
  int32_t number = record;
  EXPECT_EQ(record_io(kDataRecordType, &number, data_, kModeGetNoWait), 6);
  EXPECT_FALSE(message_pending());
  EXPECT_EQ(record_io(kDataRecordType, &number, data_, kModeGet), 0);
  EXPECT_EQ(files_.field_text(data_, 4), "AFTER     ");
  EXPECT_EQ(station.result(), 0);
}

TEST_F(RecordIoTest, GetOfARecordThisStationLockedDoesNotWait) {
  const int32_t record = add("E1");
  ASSERT_EQ(lock_record(record, data_), 0);
  int32_t number = record;
  EXPECT_EQ(record_io(kDataRecordType, &number, data_, kModeGetNoWait), 0);
  EXPECT_EQ(lock_record(record, data_), 6);  // still held, by this station
  EXPECT_EQ(unlock_record(record, data_), 0);
  EXPECT_EQ(unlock_record(record, data_), 0);  // errors of the unlock are ignored
}

TEST_F(RecordIoTest, PutThatChangesNoKeyFieldLeavesTheIndexesAlone) {
  int32_t record = add("E1", "SALE", "G1", "OLD NAME");
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
  // Damaged indexes answer every update with 32 on the screen: any
  // index work of the put would show.
  for (const int16_t index : {primary_, secondary_}) {
    IndexHeader header = files_.read_index_header(index);
    header.damage_mark = kIndexDamaged;
    files_.write_index_header(index, header);
  }
  files_.set_field(data_, 4, "NEW NAME");
  files_.set_field(data_, 3, "G2");
  files_.set_field(data_, 3, "G1");  // back to the old value before the put
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModePut), 0);
  EXPECT_FALSE(message_pending());
  files_.set_field(data_, 4, "");
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
  EXPECT_EQ(files_.field_text(data_, 4), "NEW NAME  ");

  // A changed key field does reach its index (and the put still succeeds).
  files_.set_field(data_, 2, "ACCT");
  EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModePut), 0);
  EXPECT_TRUE(files_.message_shown(kSiteDeleteKey, 32)) << files_.message_line();
}

TEST_F(RecordIoTest, PutThatChangesOneFieldOfATwoFieldKeyReKeysIt) {
  add("E0", "SALE", "G1");
  int32_t record = add("E1", "SALE", "G1");
  add("E2", "SALE", "G3");
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
  files_.set_field(data_, 3, "G2");
  EXPECT_EQ(files_.field(data_, 3)->changed, kChangedYes);
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModePut), 0);
  EXPECT_EQ(find_secondary("SALE", "G2"), record);
  // Only record 1 is left under the old value.
  std::vector<uint8_t> key(12, 0);
  std::memcpy(key.data(), "SALEG1  ", 8);
  EXPECT_EQ(find_key(key, 8, kFindAtOrAfter, secondary_), 1);
  EXPECT_EQ(find_key(key, 12, kFindAfter, secondary_), record);  // now SALE G2
  EXPECT_EQ(files_.field(data_, 3)->changed, kChangedNo);
  EXPECT_EQ(std::memcmp(field_old_value(*files_.field(data_, 3)), "G2  ", 4), 0);
  EXPECT_EQ(find_primary("E1"), record);
  EXPECT_FALSE(message_pending());
  expect_sound();
}

TEST_F(RecordIoTest, PutReKeysAlsoWhenTheOldKeyIsMissing) {
  add("E0", "SALE", "G1");
  int32_t record = add("E1", "SALE", "G1");
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
  // The old key has gone missing from the secondary index.
  std::vector<uint8_t> key(12, 0);
  std::memcpy(key.data(), "SALEG1  ", 8);
  key[11] = static_cast<uint8_t>(record);
  ASSERT_EQ(find_key(key, 12, kFindAtOrAfter, secondary_), record);
  ASSERT_EQ(delete_key(key, secondary_), 0);
  files_.set_field(data_, 3, "G2");
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModePut), 0);
  // The removal found nothing (33, not shown); the new key went in.
  EXPECT_EQ(find_secondary("SALE", "G2"), record);
  EXPECT_NE(files_.read_index_header(secondary_).damage_mark, kIndexDamaged);
  EXPECT_FALSE(message_pending());
  expect_sound();
}

TEST_F(RecordIoTest, PutInsertAddsEveryKeyAfresh) {
  // A record written without its keys, as after a rebuild of the indexes.
  fill("E7", "SHOP", "G4", "N");
  int32_t record = 4;
  ASSERT_EQ(sys_write(files_.record_buffer(data_), record, kRecordLength, data_), 0);
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModePutInsert), 0);
  EXPECT_EQ(find_primary("E7"), 4);
  EXPECT_EQ(find_secondary("SHOP", "G4"), 4);
}

TEST(RecordIoAlone, ReferenceFileNeverReKeysOnPut) {
  DatafileFixture files;
  DataFileSpec spec = employee_file();
  spec.reference_flag = 1;
  const int16_t data = files.create_data_file(spec);
  const int16_t secondary = files.create_index_file(secondary_index());
  files.create_index_file(primary_index());
  for (uint16_t f = 1; f <= 4; ++f) EXPECT_EQ(files.field(data, f)->changed, kChangedNotKey);
  files.set_field(data, 1, "E1");
  files.set_field(data, 2, "SALE");
  files.set_field(data, 3, "G1");
  int32_t record = 0;
  ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);  // add keeps the keys
  files.set_field(data, 3, "G9");
  ASSERT_EQ(record_io(kDataRecordType, &record, data, kModePut), 0);
  std::vector<uint8_t> key(12, 0);
  std::memcpy(key.data(), "SALEG1  ", 8);
  EXPECT_EQ(find_key(key, 8, kFindAtOrAfter, secondary), record);
}

TEST_F(RecordIoTest, DeleteRemovesTheKeysAndReports33ForAMissingOne) {
  int32_t first = add("E1", "SALE", "G1");
  int32_t second = add("E2", "SALE", "G2");
  ASSERT_EQ(record_io(kDataRecordType, &first, data_, kModeDelete), 0);
  EXPECT_EQ(find_primary("E1"), -33);
  EXPECT_EQ(find_secondary("SALE", "G1"), -33);
  // The secondary key of record 2 has gone missing.
  std::vector<uint8_t> key(12, 0);
  std::memcpy(key.data(), "SALEG2  ", 8);
  ASSERT_EQ(find_key(key, 8, kFindAtOrAfter, secondary_), second);
  ASSERT_EQ(delete_key(key, secondary_), 0);
  EXPECT_EQ(record_io(kDataRecordType, &second, data_, kModeDelete), 33);
  EXPECT_FALSE(message_pending());
  EXPECT_EQ(record_in_use(second, data_), 0);
  EXPECT_EQ(find_primary("E2"), -33);
  EXPECT_EQ(files_.read_record_header(data_).records_in_use, 0);
  expect_sound();
}

TEST(RecordIoAlone, AddWithAnIndexNotOpenIsTakenBack) {
  DatafileFixture files;
  DataFileSpec spec = employee_file();
  spec.keys.push_back(KeySpec{4, kSecondaryKey});  // file 4 is never opened
  const int16_t data = files.create_data_file(spec);
  const int16_t primary = files.create_index_file(primary_index());
  const int16_t secondary = files.create_index_file(secondary_index());
  files.set_field(data, 1, "E1");
  int32_t record = 0;
  EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 12);
  EXPECT_TRUE(files.message_shown(kSiteFileError, 12)) << files.message_line();
  // The keys already inserted are taken out again and the record is free.
  EXPECT_EQ(files.read_index_header(primary).height, 0);
  EXPECT_EQ(files.read_index_header(secondary).height, 0);
  EXPECT_EQ(record_in_use(1, data), 0);
  EXPECT_EQ(files.read_record_header(data).records_in_use, 0);
  EXPECT_EQ(files.record_file_findings(data), "");
  EXPECT_EQ(files.index_findings(primary), "");
}

// A write that fails for want of room (the file size limit stands in for a
// full disk) part way through the key upkeep.
TEST(RecordIoFailedWrite, MarksTheIndexDamagedReturnsTheCodeAndReleasesEveryLock) {
  enum Failure : int {
    kWrongResult = 1,
    kNotMarked = 2,
    kOtherIndexTouched = 4,
    kRecordLeft = 8,
    kLockLeft = 16,
    kNoMessage = 32,
    // with_file_size_limit answers 90 (no limit set) or 100 (the child
    // died) above these flags.
  };
  struct Case {
    const char* name;
    char mode;
    int16_t result;  // a put does not return what its re-key met
  };
  for (const Case& c : {Case{"add", kModeAdd, status::kDiskFull},
                        Case{"delete", kModeDelete, status::kDiskFull},
                        Case{"put that re-keys", kModePut, 0}}) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t data = files.create_data_file(employee_file(6));
    // Node 1 of the secondary index lies at byte 256, beyond the limit
    // set below; the data file and the primary index lie below it.
    const int16_t primary = files.create_index_file(primary_index());
    const int16_t secondary = files.create_index_file(secondary_index(256));
    int32_t record = 0;
    if (c.mode != kModeAdd) {
      files.set_field(data, 1, "E1");
      files.set_field(data, 2, "SALE");
      ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
    }
    if (c.mode == kModePut) {
      files.set_field(data, 2, "ACCT");
    } else {
      files.set_field(data, 1, "E2");
    }
    const int code = with_file_size_limit(256, [&] {
      int failures = 0;
      const int16_t result = record_io(kDataRecordType, &record, data, c.mode);
      if (result != c.result) failures |= kWrongResult;
      if (files.read_index_header(secondary).damage_mark != kIndexDamaged) failures |= kNotMarked;
      if (!files.message_shown(kSiteInsertKey, 4) && !files.message_shown(kSiteDeleteKey, 4)) {
        failures |= kNoMessage;
      }
      if (c.mode == kModeAdd) {
        // Taken back: no primary key, no record, the header as it was.
        if (files.read_index_header(primary).height != 0) failures |= kOtherIndexTouched;
        if (record_in_use(1, data) != 0 || files.read_record_header(data).records_in_use != 0) {
          failures |= kRecordLeft;
        }
      }
      const int16_t other_data = files.open_again("QXPR", "01", 1);
      const int16_t other_index = files.open_again("QXPR", "01", 3);
      if (sys_lock(0, kRecordLength, other_data) != 0) failures |= kLockLeft;
      if (sys_lock(1, kRecordLength, other_data) != 0) failures |= kLockLeft;
      if (sys_lock(0, 256, other_index) != 0) failures |= kLockLeft;
      return failures;
    });
    EXPECT_EQ(code, 0);
  }
}

TEST(RecordIoAlone, FindOpenFileMatchesAnyCompanyFor00) {
  DatafileFixture files;
  DataFileSpec first = employee_file();
  first.company = "02";
  DataFileSpec second = employee_file();
  second.company = "03";
  const int16_t a = files.create_data_file(first);
  const int16_t b = files.create_data_file(second);
  EXPECT_EQ(find_open_file("QXPR", "00", 1), std::min(a, b));
  EXPECT_EQ(find_open_file("QXPR", "03", 1), b);
  EXPECT_EQ(find_open_file("QXPR", "04", 1), -1);
  EXPECT_EQ(find_open_file("QXGL", "00", 1), -1);
  EXPECT_EQ(find_open_file("QXPR", "02", 9), -1);
  remove_open_file(std::min(a, b));
  EXPECT_EQ(find_open_file("QXPR", "00", 1), std::max(a, b));
}

TEST_F(RecordIoTest, RecordInUseAndFill) {
  add("E1");
  EXPECT_EQ(record_in_use(1, data_), 14);
  EXPECT_EQ(record_in_use(2, data_), 0);
  EXPECT_EQ(record_in_use(9, data_), 5);  // beyond the end of the file
  EXPECT_EQ(fill_record_buffer(data_), 0);
  const uint8_t* buffer = files_.record_buffer(data_);
  for (int i = 0; i < kRecordLength; ++i) EXPECT_EQ(buffer[i], 0xFF);
}

TEST(RecordIoAlone, FindCostsTheHeightAndThreeSystemCalls) {
  DatafileFixture files;
  const int16_t data = files.create_data_file(employee_file(40));
  const int16_t primary = files.create_index_file(primary_index());
  files.create_index_file(secondary_index());
  for (int i = 10; i < 40; ++i) {
    files.set_field(data, 1, "E" + std::to_string(i));
    int32_t record = 0;
    ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
  }
  const IndexHeader header = files.read_index_header(primary);
  ASSERT_GE(header.height, 2);
  std::vector<uint8_t> key(10, 0);
  std::memcpy(key.data(), "E25   ", 6);
  const uint64_t before = os_call_count().calls;
  EXPECT_EQ(find_key(key, 6, kFindAtOrAfter, primary), 16);
  EXPECT_EQ(os_call_count().calls - before, static_cast<uint64_t>(header.height) + 3);
}

// What each operation costs in system calls, on trees one leaf high: the
// steps the file protocol asks for, and nothing read, written, locked or
// probed twice.
TEST(RecordIoAlone, SystemCallsPerOperation) {
  struct Case {
    const char* name;
    bool keys;
    std::function<void(DatafileFixture&, int16_t data)> set_up;
    std::function<void(DatafileFixture&, int16_t data)> run;
    uint64_t calls;
  };
  const auto add = [](DatafileFixture& files, int16_t data, const std::string& id,
                      const std::string& grade = "G1") {
    files.set_field(data, 1, id);
    files.set_field(data, 2, "SALE");
    files.set_field(data, 3, grade);
    int32_t record = 0;
    ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
  };
  const auto adds = [&](int count) {
    return [=](DatafileFixture& files, int16_t data) {
      for (int i = 1; i <= count; ++i) add(files, data, "E" + std::to_string(i));
    };
  };
  const auto get = [](DatafileFixture&, int16_t data) {
    int32_t record = 1;
    EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeGet), 0);
  };
  const auto remove = [](int32_t number) {
    return [=](DatafileFixture&, int16_t data) {
      int32_t record = number;
      EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeDelete), 0);
    };
  };
  const Case cases[] = {
      {"get of a record nobody holds: the probe and the read", true, adds(1), get, 2},
      {"get of a record the station holds: the read alone", true,
       [&](DatafileFixture& files, int16_t data) {
         adds(1)(files, data);
         ASSERT_EQ(lock_record(1, data), 0);
       },
       get, 1},
      // Record write; secondary index: lock, header, leaf, leaf written
      // without the old key, leaf, leaf written with the new one, header
      // (its change count), unlock.
      {"put that re-keys: one hold of the index for removal and insertion", true,
       [&](DatafileFixture& files, int16_t data) {
         adds(2)(files, data);
         get(files, data);
         files.set_field(data, 3, "G2");
       },
       [](DatafileFixture&, int16_t data) {
         int32_t record = 1;
         EXPECT_EQ(record_io(kDataRecordType, &record, data, kModePut), 0);
       },
       9},
      // Lock, record, header, marker, header, unlock; each index: lock,
      // header, leaf, leaf written, header (its change count), unlock.
      {"delete: the record is read once, under the record-0 lock", true, adds(2), remove(1), 18},
      // Lock, header, record 1, records 2 to 40 at once, lock of 31,
      // record, header, unlock, unlock.
      {"add behind thirty records in use: the scan reads ahead", false,
       [&](DatafileFixture& files, int16_t data) {
         adds(30)(files, data);
         RecordHeader header = files.read_record_header(data);
         header.next_free = 1;
         files.write_record_header(data, header);
       },
       [&](DatafileFixture& files, int16_t data) { add(files, data, "E31"); }, 9},
      // Lock, record, header, marker, record 29, records 1 to 28 at once,
      // header, unlock.
      {"delete of the highest record: the free ones below are read at once", false,
       [&](DatafileFixture& files, int16_t data) {
         adds(30)(files, data);
         for (int32_t r = 2; r <= 29; ++r) remove(r)(files, data);
       },
       remove(30), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    DataFileSpec spec = employee_file(40);
    if (!c.keys) spec.keys.clear();
    const int16_t data = files.create_data_file(spec);
    files.create_index_file(primary_index());
    files.create_index_file(secondary_index());
    c.set_up(files, data);
    const uint64_t before = os_call_count().calls;
    c.run(files, data);
    EXPECT_EQ(os_call_count().calls - before, c.calls);
    EXPECT_FALSE(message_pending());
    EXPECT_EQ(files.record_file_findings(data), "");
  }
}

// The scan's read-ahead runs past the end of a file cut short: the records
// that are there are still tested one by one, and those beyond the end
// count as in use.
TEST(RecordIoAlone, ScanOfAFileCutShortTakesOnlyTheRecordsItHas) {
  DatafileFixture files;
  DataFileSpec spec = employee_file(20);
  spec.keys.clear();
  const int16_t data = files.create_data_file(spec);
  for (int i = 1; i <= 10; ++i) {
    files.set_field(data, 1, "E" + std::to_string(i));
    int32_t record = 0;
    ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
  }
  // Records 0 to 11 are left; 11 is free.
  ASSERT_EQ(truncate(files.path_of("QXPR", "01", 1).c_str(), 12 * kRecordLength), 0);
  RecordHeader header = files.read_record_header(data);
  header.next_free = 1;
  files.write_record_header(data, header);
  int32_t record = 0;
  ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
  EXPECT_EQ(record, 11);
  EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 31);
  EXPECT_EQ(files.read_record_header(data).records_in_use, 11);
}

// Under the own lock routine the station's lock table tells that it holds
// the record, so a get asks the operating system nothing but the read.
TEST(RecordIoAlone, GetOfALockedRecordUnderTheOwnLockRoutineSkipsTheProbe) {
  DatafileFixture files;
  DataFileSpec spec = employee_file();
  spec.keys.clear();
  const int16_t data = files.create_data_file(spec);
  startup_state().os_type = 6;
  files.set_field(data, 1, "E1");
  int32_t record = 0;
  ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeAdd), 0);
  ASSERT_EQ(lock_record(record, data), 0);
  uint64_t before = os_call_count().calls;
  EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeGetNoWait), 0);
  EXPECT_EQ(os_call_count().calls - before, 1u);
  unlock_record(record, data);
  // Not held any more: the probe is back, and sees another station's lock.
  const int16_t other = files.open_again("QXPR", "01", 1);
  ASSERT_EQ(sys_lock(record, kRecordLength, other), 0);
  before = os_call_count().calls;
  EXPECT_EQ(record_io(kDataRecordType, &record, data, kModeGetNoWait), 6);
  EXPECT_EQ(os_call_count().calls - before, 1u);
  sys_unlock(record, kRecordLength, other);
  startup_state().os_type = 5;
}

// Eight stations add, change and delete records of the same files at the
// same time; the record-0 locks of the data file and of each index keep
// header and trees whole.
TEST(RecordIoStations, ConcurrentStationsKeepTheFilesSound) {
  constexpr int kStations = 8;
  constexpr int kAdds = 45;
  DatafileFixture files;
  const DataFileSpec data_spec = employee_file(kStations * kAdds + 8);
  IndexFileSpec primary_spec = primary_index();
  IndexFileSpec secondary_spec = secondary_index();
  primary_spec.capacity = secondary_spec.capacity = 400;
  const int16_t data = files.create_data_file(data_spec);
  const int16_t primary = files.create_index_file(primary_spec);
  const int16_t secondary = files.create_index_file(secondary_spec);
  std::vector<pid_t> stations;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A station of its own: its own handles, so its locks are its own.
      files.close_all();
      const int16_t d = files.open_data_file(data_spec);
      files.open_index_file(primary_spec);
      files.open_index_file(secondary_spec);
      std::vector<int32_t> mine;
      for (int i = 0; i < kAdds; ++i) {
        files.set_field(d, 1, "S" + std::to_string(s) + "-" + std::to_string(i));
        files.set_field(d, 2, "D" + std::to_string(i % 5));
        files.set_field(d, 3, "G" + std::to_string(s));
        int32_t record = 0;
        if (record_io(kDataRecordType, &record, d, kModeAdd) != 0) _exit(1);
        mine.push_back(record);
        // Change the previous record's secondary key under its lock.
        if (i > 0) {
          int32_t previous = mine[mine.size() - 2];
          if (previous > 0) {
            if (lock_record(previous, d) != 0) _exit(2);
            if (record_io(kDataRecordType, &previous, d, kModeGet) != 0) _exit(3);
            files.set_field(d, 2, "X" + std::to_string(i % 7));
            if (record_io(kDataRecordType, &previous, d, kModePut) != 0) _exit(4);
            unlock_record(previous, d);
          }
        }
        if (i % 3 == 2) {
          int32_t victim = mine[mine.size() - 3];
          if (lock_record(victim, d) != 0) _exit(5);
          if (record_io(kDataRecordType, &victim, d, kModeDelete) != 0) _exit(6);
          mine[mine.size() - 3] = -1;
        }
      }
      _exit(0);
    }
    stations.push_back(pid);
  }
  for (const pid_t pid : stations) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(files.read_record_header(data).records_in_use, kStations * (kAdds - kAdds / 3));
  EXPECT_EQ(files.record_file_findings(data), "");
  std::vector<std::vector<uint8_t>> keys;
  EXPECT_EQ(files.index_findings(primary, &keys), "");
  EXPECT_EQ(static_cast<int>(keys.size()), kStations * (kAdds - kAdds / 3));
  EXPECT_EQ(files.index_findings(secondary, &keys), "");
  EXPECT_EQ(static_cast<int>(keys.size()), kStations * (kAdds - kAdds / 3));
  // Every record is found under its own primary key.
  for (int32_t r = 1; r <= data_spec.capacity; ++r) {
    if (record_in_use(r, data) != record_status::kRecordInUse) continue;
    int32_t record = r;
    ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeGetNoWait), 0);
    std::vector<uint8_t> key(10, 0);
    std::memcpy(key.data(), files.record_buffer(data), 6);
    EXPECT_EQ(find_key(key, 6, kFindAtOrAfter, primary), r);
  }
}

}  // namespace
