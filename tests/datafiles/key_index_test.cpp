// The B-tree of key indexes on nodes of four keys, where every path of
// insertion and removal shows with a handful of keys. Trees are written and
// read level by level: "30 | 10 20 / 40 50" is a root holding 30 over the
// leaves 10 20 and 40 50; each key's record number is its value.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "system/os_call_count.h"

namespace {

using Key = std::vector<uint8_t>;

// An index of one four-byte number key, on nodes of four keys.
IndexFileSpec number_index() {
  IndexFileSpec spec;
  spec.key_fields = {FieldSpec{1, kControlRecordType, 'L', 4}};
  return spec;
}

// A number index in files that holds the tree shape ("" none).
int16_t number_tree(DatafileFixture& files, const char* shape) {
  const int16_t index = files.create_index_file(number_index());
  if (shape[0] != 0) files.write_tree(index, shape);
  return index;
}

class KeyIndexTest : public ::testing::Test {
 protected:
  int16_t make_index(int16_t max_keys = 4, int16_t max_height = 8, int32_t capacity = 64) {
    IndexFileSpec spec = number_index();
    spec.max_keys = max_keys;
    spec.max_height = max_height;
    spec.capacity = capacity;
    return files_.create_index_file(spec);
  }

  int16_t insert(int16_t index, uint32_t value) {
    const Key key = DatafileFixture::number_key(value, static_cast<int32_t>(value));
    return insert_key(key, index);
  }

  // Removes value; *replaced receives what the key buffer holds afterwards.
  int16_t remove(int16_t index, uint32_t value, uint32_t* replaced = nullptr) {
    Key key = DatafileFixture::number_key(value, static_cast<int32_t>(value));
    const int16_t result = delete_key(key, index);
    if (replaced != nullptr) *replaced = DatafileFixture::key_number(key);
    return result;
  }

  DatafileFixture files_;
};

TEST_F(KeyIndexTest, InsertionPaths) {
  struct Case {
    const char* name;
    const char* before;
    uint32_t value;
    const char* after;
  };
  const Case cases[] = {
      {"first key makes a root leaf", "", 5, "5"},
      {"room in the leaf", "10 20", 15, "10 15 20"},
      {"full root leaf splits under a new root", "1 2 3 4", 5, "3 | 1 2 / 4 5"},
      {"full leaf passes a key to the left", "3 | 1 2 / 4 5 6 7", 8, "4 | 1 2 3 / 5 6 7 8"},
      {"full leaf passes a key to the right", "30 | 10 11 12 20 / 40 50", 13,
       "20 | 10 11 12 13 / 30 40 50"},
      {"left is tried before right", "30 60 | 10 20 / 40 45 50 55 / 70 80", 47,
       "40 60 | 10 20 30 / 45 47 50 55 / 70 80"},
      {"right is used when left is full", "30 60 | 10 20 25 28 / 40 45 50 55 / 70 80", 47,
       "30 55 | 10 20 25 28 / 40 45 47 50 / 60 70 80"},
      {"both neighbours full: split", "4 | 0 1 2 3 / 5 6 7 8", 9, "4 7 | 0 1 2 3 / 5 6 / 8 9"},
      {"split climbs to a new root",
       "20 40 60 80 | 1 2 3 4 / 21 22 23 24 / 41 42 43 44 / 61 62 63 64 / 81 82 83 84", 85,
       "60 | 20 40 / 80 83 | 1 2 3 4 / 21 22 23 24 / 41 42 43 44 / 61 62 63 64 / 81 82 / 84 85"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t index = number_tree(files, c.before);
    const Key key = DatafileFixture::number_key(c.value, static_cast<int32_t>(c.value));
    EXPECT_EQ(insert_key(key, index), 0);
    EXPECT_EQ(files.tree_shape(index), c.after);
    EXPECT_EQ(files.index_findings(index), "");
    EXPECT_FALSE(message_pending());
  }
}

TEST_F(KeyIndexTest, RemovalPaths) {
  struct Case {
    const char* name;
    const char* before;
    uint32_t value;
    const char* after;
    uint32_t key_buffer;  // what the caller's key holds afterwards
  };
  const char* height3 =
      "70 | 30 50 / 90 110 | 10 20 / 40 45 / 60 65 / 80 85 / 100 105 / 120 125";
  const Case cases[] = {
      {"key of a leaf", "10 20 30", 20, "10 30", 20},
      {"inner key replaced by its successor", "20 | 10 11 12 13 / 30 40 50", 20,
       "30 | 10 11 12 13 / 40 50", 30},
      {"borrow from the right", "30 | 10 20 / 40 50 60", 10, "40 | 20 30 / 50 60", 10},
      {"borrow from the left", "30 | 10 20 25 / 40 50", 50, "25 | 10 20 / 30 40", 50},
      {"both neighbours rich: borrow from the right", "30 60 | 10 20 25 / 40 50 / 70 80 90", 40,
       "30 70 | 10 20 25 / 50 60 / 80 90", 40},
      {"merge with the right", "30 60 | 10 20 / 40 50 / 70 80", 10, "60 | 20 30 40 50 / 70 80",
       10},
      {"merge with the left", "30 60 | 10 20 / 40 50 / 70 80", 80, "30 | 10 20 / 40 50 60 70",
       80},
      {"merge with the left before borrowing from the right",
       "30 60 | 10 20 / 40 50 / 70 80 90", 40, "60 | 10 20 30 50 / 70 80 90", 40},
      {"merge under a root of one key shrinks the root", "30 | 10 20 / 40 50", 10,
       "20 30 40 50", 10},
      {"successor's leaf merges and the root shrinks", "30 | 10 20 / 40 50", 30, "10 20 40 50",
       40},
      {"merges climb two levels and shrink the root", height3, 10,
       "50 70 90 110 | 20 30 40 45 / 60 65 / 80 85 / 100 105 / 120 125", 10},
      {"middle-level key replaced, then merges climb", height3, 30,
       "40 70 90 110 | 10 20 / 45 50 60 65 / 80 85 / 100 105 / 120 125", 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t index = number_tree(files, c.before);
    Key key = DatafileFixture::number_key(c.value, static_cast<int32_t>(c.value));
    EXPECT_EQ(delete_key(key, index), 0);
    EXPECT_EQ(DatafileFixture::key_number(key), c.key_buffer);
    EXPECT_EQ(files.tree_shape(index), c.after);
    EXPECT_EQ(files.index_findings(index), "");
    EXPECT_FALSE(message_pending());
  }
}

// What updates cost in system calls: no node is read twice (the parent
// and an inner node holding the key come from the descent), and the header
// is written once, for its change count when nothing else of it changes.
TEST_F(KeyIndexTest, UpdatesReadNoNodeTwice) {
  struct Case {
    const char* name;
    const char* before;
    bool insert;
    uint32_t value;
    uint64_t calls;
  };
  const Case cases[] = {
      // Lock, header, root, leaf, left neighbour; parent, leaf and
      // neighbour written; header; unlock.
      {"a key passed to the left", "3 | 1 2 / 4 5 6 7", true, 8, 10},
      // Lock, header, root, leaf, left neighbour; a node taken, leaf and
      // new node written; in the root: a node taken, both halves written;
      // a new root taken and written; header; unlock.
      {"a split that climbs to a new root",
       "20 40 60 80 | 1 2 3 4 / 21 22 23 24 / 41 42 43 44 / 61 62 63 64 / 81 82 83 84", true,
       85, 15},
      // Lock, header, root, leaf; root written with the successor; leaf
      // written; header; unlock.
      {"an inner key replaced by its successor", "20 | 10 11 12 13 / 30 40 50", false, 20, 8},
      // Lock, header, root, leaf, right neighbour; merged node written,
      // neighbour freed; root written; header; unlock.
      {"a merge with the right neighbour", "30 60 | 10 20 / 40 50 / 70 80", false, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t index = number_tree(files, c.before);
    Key key = DatafileFixture::number_key(c.value, static_cast<int32_t>(c.value));
    const uint64_t before = os_call_count().calls;
    EXPECT_EQ(c.insert ? insert_key(key, index) : delete_key(key, index), 0);
    EXPECT_EQ(os_call_count().calls - before, c.calls);
    EXPECT_EQ(files.index_findings(index), "");
  }
}

// The removal from an index marked damaged shows 32 and leaves the header,
// which carries the mark already, as it is: lock, header, unlock (counted
// while the message is still pending, so that showing it reads nothing).
TEST_F(KeyIndexTest, RemovalFromAMarkedIndexWritesNothing) {
  const int16_t index = make_index();
  ASSERT_EQ(insert(index, 5), 0);
  IndexHeader header = files_.read_index_header(index);
  header.damage_mark = kIndexDamaged;
  files_.write_index_header(index, header);
  EXPECT_EQ(remove(index, 5), 32);
  EXPECT_TRUE(files_.message_shown(kSiteDeleteKey, 32)) << files_.message_line();
  const uint64_t before = os_call_count().calls;
  EXPECT_EQ(remove(index, 5), 32);
  EXPECT_EQ(os_call_count().calls - before, 3u);
  const IndexHeader after = files_.read_index_header(index);
  EXPECT_EQ(after.damage_mark, kIndexDamaged);
  EXPECT_EQ(after.root, header.root);
  EXPECT_EQ(after.nodes_in_use, header.nodes_in_use);
}

TEST_F(KeyIndexTest, DeletingTheOnlyKeyEmptiesTheIndex) {
  const int16_t index = make_index();
  ASSERT_EQ(insert(index, 5), 0);
  ASSERT_EQ(remove(index, 5), 0);
  const IndexHeader header = files_.read_index_header(index);
  EXPECT_EQ(header.root, 0);
  EXPECT_EQ(header.height, 0);
  EXPECT_EQ(header.nodes_in_use, 0);
  EXPECT_EQ(header.next_free, 1);
  EXPECT_EQ(files_.index_findings(index), "");  // node 1 is free (0xFF) again
  Key key(8, 0);
  EXPECT_EQ(find_key(key, 0, kFindAtOrAfter, index), -33);
  EXPECT_EQ(insert(index, 6), 0);
  EXPECT_EQ(files_.tree_shape(index), "6");
}

TEST_F(KeyIndexTest, MissingKeyIsNotFoundWithoutMessageOrMark) {
  const int16_t index = make_index();
  EXPECT_EQ(remove(index, 7), 33);  // empty index
  files_.write_tree(index, "30 | 10 20 / 40 50");
  EXPECT_EQ(remove(index, 35), 33);
  Key other_record = DatafileFixture::number_key(40, 41);  // same value, another record
  EXPECT_EQ(delete_key(other_record, index), 33);
  EXPECT_FALSE(message_pending());
  EXPECT_NE(files_.read_index_header(index).damage_mark, kIndexDamaged);
  EXPECT_EQ(files_.tree_shape(index), "30 | 10 20 / 40 50");
  EXPECT_EQ(files_.index_findings(index), "");
}

TEST_F(KeyIndexTest, GrowingPastTheMaximumHeightMarksTheIndexDamaged) {
  const int16_t index = make_index(4, 2);
  files_.write_tree(index,
                    "20 40 60 80 | 1 2 3 4 / 21 22 23 24 / 41 42 43 44 / 61 62 63 64 / 81 82 83 84");
  EXPECT_EQ(insert(index, 85), 32);
  EXPECT_TRUE(files_.message_shown(kSiteInsertKey, 32)) << files_.message_line();
  EXPECT_EQ(files_.read_index_header(index).damage_mark, kIndexDamaged);

  // A damaged index refuses everything until it is rebuilt; only the
  // removal says so on the screen.
  files_.clear_message();
  EXPECT_EQ(insert(index, 90), 32);
  EXPECT_FALSE(message_pending());
  Key key = DatafileFixture::number_key(1, 1);
  EXPECT_EQ(find_key(key, 8, kFindAtOrAfter, index), -32);
  EXPECT_EQ(remove(index, 1), 32);
  EXPECT_TRUE(files_.message_shown(kSiteDeleteKey, 32)) << files_.message_line();
}

TEST_F(KeyIndexTest, NoFreeNodeFailsWith31AndMarksTheIndex) {
  const int16_t index = make_index(4, 8, 1);
  for (uint32_t v = 1; v <= 4; ++v) ASSERT_EQ(insert(index, v), 0);
  EXPECT_EQ(insert(index, 5), 31);
  EXPECT_TRUE(files_.message_shown(kSiteInsertKey, 31)) << files_.message_line();
  EXPECT_EQ(files_.read_index_header(index).damage_mark, kIndexDamaged);
}

TEST_F(KeyIndexTest, FindModes) {
  const int16_t index = make_index();
  files_.write_tree(index, "30 60 | 10 20 / 40 50 / 70 80 90");
  struct Case {
    const char* name;
    Key key;
    int16_t prefix;
    int16_t mode;
    int32_t result;
    uint32_t buffer;  // the value the key buffer comes back with
  };
  const Key zero(8, 0);
  const Key high(8, 0xFF);
  auto k = [](uint32_t v) { return DatafileFixture::number_key(v, static_cast<int32_t>(v)); };
  const Case cases[] = {
      {"0: equal prefix", k(40), 4, kFindAtOrAfter, 40, 40},
      {"0: full key", k(70), 8, kFindAtOrAfter, 70, 70},
      {"0: no key with the prefix leaves the next key", k(45), 4, kFindAtOrAfter, -33, 50},
      {"0: prefix beyond the last key", k(95), 4, kFindAtOrAfter, -33, 0},
      {"0: empty prefix is the first key", high, 0, kFindAtOrAfter, 10, 10},
      {"1: next after a full key", k(40), 8, kFindAfter, 50, 50},
      {"1: prefix followed by zeros", k(40), 4, kFindAfter, 40, 40},
      {"1: from the last key", k(90), 8, kFindAfter, -33, 0},
      {"1: from the zero key", zero, 8, kFindAfter, 10, 10},
      {"-1: previous of a full key", k(40), 8, kFindBefore, 30, 30},
      {"-1: from the first key", k(10), 8, kFindBefore, -33, 0},
      {"-1: from the highest key", high, 8, kFindBefore, 90, 90},
      {"-1: before a separator of the root", k(60), 8, kFindBefore, 50, 50},
      {"unknown mode", k(40), 8, 2, -33, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Key key = c.key;
    EXPECT_EQ(find_key(key, c.prefix, c.mode, index), c.result);
    EXPECT_EQ(DatafileFixture::key_number(key), c.buffer);
  }
  EXPECT_FALSE(message_pending());
}

TEST_F(KeyIndexTest, StepsThroughEveryKeyFromBothEnds) {
  const int16_t index = make_index();
  files_.write_tree(index, "30 60 | 10 20 / 40 50 / 70 80 90");
  std::vector<uint32_t> forward;
  Key key(8, 0);
  for (int32_t r; (r = find_key(key, 8, kFindAfter, index)) > 0;) forward.push_back(static_cast<uint32_t>(r));
  EXPECT_EQ(forward, (std::vector<uint32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  std::vector<uint32_t> backward;
  key.assign(8, 0xFF);
  for (int32_t r; (r = find_key(key, 8, kFindBefore, index)) > 0;) backward.push_back(static_cast<uint32_t>(r));
  EXPECT_EQ(backward, (std::vector<uint32_t>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
}

TEST_F(KeyIndexTest, EmptyIndexFindsNothingAndClearsBeyondThePrefix) {
  const int16_t index = make_index();
  for (const int16_t mode : {kFindAtOrAfter, kFindAfter, kFindBefore}) {
    SCOPED_TRACE(mode);
    Key key(8, 0xAB);
    EXPECT_EQ(find_key(key, 3, mode, index), -33);
    EXPECT_EQ(key, (Key{0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0}));
  }
}

TEST_F(KeyIndexTest, EqualValuesComeInRecordNumberOrder) {
  const int16_t index = make_index();
  for (const int32_t record : {30, 10, 20, 5, 25}) {
    ASSERT_EQ(insert_key(DatafileFixture::number_key(7, record), index), 0);
  }
  ASSERT_EQ(insert_key(DatafileFixture::number_key(6, 1), index), 0);
  ASSERT_EQ(insert_key(DatafileFixture::number_key(8, 2), index), 0);
  Key key = DatafileFixture::number_key(7, 0);
  std::vector<int32_t> records = {find_key(key, 4, kFindAtOrAfter, index)};
  for (int i = 0; i < 5; ++i) records.push_back(find_key(key, 8, kFindAfter, index));
  EXPECT_EQ(records, (std::vector<int32_t>{5, 10, 20, 25, 30, 2}));
  EXPECT_EQ(files_.index_findings(index), "");
}

// A long random run of insertions and removals: after every step the tree
// is sound and holds exactly the keys of a reference set.
class KeyIndexRandomTest : public ::testing::TestWithParam<int16_t> {};

TEST_P(KeyIndexRandomTest, MatchesAReferenceSetAfterEveryStep) {
  DatafileFixture files;
  IndexFileSpec spec = number_index();
  spec.max_keys = GetParam();
  spec.capacity = 300;
  const int16_t index = files.create_index_file(spec);
  std::mt19937 random(20240613u + static_cast<unsigned>(GetParam()));
  std::uniform_int_distribution<uint32_t> values(0, 299);
  std::bernoulli_distribution insert_more(0.55);
  std::set<Key> reference;
  for (int step = 0; step < 2500; ++step) {
    const uint32_t value = values(random);
    Key key = DatafileFixture::number_key(value, static_cast<int32_t>(value) + 1);
    const bool present = reference.count(key) != 0;
    if (insert_more(random)) {
      if (present) continue;
      ASSERT_EQ(insert_key(key, index), 0) << "step " << step;
      reference.insert(key);
    } else {
      ASSERT_EQ(delete_key(key, index), present ? 0 : 33) << "step " << step;
      reference.erase(DatafileFixture::number_key(value, static_cast<int32_t>(value) + 1));
    }
    std::vector<Key> keys;
    ASSERT_EQ(files.index_findings(index, &keys), "") << "step " << step;
    ASSERT_EQ(keys, std::vector<Key>(reference.begin(), reference.end())) << "step " << step;
  }
  // The survivors are found by full key.
  for (const Key& wanted : reference) {
    Key key = wanted;
    ASSERT_EQ(find_key(key, 8, kFindAtOrAfter, index), static_cast<int32_t>(DatafileFixture::key_number(wanted)) + 1);
  }
  EXPECT_FALSE(message_pending());
}

INSTANTIATE_TEST_SUITE_P(NodeSizes, KeyIndexRandomTest, ::testing::Values(4, 6));

}  // namespace

namespace {

// The next keys of a scan in key order, from value on, by find_key mode 1
// with the full key: the values found, until the end of the index.
std::vector<uint32_t> scan_from(int16_t index, uint32_t value, int steps) {
  std::vector<uint32_t> found;
  Key key = DatafileFixture::number_key(value, static_cast<int32_t>(value));
  for (int i = 0; i < steps; ++i) {
    if (find_key(key, static_cast<int16_t>(key.size()), kFindAfter, index) <= 0) break;
    found.push_back(DatafileFixture::key_number(key));
  }
  return found;
}

}  // namespace

// A scan in key order keeps the leaf it is in: a next key in the same leaf
// costs the lock, the header and the unlock; a next key in another node
// searches from the root again. The keys found are the tree's in order.
TEST_F(KeyIndexTest, AScanReadsEachLeafOnce) {
  const int16_t index = make_index();
  files_.write_tree(index, "30 60 | 10 15 20 25 / 35 40 45 50 / 65 70 75 80");
  const uint64_t before = os_call_count().calls;
  EXPECT_EQ(scan_from(index, 0, 20), (std::vector<uint32_t>{10, 15, 20, 25, 30, 35, 40, 45, 50,
                                                             60, 65, 70, 75, 80}));
  // Fifteen searches of lock, header and unlock; the root and a leaf read
  // only by the searches after 0, 25 and 50 (the next key is the root's),
  // 30 and 60 (it lies in the next leaf) and 80 (there is none).
  EXPECT_EQ(os_call_count().calls - before, 15u * 3 + 6u * 2);
}

// Another station changes the index between two steps of the scan: the
// change count tells, and the scan searches from the root and sees the
// change. Its handle is another one on the same file.
TEST_F(KeyIndexTest, AScanSeesEveryChangeOfAnotherStation) {
  struct Case {
    const char* name;
    bool insert;
    uint32_t value;
    std::vector<uint32_t> rest;
  };
  const Case cases[] = {
      {"a key inserted just after the scan's", true, 16, {16, 20, 25, 30}},
      {"the scan's next key removed", false, 20, {25, 30, 35, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t index = files.create_index_file(number_index());
    files.write_tree(index, "30 | 10 15 20 25 / 35 40 45 50");
    EXPECT_EQ(scan_from(index, 10, 1), std::vector<uint32_t>{15});
    const int16_t other = files.open_index_file(number_index());
    ASSERT_GE(other, 0);
    Key key = DatafileFixture::number_key(c.value, static_cast<int32_t>(c.value));
    EXPECT_EQ(c.insert ? insert_key(key, other) : delete_key(key, other), 0);
    EXPECT_EQ(scan_from(index, 15, 4), c.rest);
  }
}

// Every change adds one to the count in bytes 29 to 31 of the header, also
// one that writes only a leaf; a file whose count is 0 (written before
// there was one) counts on from there, and the count wraps after 2^24.
TEST_F(KeyIndexTest, EveryChangeCountsInTheHeader) {
  struct Case {
    const char* name;
    uint32_t before;
    uint32_t after;
  };
  const Case cases[] = {
      {"an old file's 0", 0, 1},
      {"a count", 41, 42},
      {"the highest count wraps", kChangeCountModulo - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t index = files.create_index_file(number_index());
    files.write_tree(index, "10 20");
    IndexHeader header = files.read_index_header(index);
    header.change_count = c.before;
    files.write_index_header(index, header);
    Key key = DatafileFixture::number_key(15, 15);
    ASSERT_EQ(insert_key(key, index), 0);
    EXPECT_EQ(files.read_index_header(index).change_count, c.after);
    EXPECT_EQ(files.read_index_header(index).nodes_in_use, 1);
    // A key that is not there changes nothing, and counts nothing.
    Key missing = DatafileFixture::number_key(99, 99);
    EXPECT_EQ(delete_key(missing, index), record_status::kKeyNotFound);
    EXPECT_EQ(files.read_index_header(index).change_count, c.after);
  }
}
