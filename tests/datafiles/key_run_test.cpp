// find_next_key against find_key mode 1: the same keys in the same order
// through a walk of the whole index, a key handed in that is not the last
// one handed out, and a leaf changed while its keys are held.
#include <gtest/gtest.h>

#include <vector>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/key_run.h"

namespace {

using Key = std::vector<uint8_t>;
constexpr int kFieldLength = 6;
constexpr int kKeyLength = kFieldLength + 4;

// The key of record r: its number as text, then the record number.
Key key_of(int32_t record) {
  Key key(kKeyLength);
  char text[kFieldLength + 1] = {};
  std::snprintf(text, sizeof text, "%06d", record * 10);
  for (int i = 0; i < kFieldLength; ++i) key[static_cast<size_t>(i)] = static_cast<uint8_t>(text[i]);
  key[kFieldLength] = static_cast<uint8_t>(record >> 24);
  key[kFieldLength + 1] = static_cast<uint8_t>(record >> 16);
  key[kFieldLength + 2] = static_cast<uint8_t>(record >> 8);
  key[kFieldLength + 3] = static_cast<uint8_t>(record);
  return key;
}

class KeyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IndexFileSpec spec;
    spec.key_fields = {FieldSpec{1, kControlRecordType, 'T', kFieldLength}};
    spec.max_keys = 6;
    spec.capacity = 400;
    index = files.create_index_file(spec);
    ASSERT_GE(index, 0);
    for (int32_t record = 1; record <= 100; ++record) ASSERT_EQ(insert_key(key_of(record), index), 0);
  }

  // The records of a walk by find_key mode 1 or by find_next_key.
  std::vector<int32_t> walk(bool with_run) {
    std::vector<int32_t> records;
    KeyRun run;
    Key key(kKeyLength, 0);
    for (int guard = 0; guard < 1000; ++guard) {
      const int32_t record = with_run ? find_next_key(run, key, kKeyLength, index)
                                      : find_key(key, kKeyLength, kFindAfter, index);
      if (record < 1) break;
      records.push_back(record);
    }
    return records;
  }

  DatafileFixture files;
  int16_t index = -1;
};

TEST_F(KeyRunTest, WalkGivesWhatFindKeyGives) {
  const std::vector<int32_t> expected = walk(false);
  ASSERT_EQ(expected.size(), 100u);
  EXPECT_EQ(walk(true), expected);
}

TEST_F(KeyRunTest, KeyFoundIsCopiedBack) {
  KeyRun run;
  Key key(kKeyLength, 0);
  for (int32_t record = 1; record <= 20; ++record) {
    ASSERT_EQ(find_next_key(run, key, kKeyLength, index), record);
    EXPECT_EQ(key, key_of(record));
  }
}

TEST_F(KeyRunTest, OtherKeyIsSearched) {
  KeyRun run;
  Key key(kKeyLength, 0);
  ASSERT_EQ(find_next_key(run, key, kKeyLength, index), 1);
  ASSERT_EQ(find_next_key(run, key, kKeyLength, index), 2);
  // Back to a key the run did not hand out last: a search, not the run.
  key = key_of(40);
  EXPECT_EQ(find_next_key(run, key, kKeyLength, index), 41);
  EXPECT_FALSE(run.from_run);
  // And a shorter prefix is searched too: the record number reads as 0,
  // so the key of record 60 itself is the next one.
  ASSERT_EQ(find_next_key(run, key, kKeyLength, index), 42);
  key = key_of(60);
  EXPECT_EQ(find_next_key(run, key, kFieldLength, index), 60);
  EXPECT_FALSE(run.from_run);
}

TEST_F(KeyRunTest, ForgottenRunSeesTheChangedLeaf) {
  KeyRun run;
  Key key(kKeyLength, 0);
  ASSERT_EQ(find_next_key(run, key, kKeyLength, index), 1);
  // Record 2's key leaves the index while the run holds it.
  Key gone = key_of(2);
  ASSERT_EQ(delete_key(gone, index), 0);
  Key held = key;
  EXPECT_EQ(find_next_key(run, held, kKeyLength, index), 2);
  EXPECT_TRUE(run.from_run);
  forget_key_run(run);
  EXPECT_EQ(find_next_key(run, key, kKeyLength, index), 3);
  EXPECT_FALSE(run.from_run);
}

}  // namespace
