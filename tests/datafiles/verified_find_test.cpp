// The programs' look-up: a key the index finds is believed only when the
// record it names gives that very key. A station killed inside a delete,
// after the header and before the keys, leaves the old key naming a free
// record, which the next add fills with another one; the look-up then
// answers as if the stale key were not there, and says the index needs
// repair, instead of showing the other record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"

namespace {

constexpr uint16_t kRecordLength = 24;
constexpr int16_t kKeyLength = 12;  // the 8-byte code and the record number

class VerifiedFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFileSpec data;
    data.record_length = kRecordLength;
    data.capacity = 8;
    data.fields = {FieldSpec{1, kDataRecordType, 'T', 8, 'P'},
                   FieldSpec{2, kDataRecordType, 'T', 10, 'X'}};
    data.keys = {KeySpec{2, kPrimaryKey}};
    data_ = files_.create_data_file(data);
    IndexFileSpec index;
    index.key_fields = {FieldSpec{1, kControlRecordType, 'T', 8}};
    index_ = files_.create_index_file(index);
  }

  int32_t add(const std::string& code, const std::string& name) {
    files_.set_field(data_, 1, code);
    files_.set_field(data_, 2, name);
    int32_t record = 0;
    EXPECT_EQ(record_io(kDataRecordType, &record, data_, kModeAdd), 0);
    return record;
  }

  // What a delete killed after its header write leaves: the record free,
  // the header counting it out, its key still in the index.
  void delete_without_the_keys(int32_t record) {
    std::vector<uint8_t> bytes(kRecordLength, 0xFF);
    ASSERT_EQ(sys_write(bytes.data(), record, kRecordLength, data_), 0);
    RecordHeader header = files_.read_record_header(data_);
    header.records_in_use -= 1;
    if (record < header.next_free) header.next_free = record;
    files_.write_record_header(data_, header);
  }

  static std::vector<uint8_t> code_key(const std::string& code) {
    std::vector<uint8_t> key(kKeyLength, 0);
    std::memcpy(key.data(), (code + "        ").data(), 8);
    return key;
  }

  static std::string code_of(const std::vector<uint8_t>& key) {
    return std::string(reinterpret_cast<const char*>(key.data()), 8);
  }

  DatafileFixture files_;
  int16_t data_ = -1;
  int16_t index_ = -1;
};

TEST_F(VerifiedFindTest, AStaleKeyOfAReusedRecordIsNotFound) {
  ASSERT_EQ(add("OLDKEY01", "FIRST"), 1);
  ASSERT_EQ(add("PPPPPP03", "THIRD"), 2);
  delete_without_the_keys(1);
  ASSERT_EQ(add("NEWKEY02", "SECOND"), 1);

  // The index alone hands out the other record.
  std::vector<uint8_t> key = code_key("OLDKEY01");
  ASSERT_EQ(find_key(key, 8, kFindAtOrAfter, index_), 1);

  key = code_key("OLDKEY01");
  EXPECT_EQ(find_verified_key(key, 8, kFindAtOrAfter, index_, data_), -33);
  EXPECT_TRUE(files_.message_shown(kSiteVerifiedFind, 32)) << files_.message_line();
  // As any search that finds nothing, it leaves the next key in the buffer.
  EXPECT_EQ(code_of(key), "PPPPPP03");

  files_.clear_message();
  key = code_key("NEWKEY02");
  EXPECT_EQ(find_verified_key(key, 8, kFindAtOrAfter, index_, data_), 1);
  EXPECT_FALSE(message_pending());
}

TEST_F(VerifiedFindTest, AStaleKeyOfAFreeRecordIsNotFound) {
  ASSERT_EQ(add("AAAA0001", "FIRST"), 1);
  ASSERT_EQ(add("BBBB0002", "SECOND"), 2);
  delete_without_the_keys(2);
  std::vector<uint8_t> key = code_key("BBBB");
  EXPECT_EQ(find_verified_key(key, 4, kFindAtOrAfter, index_, data_), -33);
  EXPECT_TRUE(files_.message_shown(kSiteVerifiedFind, 32)) << files_.message_line();
}

// Stepping through the index in both directions passes over the stale key
// and goes on with the keys beyond it.
TEST_F(VerifiedFindTest, SteppingPassesOverAStaleKey) {
  ASSERT_EQ(add("CCCC0001", "FIRST"), 1);
  ASSERT_EQ(add("AAAA0002", "SECOND"), 2);
  ASSERT_EQ(add("EEEE0003", "THIRD"), 3);
  delete_without_the_keys(1);
  ASSERT_EQ(add("DDDD0004", "FOURTH"), 1);

  struct Case {
    const char* name;
    int16_t mode;
    uint8_t start;
    std::vector<int32_t> records;
  };
  const Case cases[] = {
      {"forward", kFindAfter, 0x00, {2, 1, 3}},
      {"backward", kFindBefore, 0xFF, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.clear_message();
    std::vector<uint8_t> key(kKeyLength, c.start);
    std::vector<int32_t> records;
    for (int32_t r; (r = find_verified_key(key, kKeyLength, c.mode, index_, data_)) > 0;) {
      records.push_back(r);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_TRUE(files_.message_shown(kSiteVerifiedFind, 32)) << files_.message_line();
  }
}

// A sound index answers exactly as find_key does, with no message.
TEST_F(VerifiedFindTest, ASoundIndexAnswersAsFindKey) {
  ASSERT_EQ(add("AAAA0001", "FIRST"), 1);
  ASSERT_EQ(add("BBBB0002", "SECOND"), 2);
  struct Case {
    const char* name;
    std::string code;
    int16_t prefix;
    int16_t mode;
  };
  const Case cases[] = {
      {"at or after", "BBBB", 4, kFindAtOrAfter},
      {"no key with the prefix", "CCCC", 4, kFindAtOrAfter},
      {"after", "AAAA0001", 8, kFindAfter},
      {"before", "BBBB0002", 8, kFindBefore},
      {"before the first", "AAAA0001", 8, kFindBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> plain = code_key(c.code);
    std::vector<uint8_t> verified = plain;
    EXPECT_EQ(find_verified_key(verified, c.prefix, c.mode, index_, data_),
              find_key(plain, c.prefix, c.mode, index_));
    EXPECT_EQ(verified, plain);
  }
  EXPECT_FALSE(message_pending());
}

}  // namespace
