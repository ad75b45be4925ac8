// The leaf of the last search for a next key, per handle (index_internal.h).
// A report walks an index in key order, one find_key mode 1 per key; most
// of those keys follow in the leaf the search before ended in, and while
// no station has changed the index since, that leaf answers without a
// node read. The header is still read under the record-0 lock for every
// search, so the lock protocol toward other stations is unchanged.
#include <cstring>

#include "datafiles/index_internal.h"
#include "system/sys_call.h"

namespace {

// Nodes longer than this are not kept (the usual ones are 1 to 2 KB).
constexpr uint16_t kKeptNodeBytes = 4096;

struct KeptLeaf {
  bool valid = false;
  int32_t node = 0;
  uint16_t node_length = 0;
  IndexHeader header;  // the header the leaf was read under
  alignas(8) uint8_t bytes[kKeptNodeBytes];
};

KeptLeaf g_kept[kHandleCount];

bool same_tree(const IndexHeader& a, const IndexHeader& b) {
  return a.change_count == b.change_count && a.root == b.root && a.height == b.height &&
         a.capacity == b.capacity && a.key_length == b.key_length && a.max_keys == b.max_keys;
}

}  // namespace

void keep_leaf(int16_t handle, const IndexHeader& header, uint16_t node_length, int32_t node,
               const uint8_t* bytes) {
  if (handle < 0 || handle >= kHandleCount) return;
  KeptLeaf& kept = g_kept[handle];
  kept.valid = false;
  if (node_length > kKeptNodeBytes) return;
  std::memcpy(kept.bytes, bytes, node_length);
  kept.node = node;
  kept.node_length = node_length;
  kept.header = header;
  kept.valid = true;
}

bool kept_leaf_next(int16_t handle, const IndexHeader& header, uint16_t node_length,
                    const uint8_t* search, uint8_t* found) {
  if (handle < 0 || handle >= kHandleCount) return false;
  const KeptLeaf& kept = g_kept[handle];
  if (!kept.valid || kept.node_length != node_length || !same_tree(kept.header, header)) {
    return false;
  }
  const int key_length = header.key_length;
  const NodeImage node(const_cast<uint8_t*>(kept.bytes), key_length);
  const int n = node.count();
  // Keys i and i + 1 of a leaf are neighbours in the whole tree's order:
  // no subtree lies between them. With key i not greater than the search
  // key and key i + 1 greater, key i + 1 is the next key of the index.
  const int i = keys_not_greater(node, n, search, key_length);
  if (i < 1 || i >= n) return false;
  std::memcpy(found, node.key(i + 1), static_cast<size_t>(key_length));
  return true;
}

int kept_leaf_keys_after(int16_t handle, std::span<const uint8_t> key, uint8_t* out, size_t room,
                         int* key_length) {
  *key_length = 0;
  if (handle < 0 || handle >= kHandleCount) return 0;
  const KeptLeaf& kept = g_kept[handle];
  const int length = kept.header.key_length;
  if (!kept.valid || length <= 0 || key.size() < static_cast<size_t>(length)) return 0;
  *key_length = length;
  const NodeImage node(const_cast<uint8_t*>(kept.bytes), length);
  const int n = node.count();
  const size_t width = static_cast<size_t>(length);
  int count = 0;
  for (int i = keys_not_greater(node, n, key.data(), length) + 1;
       i <= n && static_cast<size_t>(count + 1) * width <= room; ++i, ++count) {
    std::memcpy(out + static_cast<size_t>(count) * width, node.key(i), width);
  }
  return count;
}

void forget_kept_leaf(int16_t handle) {
  if (handle >= 0 && handle < kHandleCount) g_kept[handle].valid = false;
}
