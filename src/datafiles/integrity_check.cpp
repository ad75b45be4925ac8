// Whole-file checks of record files and key indexes.
#include "datafiles/integrity_check.h"

#include <cstring>

#include "datafiles/index_internal.h"
#include "datafiles/record_header.h"
#include "system/bytes.h"
#include "system/file_size.h"
#include "system/format.h"
#include "system/sys_call.h"

namespace {

template <class... A>
void note(IntegrityReport& report, const char* format, const A&... args) {
  char text[200];
  format_to_buffer(text, format, args...);
  report.findings.emplace_back(text);
}

// The highest record number the file holds whole (record 0 is the
// header's), so that a header's capacity is believed only that far; -1
// when the size cannot be had.
int64_t last_whole_record(int16_t handle, uint16_t record_length) {
  // A zero length is refused before the division. A part record at the end is not counted: 1000
  // bytes of 128-byte records hold 7 whole ones, numbers 0 to 6, so the result is 6.
  int64_t size = 0;
  if (record_length == 0 || sys_file_size(handle, &size) != 0) return -1;
  return size / record_length - 1;
}

// Shared by all levels of the recursion; check_key_index fills it in before the root is visited.
struct TreeWalk {
  int16_t handle = -1;
  uint16_t node_length = 0;
  int32_t last_node = 0;  // the highest node the file holds, at most the capacity
  IndexHeader header;
  bool collect = false;
  std::vector<bool> reached;
  std::vector<uint8_t> previous;  // the last key met in tree order
  bool have_previous = false;
  int32_t nodes = 0;
  IntegrityReport* report = nullptr;
};

// Visits a node and its subtree in key order.
void walk_node(TreeWalk& walk, int32_t number, int depth) {
  IntegrityReport& report = *walk.report;
  const IndexHeader& header = walk.header;
  if (!node_number_valid(header, number)) {
    note(report, "node %ld at depth %d is outside 1 to %ld", number, depth, header.capacity);
    return;
  }
  if (number > walk.last_node) {
    note(report, "node %ld at depth %d lies beyond the end of the file", number, depth);
    return;
  }
  // The two range checks above must come first, as reached has slots only up to last_node. A child
  // pointer that leads back to an ancestor ends here instead of recursing again.
  if (walk.reached[static_cast<size_t>(number)]) {
    note(report, "node %ld is reached twice", number);
    return;
  }
  // Marked and counted before the read, so a node that cannot be read still counts as reachable
  // and is not read again in the later search for free nodes.
  walk.reached[static_cast<size_t>(number)] = true;
  walk.nodes += 1;
  // Each level has its own buffer because the parent goes on reading its keys and children after a
  // subtree returns.
  std::vector<uint8_t> bytes(walk.node_length);
  const int16_t result = sys_read(bytes.data(), number, walk.node_length, walk.handle);
  if (result != 0) {
    note(report, "node %ld cannot be read (code %d)", number, result);
    return;
  }
  const int key_length = header.key_length;
  NodeImage node(bytes.data(), key_length);
  int n = node.count();
  const bool root = depth == 1;
  const int half = header.max_keys / 2;
  if (n > header.max_keys) {
    // The count is an unsigned 16-bit word: a broken one reads as up to 65535.
    note(report, "node %ld holds %u keys, more than %d", number, n, header.max_keys);
    // Cut back to M so that the loops below stay within the slots of a full node.
    n = header.max_keys;
  } else if (root && n < 1) {
    note(report, "root node %ld holds no key", number);
  } else if (!root && n < half) {
    note(report, "node %ld holds %d keys, fewer than %d", number, n, half);
  }
  // The height alone decides what is a leaf: no level below it is entered, so the recursion goes
  // no deeper than the header's height.
  const bool leaf = depth == header.height;
  for (int i = 0; i <= n; ++i) {
    const int32_t child = node.child(i);
    if (leaf && child != 0) {
      note(report, "leaf node %ld has child %d = %ld", number, i, child);
    } else if (!leaf && child == 0) {
      note(report, "node %ld at depth %d of %d has no child %d", number, depth, header.height, i);
    }
  }
  // With n = 2 the order is child 0, key 1, child 1, key 2, child 2: n keys lie between n + 1
  // children, so the last pass visits a child and leaves before a key.
  for (int i = 0; i <= n; ++i) {
    if (!leaf && node.child(i) != 0) walk_node(walk, node.child(i), depth + 1);
    if (i == n) break;
    const uint8_t* key = node.key(i + 1);
    if (walk.have_previous && compare_keys(walk.previous.data(), key, key_length) > 0) {
      note(report, "key %d of node %ld is out of order", i + 1, number);
    }
    // Kept even when it was out of order, so one misplaced key does not taint the rest: in 10, 50,
    // 20, 30 only 20 is reported.
    std::memcpy(walk.previous.data(), key, static_cast<size_t>(key_length));
    walk.have_previous = true;
    report.items += 1;
    if (walk.collect) report.keys.emplace_back(key, key + key_length);
  }
}

}  // namespace

IntegrityReport check_record_file(int16_t handle, uint16_t record_length) {
  IntegrityReport report;
  if (record_length < record_header::kSize) {
    note(report, "record length %u is shorter than the header", record_length);
    return report;
  }
  uint8_t header_bytes[record_header::kSize];
  int16_t result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != 0) {
    note(report, "header cannot be read (code %d)", result);
    return report;
  }
  const RecordHeader header = decode_record_header(header_bytes);
  if (header.capacity < 0) {
    note(report, "capacity %ld is negative", header.capacity);
    return report;
  }
  std::vector<uint8_t> record(record_length);
  int32_t in_use = 0;
  int32_t highest = 0;
  int32_t first_free = 0;
  int32_t missing = 0;
  // The capacity may be as large as record numbers go: the loop counts in
  // 64 bits, and the read past the file's end ends it.
  for (int64_t r = 1; r <= header.capacity; ++r) {
    result = sys_read(record.data(), static_cast<int32_t>(r), record_length, handle);
    if (result != 0) {
      missing = static_cast<int32_t>(r);
      note(report, "records %ld to %ld are missing from the file (code %d)", missing,
           header.capacity, result);
      break;
    }
    if (is_deleted_marker(record.data(), record_length)) {
      if (first_free == 0) first_free = r;
      continue;
    }
    in_use += 1;
    highest = static_cast<int32_t>(r);
  }
  report.items = in_use;
  // After an early stop the counts cover only part of the records, and comparing them would report
  // differences that merely follow from the missing part.
  if (missing == 0) {
    if (header.records_in_use != in_use) {
      note(report, "header counts %ld records in use, %ld hold data", header.records_in_use,
           in_use);
    }
    if (header.highest_in_use != highest) {
      note(report, "header names %ld as highest in use, the highest holding data is %ld",
           header.highest_in_use, highest);
    }
  }
  // Widened before adding, since a capacity of 2147483647 plus 1 would overflow 32 bits. One past
  // the capacity is accepted: with 10 records next free may be 11.
  const int64_t past_capacity = static_cast<int64_t>(header.capacity) + 1;
  if (header.next_free < 1 || header.next_free > past_capacity) {
    // 2147483648 does not fit the formatter's 32-bit integers: as a double.
    note(report, "next free %ld lies outside 1 to %.0f", header.next_free,
         static_cast<double>(past_capacity));
  } else if (first_free != 0 && first_free < header.next_free) {
    // Nothing free may lie below next free, but next free may itself point at a record in use:
    // with record 3 the first free one, 2 passes and 7 is reported.
    note(report, "record %ld is free but lies below next free %ld", first_free, header.next_free);
  }
  return report;
}

// The header is checked first, then the tree is walked from the root, and last the nodes the walk
// did not reach are read to see that they are free.
IntegrityReport check_key_index(int16_t handle, uint16_t node_length, bool collect_keys) {
  IntegrityReport report;
  uint8_t header_bytes[index_header::kSize];
  int16_t result = sys_read(header_bytes, 0, index_header::kSize, handle);
  if (result != 0) {
    note(report, "index header cannot be read (code %d)", result);
    return report;
  }
  const IndexHeader header = decode_index_header(header_bytes);
  if (header.damage_mark == kIndexDamaged) note(report, "index is marked damaged");
  if (header.max_keys < 4 || header.max_keys % 2 != 0) {
    note(report, "maximum keys %d is not even and at least 4", header.max_keys);
  }
  // The findings above let the check go on; this one ends it, because the walk sizes its buffers
  // and finds keys and children by these figures.
  if (!index_header_usable(header, node_length)) {
    note(report,
         "header does not fit the nodes: key length %d, maximum keys %d, node length %u, "
         "root %ld, height %d, capacity %ld",
         header.key_length, header.max_keys, node_length, header.root, header.height,
         header.capacity);
    return report;
  }
  if (header.height > header.max_height) {
    note(report, "height %d exceeds the maximum %d", header.height, header.max_height);
  }
  if ((header.root == 0) != (header.height == 0)) {
    note(report, "root %ld does not agree with height %d", header.root, header.height);
  }

  // Nodes are believed only as far as the file holds them: a capacity far
  // beyond the end costs neither a table nor reads of that size.
  const int64_t last_node = last_whole_record(handle, node_length);
  TreeWalk walk;
  walk.handle = handle;
  walk.node_length = node_length;
  // A capacity of 1000 in a file that holds nodes 1 to 40 gives 40; an unknown size gives 0, and
  // the walk then reads no node.
  walk.last_node = static_cast<int32_t>(
      last_node < 0 ? 0 : (last_node < header.capacity ? last_node : header.capacity));
  walk.header = header;
  walk.collect = collect_keys;
  walk.reached.assign(static_cast<size_t>(walk.last_node) + 1, false);
  walk.previous.assign(static_cast<size_t>(header.key_length), 0);
  walk.report = &report;
  if (header.root != 0 && header.height > 0) walk_node(walk, header.root, 1);

  if (walk.nodes != header.nodes_in_use) {
    note(report, "header counts %ld nodes in use, %ld are reachable", header.nodes_in_use,
         walk.nodes);
  }
  std::vector<uint8_t> bytes(node_length);
  // The walk sets the flags, so this must follow it. A node still unflagged belongs to no part of
  // the tree and must carry the deleted mark.
  for (int32_t r = 1; r <= walk.last_node; ++r) {
    if (walk.reached[static_cast<size_t>(r)]) continue;
    result = sys_read(bytes.data(), r, node_length, handle);
    if (result != 0) {
      note(report, "node %ld cannot be read (code %d)", r, result);
      continue;
    }
    if (!is_deleted_marker(bytes.data(), node_length)) {
      note(report, "node %ld is neither reachable nor free", r);
    }
  }
  // No read is made here, so the code of a short read is put into the message directly.
  if (walk.last_node < header.capacity) {
    note(report, "nodes %ld to %ld are missing from the file (code %d)", walk.last_node + 1,
         header.capacity, status::kShortTransfer);
  }
  return report;
}
