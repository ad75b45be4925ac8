/*
 * Creates a key index that holds no keys yet. The shape is tested first, then a header describing
 * a tree without nodes is encoded into record 0, and write_file_of_free_records writes that record
 * together with the free nodes.
 */
#include "index_file_writer.h"

#include <vector>

#include "datafiles/index_internal.h"
#include "datafiles/key_index.h"
#include "kit_setup.h"
#include "record_file_writer.h"

static_assert(kMaxIndexHeight == kMaxIndexLevels, "the kit and the index routines agree");

std::string index_file_shape_problem(const IndexFileShape& shape) {
  const int32_t k = shape.key_length;
  const int32_t m = shape.max_keys;
  if (k < 5) return "key length " + std::to_string(k) + " is below 5 (a field byte and the record number)";
  if (k > kMaxKeyLength) {
    return "key length " + std::to_string(k) + " is above " + std::to_string(kMaxKeyLength);
  }
  if (m < 4 || m % 2 != 0) return "maximum keys " + std::to_string(m) + " is not even and at least 4";
  // With K = 14 and M = 4 a node needs 6 + 4 * (14 + 4) = 78 bytes.
  const int32_t needed = node_length_for(m, k);
  if (shape.node_length < needed) {
    return "node length " + std::to_string(shape.node_length) + " is below 6 + M (K + 4) = " +
           std::to_string(needed);
  }
  if (shape.max_height < 1 || shape.max_height > kMaxIndexHeight) {
    return "maximum height " + std::to_string(shape.max_height) + " lies outside 1 to " +
           std::to_string(kMaxIndexHeight);
  }
  if (shape.capacity < 1) return "capacity " + std::to_string(shape.capacity) + " is below 1";
  return "";
}

int16_t write_index_file(const std::string& path, const IndexFileShape& shape, bool replace) {
  // The reason is dropped here; a caller that wants to show it calls index_file_shape_problem
  // itself.
  if (!index_file_shape_problem(shape).empty()) return kit_status::kBadParameters;
  IndexHeader header;
  // Record 0 is the header, so the first node to hand out is 1 and a root of 0 can stand for an
  // empty tree.
  header.next_free = 1;
  header.nodes_in_use = 0;
  header.capacity = shape.capacity;
  header.unused = 0;
  header.root = 0;
  header.height = 0;
  header.key_length = shape.key_length;
  header.max_keys = shape.max_keys;
  header.max_height = shape.max_height;
  header.damage_mark = ' ';
  // The smallest accepted shape, K = 5 and M = 4, needs 6 + 4 * 9 = 42 bytes, so the 32-byte
  // header fits.
  std::vector<uint8_t> record0(shape.node_length, 0);
  encode_index_header(header, record0.data());
  return write_file_of_free_records(path, record0, shape.capacity, replace);
}
