// The checks find each kind of fault in a file that is otherwise sound.
#include "datafiles/integrity_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "datafile_fixture.h"
#include "file_edits.h"
#include "system/bytes.h"

namespace {

// Record length in the spec, size of the buffer and length given to sys_write at once; the three
// have to agree for a write to fill exactly one record.
constexpr uint16_t kLength = 16;

// A record file in files of six records of kLength bytes, one text field.
int16_t six_record_file(DatafileFixture& files) {
  DataFileSpec spec;
  spec.record_length = kLength;
  // The findings expected below rest on this 6: next free may run from 1 to 7 (capacity + 1), and
  // a header claiming 9 records lacks 7 to 9.
  spec.capacity = 6;
  spec.fields = {FieldSpec{1, kDataRecordType, 'T', 6}};
  return files.create_data_file(spec);
}

TEST(IntegrityCheck, RecordFileFaults) {
  struct Case {
    const char* name;
    // Gets the header in memory, before it is written; an edit made through the fixture to the
    // header on file would be overwritten afterwards.
    std::function<void(DatafileFixture&, int16_t, RecordHeader&)> spoil;
    const char* finding;  // "" : sound
  };
  // Each faulty case departs from the sound header in a single field, so the finding can be traced
  // to that field. With next free 5 both records 2 and 4 are free below it; the case looks for the
  // first.
  const Case cases[] = {
      {"sound", [](DatafileFixture&, int16_t, RecordHeader&) {}, ""},
      {"count", [](DatafileFixture&, int16_t, RecordHeader& h) { h.records_in_use = 2; },
       "header counts 2 records in use, 3 hold data"},
      {"highest", [](DatafileFixture&, int16_t, RecordHeader& h) { h.highest_in_use = 3; },
       "highest in use, the highest holding data is 5"},
      {"next free past the end", [](DatafileFixture&, int16_t, RecordHeader& h) { h.next_free = 9; },
       "next free 9 lies outside 1 to 7"},
      {"free record below next free",
       [](DatafileFixture&, int16_t, RecordHeader& h) { h.next_free = 5; },
       "record 2 is free but lies below next free 5"},
      {"records missing",
       [](DatafileFixture&, int16_t, RecordHeader& h) { h.capacity = 9; },
       "records 7 to 9 are missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    const int16_t data = six_record_file(files);
    // Records 1, 3 and 5 hold data.
    std::vector<uint8_t> bytes(kLength, 'x');
    for (const int32_t r : {1, 3, 5}) ASSERT_EQ(sys_write(bytes.data(), r, kLength, data), 0);
    RecordHeader header = files.read_record_header(data);
    // The header is set by hand to match the records written: three in use, 5 the highest, 2 the
    // first free one. The sound case shows that these values give no finding, so a finding in
    // another case comes from its edit.
    header.records_in_use = 3;
    header.highest_in_use = 5;
    header.next_free = 2;
    c.spoil(files, data, header);
    files.write_record_header(data, header);
    const std::string findings = files.record_file_findings(data);
    // Soundness needs an exact comparison: find("") succeeds at position 0 of any string and would
    // let every finding pass.
    if (c.finding[0] == 0) {
      EXPECT_EQ(findings, "");
    } else {
      EXPECT_NE(findings.find(c.finding), std::string::npos) << findings;
    }
  }
}

// A capacity as large as record numbers go, far beyond the file: the
// check reads the records there are, names the missing ones and takes
// next free (within 1 to capacity + 1) as it is.
TEST(IntegrityCheck, CapacityAtTheLargestRecordNumber) {
  DatafileFixture files;
  const int16_t data = six_record_file(files);
  RecordHeader header = files.read_record_header(data);
  header.capacity = 0x7FFFFFFF;
  header.next_free = 4;
  files.write_record_header(data, header);
  // No record was written, so 1, 2 and 3 are all free below next free 4, yet the whole text is
  // compared: just the first of them is named.
  EXPECT_EQ(files.record_file_findings(data),
            "records 7 to 2147483647 are missing from the file (code 5); "
            "record 1 is free but lies below next free 4; ");
  // The header still has the huge capacity. Its upper limit, 2147483647 + 1, no longer fits a
  // signed 32-bit number, so the expected text also catches an overflow in the limit.
  header.next_free = 0;
  files.write_record_header(data, header);
  EXPECT_NE(files.record_file_findings(data).find("next free 0 lies outside 1 to 2147483648"),
            std::string::npos)
      << files.record_file_findings(data);
}

// The same for an index: only the nodes the file holds are read.
TEST(IntegrityCheck, IndexCapacityBeyondTheFile) {
  DatafileFixture files;
  // The file has four nodes: the tree takes root 1 and leaves 2 and 3, and node 4 stays free.
  const int16_t index = make_number_index(files, 4);
  files.write_tree(index, "30 | 10 20 / 40 50");
  IndexHeader header = files.read_index_header(index);
  header.capacity = 0x7FFFFFFF;
  files.write_index_header(index, header);
  EXPECT_EQ(files.index_findings(index),
            "nodes 5 to 2147483647 are missing from the file (code 5); ");
  // A child beyond the end is named as such.
  const uint16_t length = open_file_entry(index)->record_length;
  std::vector<uint8_t> root(length);
  ASSERT_EQ(sys_read(root.data(), 1, length, index), 0);
  // Children count from 0, so this turns the root's second child from 3 into 9. The header's
  // capacity would allow node 9, but the file ends at 4.
  put_be32(root.data() + node_child_offset(1, 8), 9);
  ASSERT_EQ(sys_write(root.data(), 1, length, index), 0);
  EXPECT_NE(files.index_findings(index).find("node 9 at depth 2 lies beyond the end of the file"),
            std::string::npos)
      << files.index_findings(index);
}

TEST(IntegrityCheck, IndexFaults) {
  using Spoil = std::function<void(DatafileFixture&, int16_t)>;
  struct Case {
    const char* name;
    const char* tree;
    Spoil spoil;
    const char* finding;
  };
  // For trees whose written shape is already the fault, and for the sound one.
  const Spoil nothing = [](DatafileFixture&, int16_t) {};
  // Captures edit by value, since the returned function runs in the loop below, long after this
  // parameter is gone.
  auto header_edit = [](std::function<void(IndexHeader&)> edit) {
    return [edit](DatafileFixture& files, int16_t index) {
      IndexHeader header = files.read_index_header(index);
      edit(header);
      files.write_index_header(index, header);
    };
  };
  // Nodes are numbered level by level: root 1, leaves 2, 3 and 4. That makes four nodes in use at
  // height 2; with height 1 the root counts as a leaf, which may have no children.
  const char* sound = "30 60 | 10 20 / 40 50 / 70 80 90";
  const Case cases[] = {
      {"sound", sound, nothing, ""},
      {"damage mark", sound, header_edit([](IndexHeader& h) { h.damage_mark = kIndexDamaged; }),
       "index is marked damaged"},
      {"keys out of order in a node", "30 | 20 10 / 40 50", nothing, "key 2 of node 2 is out of order"},
      {"keys out of order across nodes", "30 | 10 20 / 25 50", nothing,
       "key 1 of node 3 is out of order"},
      {"node with too few keys", "30 | 10 / 40 50", nothing, "node 2 holds 1 keys, fewer than 2"},
      {"leaves above the height", sound, header_edit([](IndexHeader& h) { h.height = 1; }),
       "leaf node 1 has child 0 = 2"},
      {"nodes in use", sound, header_edit([](IndexHeader& h) { h.nodes_in_use = 5; }),
       "header counts 5 nodes in use, 4 are reachable"},
      {"lost node", sound,
       [](DatafileFixture&, int16_t index) {
         // Node 9 lies outside the tree and was free, which 0xFF bytes show; zeros at its start
         // end that without linking it to a parent.
         edit_node(index, 9, [](uint8_t* node) { std::memset(node, 0, 6); });
       },
       "node 9 is neither reachable nor free"},
      {"node reached twice", sound,
       [](DatafileFixture&, int16_t index) {
         // The second child changes from 3 to 2, which the first child names already. Node 3 loses
         // its parent by this, so the test looks for its finding within the text instead of
         // comparing all of it.
         edit_node(index, 1, [](uint8_t* node) { put_be32(node + node_child_offset(1, 8), 2); });
       },
       "node 2 is reached twice"},
      {"odd maximum", sound, header_edit([](IndexHeader& h) { h.max_keys = 3; }),
       "maximum keys 3 is not even"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatafileFixture files;
    // Twelve nodes leave 5 to 12 free beside the tree, so that node 9 exists for the lost node
    // case.
    const int16_t index = make_number_index(files, 12);
    files.write_tree(index, c.tree);
    // Has to follow write_tree: these edits go straight to the nodes and header on file, unlike
    // those of the record file cases.
    c.spoil(files, index);
    const std::string findings = files.index_findings(index);
    if (c.finding[0] == 0) {
      EXPECT_EQ(findings, "");
    } else {
      EXPECT_NE(findings.find(c.finding), std::string::npos) << findings;
    }
  }
}

}  // namespace
