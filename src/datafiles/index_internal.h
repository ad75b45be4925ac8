// Shared pieces of the key index routines: the header under the record-0
// lock, node images in work buffers, node allocation and the finish of an
// update with its damage mark.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "datafiles/key_index.h"

// A node image in a work buffer. Key i (1 to n) and child i (0 to n) sit at
// fixed places; an entry is a key followed by the child to its right.
class NodeImage {
 public:
  NodeImage() = default;
  NodeImage(uint8_t* bytes, int key_length) : bytes_(bytes), key_length_(key_length) {}

  uint8_t* bytes() const { return bytes_; }
  int count() const;
  void set_count(int n);
  uint8_t* key(int i) const { return bytes_ + node_key_offset(i, key_length_); }
  uint8_t* entry(int i) const { return key(i); }
  int32_t child(int i) const;
  void set_child(int i, int32_t node);
  int entry_size() const { return key_length_ + 4; }

  // Puts entry (key and right child, entry_size() bytes) at position i,
  // moving entries i to n right by one. Count + 1. False, and nothing
  // changed, when i lies outside 1 to n + 1: a position taken from another
  // image of the node than the one in the buffer (a broken tree).
  [[nodiscard]] bool insert_entry(int i, const uint8_t* entry_bytes);
  // Takes out entry i (key i and child i), moving the later entries left;
  // the freed place is cleared. Count - 1. False, and nothing changed, when
  // i lies outside 1 to n.
  [[nodiscard]] bool remove_entry(int i);
  // Clears everything after entry n up to length bytes.
  void clear_after(int n, int length);

 private:
  uint8_t* bytes_ = nullptr;
  int key_length_ = 0;
};

// The order of two keys of key_length bytes, compared as unsigned bytes:
// below 0, 0 or above 0 (callers test the sign only). Eight bytes at a
// time, read as big-endian words, which order as the bytes do one by one:
// every step of a search makes one compare, so it is kept inline rather
// than a library call per key.
inline int compare_keys(const uint8_t* a, const uint8_t* b, int key_length) {
  int i = 0;
  for (; i + 8 <= key_length; i += 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; i < key_length; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// The number of keys among 1 to n that are less than key (or_equal: not
// greater than key), by halving: the position of the child to descend into
// before them. Inline: a search makes it once per level.
inline int keys_before(const NodeImage& node, int n, const uint8_t* key, int key_length,
                       bool or_equal) {
  int low = 0;
  int high = n;
  while (low < high) {
    const int middle = (low + high) / 2;
    const int order = compare_keys(node.key(middle + 1), key, key_length);
    if (order < 0 || (or_equal && order == 0)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Number of keys among 1 to n that are less than key (equal keys count as
// not less): the position of the child to descend into before them.
inline int keys_less_than(const NodeImage& node, int n, const uint8_t* key, int key_length) {
  return keys_before(node, n, key, key_length, false);
}
// Number of keys among 1 to n that are not greater than key.
inline int keys_not_greater(const NodeImage& node, int n, const uint8_t* key, int key_length) {
  return keys_before(node, n, key, key_length, true);
}

// One update of an index: the header read under the record-0 lock, and
// whether it has to be written back.
struct IndexUpdate {
  int16_t handle = -1;
  uint16_t node_length = 0;
  uint8_t header_bytes[index_header::kSize] = {};
  IndexHeader header;
  bool header_changed = false;
  // Set by write_node (which takes the update read-only for its handle and
  // node length): the tree changed, so the header's change count must.
  mutable bool nodes_written = false;
};

// The index header is sound enough to be walked: key length, maximum keys
// and node length fit together, root, height and nodes in use are in range.
bool index_header_usable(const IndexHeader& header, uint16_t node_length);

// Whether node is one of the first levels entries of path: a tree that
// names a node twice on one path from the root is broken.
bool node_on_path(const int32_t* path, int levels, int32_t node);

// Locks record 0 of the index, waiting while another station holds it, and
// reads the header. Returns 0 or the code (the lock is released again on a
// read failure).
int16_t begin_index_update(int16_t handle, IndexUpdate* update);

// Reads node into buffer (node_length bytes). A node that is not one the
// tree can hold answers 32: its number outside 1 to the capacity, beyond
// the end of the file, or a count above M (a free node, 0xFF over its
// first bytes, counts 65535).
int16_t read_node(const IndexUpdate& update, int32_t node, uint8_t* buffer);
// The same test for a node read by a search: 0 when it can be walked.
int16_t check_node_image(const IndexHeader& header, const uint8_t* bytes);
int16_t write_node(const IndexUpdate& update, int32_t node, const uint8_t* buffer);
// Writes a node of 0xFF bytes: the node is free again.
int16_t free_node(const IndexUpdate& update, int32_t node, uint8_t* buffer);

inline bool node_number_valid(const IndexHeader& header, int32_t node) {
  return node >= 1 && node <= header.capacity;
}

// The two rotations through a parent, around its key separator between the
// neighbours left (child separator - 1) and right (child separator): an
// insertion passes a key of a full node to a neighbour with room, a removal
// borrows one for a node left too small. rotate_left brings the separator
// down to the end of left and right's first key up in its place;
// rotate_right brings it down to the front of right and left's last key up.
// False when the node that gives a key has none (a broken tree).
[[nodiscard]] bool rotate_left(NodeImage& left, NodeImage& right, NodeImage& parent, int separator,
                               int key_length);
[[nodiscard]] bool rotate_right(NodeImage& left, NodeImage& right, NodeImage& parent,
                                int separator, int key_length);

// One level of an update's descent from the root (levels count from 1).
// The node's number is entered in path[level]; a number met before on the
// path, or outside 1 to the capacity, answers 32 (the tree is broken). From
// the second level on, the image of the level above moves into parent and
// *parent_level names that level: a change that needs the parent finds it
// there instead of reading it again. The node is read into node.
int16_t descend_level(const IndexUpdate& update, int level, int32_t number, int32_t* path,
                      NodeImage& node, NodeImage& parent, int* parent_level);
// The parent of the node at level (path[level - 1]) into parent: the image
// kept from the descent when *parent_level names that level, else read again.
int16_t parent_of_level(const IndexUpdate& update, int level, const int32_t* path,
                        NodeImage& parent, int* parent_level);

// Finds a free node (not locked: the record-0 lock covers the index) and
// counts it in use. The scan runs from next free up to the capacity, or to
// the last node the file holds when it ends before, and then from node 1.
// Returns 0 or 31.
int16_t allocate_node(IndexUpdate* update, int32_t* node);

// Ends an update: a status above 0 other than 33 is shown with site and
// marks the index damaged, a changed header is written back, record 0 is
// released. Returns status (or the header write's code when status was 0).
// It is note_index_failure followed by end_index_update.
int16_t finish_index_update(IndexUpdate* update, int16_t status, int16_t site);
// Shows a status above 0 other than 33 with site and marks the index
// damaged (a header marked already stays unchanged). Returns status.
int16_t note_index_failure(IndexUpdate* update, int16_t status, int16_t site);
// Writes the header back when it changed (a failure is shown with site and
// returned when status was 0) and releases record 0. Returns status.
int16_t end_index_update(IndexUpdate* update, int16_t status, int16_t site);

// The node work of an insertion and of a removal inside an update that has
// begun, on an index whose header is usable and carries no damage mark,
// with a key of exactly K bytes. They change the header in the update but
// neither show, mark nor write it: they return the status that the update
// is to be ended with. remove_steps answers 33 for an empty index and may
// overwrite key with the successor that replaced it in an inner node.
int16_t insert_steps(IndexUpdate* update, std::span<const uint8_t> key);
int16_t remove_steps(IndexUpdate* update, std::span<uint8_t> key);

// The re-key of a put: removes old_key and inserts new_key under one hold
// of the index's record-0 lock, with one header read and at most one header
// write. Messages, damage marks and results are those of delete_key(old_key)
// followed by insert_key(new_key), which it falls back to when the index is
// marked, unusable or the keys do not have its key length. Returns the
// insertion's result.
int16_t replace_key(std::span<uint8_t> old_key, std::span<const uint8_t> new_key, int16_t handle);

// The leaf that a search for the next key (mode 1) ended in, kept per
// handle, so that a scan in key order reads no node for the keys that
// follow in the same leaf. keep_leaf keeps node (node_length bytes, read
// and checked under the header given); kept_leaf_next answers a search for
// the key after search from the kept leaf when the header just read under
// the record-0 lock is the one the leaf was kept under (same change count,
// root, height and parameters) and the leaf holds both a key not greater
// than search and one greater: the first greater one is then the answer a
// search from the root gives, copied to found. Otherwise false: search
// from the root. forget_kept_leaf drops what a handle kept (its file is
// closed or another is opened under it).
void keep_leaf(int16_t handle, const IndexHeader& header, uint16_t node_length, int32_t node,
               const uint8_t* bytes);
bool kept_leaf_next(int16_t handle, const IndexHeader& header, uint16_t node_length,
                    const uint8_t* search, uint8_t* found);
void forget_kept_leaf(int16_t handle);
// The keys of the kept leaf that follow key (its first K bytes; key holds
// at least K), in order, copied one after the other into out (room bytes):
// their count, and K in *key_length. Only right after a find_key mode 1 on
// the handle that returned a record: the leaf is then the one that search
// read or checked under the record-0 lock, so these keys are the ones that
// followed the key found at that moment. 0 when no leaf is kept.
int kept_leaf_keys_after(int16_t handle, std::span<const uint8_t> key, uint8_t* out, size_t room,
                         int* key_length);

// Work buffers of one call, given back at its end. Buffers that fit in
// kInlineBytes live in the object itself (on the caller's stack), so a
// search or an update with nodes of the usual few kilobytes costs no heap
// walk; larger ones come from the system heap, and running out of heap is
// fatal. The bytes are not cleared: every caller reads a node into its
// buffer or fills it before use.
class IndexBuffers {
 public:
  IndexBuffers(int count, uint32_t size, int16_t site);
  ~IndexBuffers();
  IndexBuffers(const IndexBuffers&) = delete;
  IndexBuffers& operator=(const IndexBuffers&) = delete;
  uint8_t* operator[](int i) const { return block_ + static_cast<size_t>(i) * size_; }

 private:
  static constexpr uint32_t kInlineBytes = 16384;
  uint8_t* block_ = nullptr;
  uint32_t size_ = 0;
  bool from_heap_ = false;
  alignas(8) uint8_t inline_[kInlineBytes];
};
