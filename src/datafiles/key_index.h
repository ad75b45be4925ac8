// Key indexes: B-trees of key values, one index file per key of a data
// file, and the binary search of record files kept in key order.
//
// An index file is a record file whose record length is the node length N.
// Record 0 holds the 32-byte index header, records 1 to the capacity are the
// nodes; a free node is 0xFF over its whole length. A key value is the
// stored bytes of the key's fields followed by the data record's number
// (4 bytes, big-endian), K bytes in all, compared as unsigned bytes; equal
// field values are so ordered by record number.
//
// The lock on record 0 of the index file is its only lock: every search,
// insertion and removal holds it from the header read to the end.
#pragma once

#include <cstdint>
#include <span>

// The index header (big-endian).
namespace index_header {
constexpr int kNextFree = 0;     // 4: where the search for a free node starts
constexpr int kNodesInUse = 4;   // 4
constexpr int kCapacity = 8;     // 4: highest node number
constexpr int kUnused = 12;      // 4: the record header's highest-in-use place
constexpr int kRoot = 16;        // 4: root node, 0 for an empty index
constexpr int kHeight = 20;      // 2: levels from the root to the leaves, 0 empty
constexpr int kKeyLength = 22;   // 2: K, record number included
constexpr int kMaxKeys = 24;     // 2: M, even and at least 4
constexpr int kMaxHeight = 26;   // 2
constexpr int kDamageMark = 28;  // 1: 'Y' when an update failed part way
constexpr int kChangeCount = 29; // 3: counts the index's changes (see below)
constexpr int kSize = 32;
}  // namespace index_header

// Every update that changes the index, by any station, adds one to the
// change count (modulo 2^24) in the header it writes back under the
// record-0 lock. A search that kept a node from an earlier call may use it
// again only while the count it reads is the one it read then. Files
// written before the count was kept hold 0 there, which is a count like
// any other.
constexpr uint32_t kChangeCountModulo = 1u << 24;

constexpr char kIndexDamaged = 'Y';

struct IndexHeader {
  int32_t next_free = 1;
  int32_t nodes_in_use = 0;
  int32_t capacity = 0;
  int32_t unused = 0;
  int32_t root = 0;
  int16_t height = 0;
  int16_t key_length = 0;
  int16_t max_keys = 0;
  int16_t max_height = 0;
  char damage_mark = 0;
  uint32_t change_count = 0;  // 24 bits
};

// bytes holds at least index_header::kSize bytes.
IndexHeader decode_index_header(const uint8_t* bytes);
void encode_index_header(const IndexHeader& header, uint8_t* bytes);

// A node: a 2-byte count, child 0, then n entries of key i and child i.
namespace index_node {
constexpr int kCount = 0;   // 2
constexpr int kChild0 = 2;  // 4
constexpr int kFirstKey = 6;
}  // namespace index_node

// Byte offset of key i (1 to n) and of child i (0 to n) in a node.
constexpr int node_key_offset(int i, int key_length) { return 6 + (i - 1) * (key_length + 4); }
constexpr int node_child_offset(int i, int key_length) { return 2 + i * (key_length + 4); }
// Smallest node length that holds max_keys keys.
constexpr int node_length_for(int max_keys, int key_length) {
  return 6 + max_keys * (key_length + 4);
}

// Deeper trees than this cannot be built from 32-bit node numbers with at
// least two keys per node; a header that says otherwise is broken.
constexpr int kMaxIndexLevels = 40;

// The longest key value the key upkeep of record files builds.
constexpr int kMaxKeyLength = 2048;

// Sites of the index routines' messages.
constexpr int16_t kSiteInsertKey = 2;
constexpr int16_t kSiteDeleteKey = 36;
constexpr int16_t kSiteMakeKey = 53;
constexpr int16_t kSiteVerifiedFind = 52;  // the search's own site

// Modes of find_key.
constexpr int16_t kFindAtOrAfter = 0;  // first key at or after the prefix, same prefix
constexpr int16_t kFindAfter = 1;      // first key greater than the given one
constexpr int16_t kFindBefore = -1;    // last key less than the given one

// Builds the key value of the index at index_handle from the record buffer
// of the data file at data_handle: each key field's bytes, then the record
// number big-endian. A negative record number takes the fields from their
// old-value copies (fields flagged 'P' still from the record buffer) and
// appends the absolute value. *key_length receives the bytes written.
// Returns 0, or 35 (shown with site 53) when the index has no key fields, a
// key field has no data-record entry in the data file, or the key does not
// fit into key.
int16_t make_key(std::span<uint8_t> key, int32_t record_number, int16_t data_handle,
                 int16_t index_handle, int16_t* key_length);
// As make_key from the current values (record_number >= 0), with each
// field's bytes taken from record instead of the record buffer: a whole
// data record, laid out as the record buffer is.
int16_t make_key_from_record(std::span<uint8_t> key, int32_t record_number,
                             const uint8_t* record, int16_t data_handle, int16_t index_handle,
                             int16_t* key_length);

// Searches the index. Bytes prefix_length to K - 1 of the search key are
// taken as 0 (and cleared in key); the key found, or whatever the search
// last held (zeros when nothing), is copied back into key (K bytes, or as
// many as key holds). Returns the record number of the key found (>= 1),
// -33 not found or empty index, -32 damaged or no root, -c a read or lock
// error c.
int32_t find_key(std::span<uint8_t> key, int16_t prefix_length, int16_t mode, int16_t handle);

// The programs' look-up: find_key in the index at index_handle, and the
// record it names in the data file at data_handle read to see that its
// fields give the key found. A key that names a free record, a record the
// file does not hold or one whose fields give another key is stale (a
// station died between a record's change and its keys', or the index is
// damaged): after one more try a moment later (another station may be in
// the middle of that change), it counts as not in the index. Message 32
// is shown with site 52 and the index file's name, so the operator learns
// that the index needs repair, and the search goes on past the stale key
// in its direction (mode 0 as mode 1, the prefix still to match). Results
// and key buffer as find_key's; the record buffer is left as it was.
int32_t find_verified_key(std::span<uint8_t> key, int16_t prefix_length, int16_t mode,
                          int16_t index_handle, int16_t data_handle);

// Inserts key value key (exactly K bytes; another length is refused with
// 35 and changes nothing). Returns 0 or a code: 31 no free node, 32 damaged
// (already marked: not shown; found broken, or too high: shown and marked),
// 4/5/... service errors. Failures are shown (site 2); one met during the
// update marks the index damaged, as nodes may already have been rewritten.
int16_t insert_key(std::span<const uint8_t> key, int16_t handle);

// Removes key value key (exactly K bytes, else 35). Returns 0, 33 when it
// is not in the index (not shown, the index stays valid), 32 when the index
// is marked damaged (shown), or a service error (shown with site 36 and
// marked; a failure to lock or read the header is returned unshown). key
// may be overwritten with the successor that replaced it in an inner node.
int16_t delete_key(std::span<uint8_t> key, int16_t handle);

// Binary search of the sorted record file at handle over records first to
// last: the record whose key_length bytes at key_offset equal search_key.
// Free records are skipped upwards. Returns its number with the record left
// in buffer; 0 when there is none (not_found_message shown with site); -c
// for a read error c (shown with site).
int32_t search_records(int32_t first, int32_t last, const uint8_t* search_key, int16_t key_length,
                       uint8_t* buffer, uint16_t record_length, int16_t key_offset, int16_t handle,
                       int16_t site, int16_t not_found_message);

// As search_records, but steps back to the lowest-numbered record of the run
// of equal keys (not below record 1) and leaves that record in buffer.
int32_t search_first_record(int32_t first, int32_t last, const uint8_t* search_key,
                            int16_t key_length, uint8_t* buffer, uint16_t record_length,
                            int16_t key_offset, int16_t handle, int16_t site,
                            int16_t not_found_message);
