// Checks of a record file and of a key index against their own headers,
// for the kit's check command and the tests. Each check reads the whole file
// through the service table and returns readable findings; an empty list
// means the file is sound. Run them on files that no station is changing:
// they take no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IntegrityReport {
  std::vector<std::string> findings;
  // Record file: data records that hold data. Index: keys in the tree.
  int32_t items = 0;
  // Index only, when asked for: every key value in tree order.
  std::vector<std::vector<uint8_t>> keys;

  bool sound() const { return findings.empty(); }
};

// Record file at handle with records of record_length bytes: records in use
// and highest in use agree with the records 1 to the capacity, next free
// lies in 1 to capacity + 1, records beyond the capacity are not counted,
// and the file holds every record up to the capacity.
IntegrityReport check_record_file(int16_t handle, uint16_t record_length);

// Key index at handle with nodes of node_length bytes: header parameters
// (K, M even and at least 4, N large enough), the damage mark, keys in
// order inside and across nodes, every node but the root holding M/2 to M
// keys, all leaves at the height, no node reached twice, nodes in use equal
// to the nodes reachable, and every other node free (0xFF over its whole
// length). With collect_keys the key values are returned in order.
IntegrityReport check_key_index(int16_t handle, uint16_t node_length, bool collect_keys = false);
