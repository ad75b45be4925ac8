// find_key against a sorted set of the same keys: keys of 12 and 15 bytes
// made of the bytes where an ordering goes wrong (0x00, 0x7F against 0x80,
// 0xFF), differing anywhere, also past the first eight bytes, so that
// every search mode must order them as unsigned bytes from the first to
// the last.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"

namespace {

using Key = std::vector<uint8_t>;

class FindKeyOrderTest : public ::testing::TestWithParam<int> {};

TEST_P(FindKeyOrderTest, EveryModeFindsWhatTheSortedKeysSay) {
  const int field_length = GetParam();
  const int key_length = field_length + 4;
  DatafileFixture files;
  IndexFileSpec spec;
  spec.key_fields = {FieldSpec{1, kControlRecordType, 'T', static_cast<uint8_t>(field_length)}};
  spec.max_keys = 6;
  spec.capacity = 400;
  const int16_t index = files.create_index_file(spec);
  ASSERT_GE(index, 0);

  const uint8_t bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
  std::mt19937 random(31u + static_cast<unsigned>(field_length));
  auto some_key = [&](int32_t record) {
    Key key(static_cast<size_t>(key_length));
    for (int i = 0; i < field_length; ++i) key[static_cast<size_t>(i)] = bytes[random() % 6];
    key[static_cast<size_t>(field_length)] = static_cast<uint8_t>(record >> 24);
    key[static_cast<size_t>(field_length) + 1] = static_cast<uint8_t>(record >> 16);
    key[static_cast<size_t>(field_length) + 2] = static_cast<uint8_t>(record >> 8);
    key[static_cast<size_t>(field_length) + 3] = static_cast<uint8_t>(record);
    return key;
  };
  std::set<Key> sorted;
  for (int32_t record = 1; record <= 150; ++record) {
    const Key key = some_key(record);
    if (!sorted.insert(key).second) continue;
    ASSERT_EQ(insert_key(key, index), 0);
  }

  for (int probe = 0; probe < 400; ++probe) {
    // Searches for keys that are there and for keys that are not.
    const Key asked = probe % 2 == 0 ? *std::next(sorted.begin(), static_cast<long>(random() % sorted.size()))
                                     : some_key(static_cast<int32_t>(1 + random() % 150));
    auto record_of = [&](const Key& key) {
      return static_cast<int32_t>(key[static_cast<size_t>(field_length)] << 24 |
                                  key[static_cast<size_t>(field_length) + 1] << 16 |
                                  key[static_cast<size_t>(field_length) + 2] << 8 |
                                  key[static_cast<size_t>(field_length) + 3]);
    };
    {
      // Mode 1: the first key greater than the whole key.
      Key key = asked;
      const auto expected = sorted.upper_bound(asked);
      const int32_t found = find_key(key, static_cast<int16_t>(key_length), kFindAfter, index);
      if (expected == sorted.end()) {
        EXPECT_EQ(found, -record_status::kKeyNotFound);
      } else {
        EXPECT_EQ(found, record_of(*expected));
        EXPECT_EQ(key, *expected);
      }
    }
    {
      // Mode -1: the last key less than the whole key.
      Key key = asked;
      const auto at = sorted.lower_bound(asked);
      const int32_t found = find_key(key, static_cast<int16_t>(key_length), kFindBefore, index);
      if (at == sorted.begin()) {
        EXPECT_EQ(found, -record_status::kKeyNotFound);
      } else {
        EXPECT_EQ(found, record_of(*std::prev(at)));
      }
    }
    {
      // Mode 0 with the field as prefix: the first key at or after it
      // that starts with it.
      Key key(asked.begin(), asked.begin() + field_length);
      key.resize(static_cast<size_t>(key_length), 0);
      const Key start = key;
      const auto at = sorted.lower_bound(start);
      const bool same = at != sorted.end() && std::equal(start.begin(), start.begin() + field_length, at->begin());
      const int32_t found = find_key(key, static_cast<int16_t>(field_length), kFindAtOrAfter, index);
      EXPECT_EQ(found, same ? record_of(*at) : -record_status::kKeyNotFound);
    }
  }
}

// Keys of 12, 15 and 17 bytes: compared in eight-byte steps and single bytes.
INSTANTIATE_TEST_SUITE_P(KeyLengths, FindKeyOrderTest, ::testing::Values(8, 11, 13));

}  // namespace
