// Binary search of a record file kept in key order, with free records in
// between. The key is two bytes at offset 6, behind the deleted marker, so
// a free record still carries the key of the data it once held.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "forms/messages.h"

namespace {

constexpr uint16_t kLength = 16;
constexpr int16_t kKeyOffset = 6;
constexpr int16_t kSite = 102;
constexpr int16_t kNotFound = 37;

// One letter pair per record; "--" marks a free record that once held "CC".
int16_t sorted_file(DatafileFixture& files, const std::vector<std::string>& keys) {
  DataFileSpec spec;
  spec.record_length = kLength;
  spec.capacity = static_cast<int32_t>(keys.size());
  spec.fields = {FieldSpec{1, kDataRecordType, 'T', 6}};
  const int16_t handle = files.create_data_file(spec);
  for (size_t i = 0; i < keys.size(); ++i) {
    std::vector<uint8_t> record(kLength, ' ');
    if (keys[i] == "--") {
      std::memset(record.data(), 0xFF, 6);
      std::memcpy(record.data() + kKeyOffset, "CC", 2);
    } else {
      std::memcpy(record.data() + kKeyOffset, keys[i].data(), 2);
      record[0] = static_cast<uint8_t>('0' + i);  // tells the records apart
    }
    EXPECT_EQ(sys_write(record.data(), static_cast<int32_t>(i + 1), kLength, handle), 0);
  }
  return handle;
}

TEST(SortedSearch, FindsKeysAcrossFreeRecords) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    const char* key;
    int32_t found;        // search_records
    int32_t first_found;  // search_first_record
  };
  const std::vector<std::string> run = {"AA", "BB", "--", "--", "CC", "CC", "CC", "DD", "EE"};
  const Case cases[] = {
      {"first record", run, "AA", 1, 1},
      {"last record", run, "EE", 9, 9},
      {"search passes the middle", run, "DD", 8, 8},
      {"free records skipped upwards", {"AA", "--", "--", "BB", "CC"}, "BB", 4, 4},
      {"run of equal keys, free records before it passed over", run, "CC", 5, 5},
      {"run of equal keys entered in the middle", {"AA", "--", "CC", "CC", "CC", "DD", "EE"},
       "CC", 4, 3},
      {"missing key", run, "BC", 0, 0},
      {"beyond the last key", run, "ZZ", 0, 0},
      {"everything above the middle free", {"AA", "BB", "--", "--", "--"}, "AA", 1, 1},
      {"all free", {"--", "--", "--"}, "CC", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t handle = sorted_file(files, c.records);
    const auto last = static_cast<int32_t>(c.records.size());
    std::vector<uint8_t> buffer(kLength);
    const auto* key = reinterpret_cast<const uint8_t*>(c.key);
    EXPECT_EQ(search_records(1, last, key, 2, buffer.data(), kLength, kKeyOffset, handle, kSite,
                             kNotFound),
              c.found);
    if (c.found > 0) {
      EXPECT_EQ(buffer[0], '0' + c.found - 1) << "the record found is in the buffer";
    } else {
      EXPECT_TRUE(files.message_shown(kSite, kNotFound)) << files.message_line();
    }
    files.clear_message();
    EXPECT_EQ(search_first_record(1, last, key, 2, buffer.data(), kLength, kKeyOffset, handle,
                                  kSite, kNotFound),
              c.first_found);
    if (c.first_found > 0) {
      EXPECT_EQ(buffer[0], '0' + c.first_found - 1);
    }
  }
}

TEST(SortedSearch, ReadErrorIsShownAndReturnedNegated) {
  DatafileFixture files;
  const int16_t handle = sorted_file(files, {"AA", "BB"});
  std::vector<uint8_t> buffer(kLength);
  // Records 3 to 5 lie beyond the end of the file: a short read (5).
  EXPECT_EQ(search_records(1, 5, reinterpret_cast<const uint8_t*>("BB"), 2, buffer.data(), kLength,
                           kKeyOffset, handle, kSite, kNotFound),
            -5);
  EXPECT_TRUE(files.message_shown(kSite, 5)) << files.message_line();
}

}  // namespace
