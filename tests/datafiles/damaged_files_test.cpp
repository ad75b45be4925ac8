// Damaged record files and key indexes: whatever a header or a node holds,
// the engine reads and writes only inside its buffers and the file, stops
// its scans at the file's end, and answers a broken index with 32 and the
// damage mark. Trees are written as in the key index tests: "30 | 10 20 /
// 40 50" is a root holding 30 over two leaves, nodes numbered 1, 2, ...
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "datafile_fixture.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "file_edits.h"
#include "forms/messages.h"
#include "system/bytes.h"
#include "system/os_call_count.h"

namespace {

using Key = std::vector<uint8_t>;

// The largest record number a header can hold.
constexpr int32_t kLargest = 0x7FFFFFFF;

// More than any add or key update of these small files needs; a scan that
// ran on to a header's capacity would make millions of calls.
constexpr uint64_t kFewCalls = 200;

void edit_header(DatafileFixture& files, int16_t index, const std::function<void(IndexHeader&)>& edit) {
  IndexHeader header = files.read_index_header(index);
  edit(header);
  files.write_index_header(index, header);
}

Key number_key(uint32_t value) { return DatafileFixture::number_key(value, static_cast<int32_t>(value)); }

// Each way a node or the index header can be broken, met by an insertion,
// a removal and a search: the updates answer 32 and mark the index (shown
// with their site), the search answers -32; nothing is read or written
// outside the buffers (the sanitizers watch).
TEST(DamagedIndex, BrokenNodesAnswer32AndMarkTheIndex) {
  struct Case {
    const char* name;
    const char* tree;
    std::function<void(DatafileFixture&, int16_t)> spoil;
    uint32_t value;  // inserted, and the key removed and searched for
  };
  const char* full_leaves = "30 | 10 20 25 28 / 40 45 50 55";
  const char* full_tree =
      "30 60 90 120 | 10 20 25 28 / 40 45 50 55 / 70 75 80 85 / 100 105 110 115 / "
      "130 135 140 145";
  const Case cases[] = {
      // The root carries the free mark over a full leaf: the split of the
      // leaf would be handed the root as its new node, and the climb would
      // insert beyond the count of what it reads there then.
      {"the root carries the free mark", full_tree,
       [](DatafileFixture& files, int16_t index) {
         edit_node(index, 1, [](uint8_t* node) { std::memset(node, 0xFF, kDeletedMarkerLength); });
         edit_header(files, index, [](IndexHeader& h) { h.next_free = 1; });
       },
       150},
      {"a leaf counts more keys than a node holds", full_leaves,
       [](DatafileFixture&, int16_t index) {
         edit_node(index, 3, [](uint8_t* node) { put_be16(node + index_node::kCount, 5); });
       },
       45},
      {"a leaf that is free", full_leaves,
       [](DatafileFixture&, int16_t index) {
         edit_node(index, 3, [](uint8_t* node) { std::memset(node, 0xFF, 54); });
       },
       45},
      {"a child beyond the end of the file", full_leaves,
       [](DatafileFixture& files, int16_t index) {
         edit_node(index, 1, [](uint8_t* node) { put_be32(node + node_child_offset(1, 8), 70); });
         edit_header(files, index, [](IndexHeader& h) { h.capacity = 100; });
       },
       45},
      {"a child that is the root", "30 | 10 20 / 40 50",
       [](DatafileFixture&, int16_t index) {
         edit_node(index, 1, [](uint8_t* node) { put_be32(node + node_child_offset(1, 8), 1); });
       },
       40},
  };
  for (const Case& c : cases) {
    for (const char* operation : {"insert", "delete", "find"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + operation);
      DatafileFixture files;
      const int16_t index = make_number_index(files);
      files.write_tree(index, c.tree);
      c.spoil(files, index);
      Key key = number_key(c.value);
      if (operation[0] == 'f') {
        EXPECT_EQ(find_key(key, 8, kFindAtOrAfter, index), -32);
        EXPECT_NE(files.read_index_header(index).damage_mark, kIndexDamaged);
        continue;
      }
      const bool insert = operation[0] == 'i';
      EXPECT_EQ(insert ? insert_key(key, index) : delete_key(key, index), 32);
      EXPECT_TRUE(files.message_shown(insert ? kSiteInsertKey : kSiteDeleteKey, 32))
          << files.message_line();
      EXPECT_EQ(files.read_index_header(index).damage_mark, kIndexDamaged);
    }
  }
}

// A sound node below a header that counts a capacity far above the nodes
// the file holds: the node allocation of a split scans only the nodes
// there are, and fails with 31 (marking the index) once they are in use.
TEST(DamagedIndex, NodeAllocationStopsAtTheEndOfTheFile) {
  DatafileFixture files;
  const int16_t index = make_number_index(files, 3);
  files.write_tree(index, "30 | 10 20 25 28 / 40 45 50 55");
  edit_header(files, index, [](IndexHeader& h) { h.capacity = kLargest; });
  const uint64_t before = os_call_count().calls;
  EXPECT_EQ(insert_key(number_key(56), index), 31);
  EXPECT_LT(os_call_count().calls - before, kFewCalls);
  EXPECT_TRUE(files.message_shown(kSiteInsertKey, 31)) << files.message_line();
  EXPECT_EQ(files.read_index_header(index).damage_mark, kIndexDamaged);
}

// The next-free place beyond the end of the file: the allocation starts
// again at node 1 and takes the first free node there.
TEST(DamagedIndex, NextFreeBeyondTheEndStartsAtTheFirstNode) {
  DatafileFixture files;
  const int16_t index = make_number_index(files, 6);
  files.write_tree(index, "30 | 10 20 25 28 / 40 45 50 55");
  edit_header(files, index, [](IndexHeader& h) {
    h.capacity = kLargest;
    h.next_free = kLargest;
  });
  ASSERT_EQ(insert_key(number_key(56), index), 0);
  EXPECT_EQ(files.read_index_header(index).next_free, 5);
  EXPECT_EQ(files.tree_shape(index), "30 50 | 10 20 25 28 / 40 45 / 55 56");
}

DataFileSpec small_data_file(int32_t capacity) {
  DataFileSpec spec;
  spec.record_length = 16;
  spec.capacity = capacity;
  spec.fields = {FieldSpec{1, kDataRecordType, 'T', 8}};
  return spec;
}

int16_t add(DatafileFixture& files, int16_t data, const char* text, int32_t* record) {
  files.set_field(data, 1, text);
  return record_io(kDataRecordType, record, data, kModeAdd);
}

// A data-file header whose capacity is far above the records the file
// holds: an add looks only at the records that are there, and with all of
// them in use the file is full (31), at once.
TEST(DamagedRecordFile, FreeRecordScanStopsAtTheEndOfTheFile) {
  for (const int32_t capacity : {1000000, kLargest}) {
    SCOPED_TRACE(capacity);
    DatafileFixture files;
    const int16_t data = files.create_data_file(small_data_file(3));
    int32_t record = 0;
    for (const char* text : {"ONE", "TWO", "THREE"}) ASSERT_EQ(add(files, data, text, &record), 0);
    RecordHeader header = files.read_record_header(data);
    header.capacity = capacity;
    files.write_record_header(data, header);

    const uint64_t before = os_call_count().calls;
    EXPECT_EQ(add(files, data, "FOUR", &record), 31);
    EXPECT_LT(os_call_count().calls - before, kFewCalls);
    EXPECT_TRUE(files.message_shown(kSiteFileError, 31)) << files.message_line();
    EXPECT_EQ(files.read_record_header(data).records_in_use, 3);
  }
}

// Next free beyond the end (and a capacity above it): the scan wraps to
// record 1 and takes the free record the file holds.
TEST(DamagedRecordFile, NextFreeBeyondTheEndWrapsToTheFirstRecord) {
  DatafileFixture files;
  const int16_t data = files.create_data_file(small_data_file(3));
  int32_t record = 0;
  for (const char* text : {"ONE", "TWO", "THREE"}) ASSERT_EQ(add(files, data, text, &record), 0);
  record = 2;
  ASSERT_EQ(record_io(kDataRecordType, &record, data, kModeDelete), 0);
  RecordHeader header = files.read_record_header(data);
  header.capacity = kLargest;
  header.next_free = kLargest;
  files.write_record_header(data, header);
  record = 0;
  ASSERT_EQ(add(files, data, "FOUR", &record), 0);
  EXPECT_EQ(record, 2);
}

}  // namespace
