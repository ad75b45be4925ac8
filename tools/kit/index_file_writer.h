// The kit's writer of empty key index files: record 0 (one node length)
// holds the 32-byte index header (next free 1, no node in use, the
// capacity, root 0, height 0, the key length, maximum keys and maximum
// height, no damage mark) and zeros after it; nodes 1 to the capacity are
// free, 0xFF over their whole length. Written through the service table.
#pragma once

#include <cstdint>
#include <string>

struct IndexFileShape {
  int16_t key_length = 0;    // K: the key's field bytes + 4 for the record number
  int16_t max_keys = 0;      // M: even, at least 4
  uint16_t node_length = 0;  // N: at least 6 + M (K + 4)
  int16_t max_height = 0;    // at least 1
  int32_t capacity = 0;      // nodes, at least 1
};

// The deepest tree the index routines walk.
constexpr int16_t kMaxIndexHeight = 40;

// "" when the shape obeys the index invariants (K >= 5 and no longer than
// the key upkeep builds, M even and >= 4, N >= 6 + M (K + 4), 1 <= height
// <= 40, capacity >= 1), otherwise the first reason it does not.
std::string index_file_shape_problem(const IndexFileShape& shape);

// Writes the empty index file; replace as for write_record_file. Returns 0,
// kit_status::kBadParameters, or the service table's code.
int16_t write_index_file(const std::string& path, const IndexFileShape& shape,
                         bool replace = false);
