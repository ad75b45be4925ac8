// The search of a key index. It costs the lock, the header, one node read
// per level and the unlock. Searches share the index's record-0 lock with
// each other; a change takes it alone, so a search still never sees a
// half-finished update.
#include <cstring>

#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "system/bytes.h"

namespace {
constexpr int16_t kSiteFindKey = 52;
}  // namespace

int32_t find_key(std::span<uint8_t> key, int16_t prefix_length, int16_t mode, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return -status::kBadHandle;
  const uint16_t node_length = entry->record_length;
  const int16_t lock = lock_record_shared_waiting(0, handle);
  if (lock != 0) return -lock;
  uint8_t header_bytes[index_header::kSize];
  int16_t result = sys_read(header_bytes, 0, index_header::kSize, handle);
  if (result != 0) {
    unlock_record(0, handle);
    return -result;
  }
  const IndexHeader header = decode_index_header(header_bytes);
  const bool usable = index_header_usable(header, node_length);
  const int key_length = usable ? header.key_length : 0;

  // The caller's buffer beyond the prefix reads as zeros.
  size_t prefix = prefix_length < 0 ? 0 : static_cast<size_t>(prefix_length);
  if (usable && prefix > static_cast<size_t>(key_length)) prefix = static_cast<size_t>(key_length);
  if (prefix > key.size()) prefix = key.size();
  const size_t clear_end = usable && static_cast<size_t>(key_length) < key.size()
                               ? static_cast<size_t>(key_length)
                               : key.size();
  if (clear_end > prefix) std::memset(key.data() + prefix, 0, clear_end - prefix);

  if (usable && header.height == 0) {
    unlock_record(0, handle);
    return -record_status::kKeyNotFound;
  }
  if (!usable || header.damage_mark == kIndexDamaged || header.root < 1) {
    unlock_record(0, handle);
    return -record_status::kIndexDamaged;
  }

  // One block: the node, the search key, the result. The search key is the
  // caller's key padded with zeros to K bytes; the result starts at zeros.
  IndexBuffers buffers(1, node_length + 2u * static_cast<uint32_t>(key_length), kSiteFindKey);
  uint8_t* node_bytes = buffers[0];
  uint8_t* search = node_bytes + node_length;
  uint8_t* found = search + key_length;
  const size_t given = key.size() < static_cast<size_t>(key_length) ? key.size() : key_length;
  std::memcpy(search, key.data(), given);
  std::memset(search + given, 0, static_cast<size_t>(key_length) - given);
  std::memset(found, 0, static_cast<size_t>(key_length));
  const bool known_mode = mode == kFindAtOrAfter || mode == kFindAfter || mode == kFindBefore;

  NodeImage node(node_bytes, key_length);
  int32_t number = header.root;
  int32_t path[kMaxIndexLevels] = {};
  // The next key of a scan in key order, from the leaf the last one ended in.
  const bool from_kept_leaf =
      mode == kFindAfter && kept_leaf_next(handle, header, node_length, search, found);
  // A search for the next key from the root keeps the leaf it ends in
  // anew, or none: what the handle kept before never outlives it.
  if (mode == kFindAfter && !from_kept_leaf) forget_kept_leaf(handle);
  for (int level = 0; !from_kept_leaf && known_mode && level < header.height && number != 0;
       ++level) {
    // A node outside the file, met twice on the way down, free or counting
    // more keys than it holds: the tree is broken.
    if (!node_number_valid(header, number) || node_on_path(path, level, number)) {
      unlock_record(0, handle);
      return -record_status::kIndexDamaged;
    }
    path[level] = number;
    result = sys_read(node_bytes, number, node_length, handle);
    if (result == status::kShortTransfer) result = record_status::kIndexDamaged;
    if (result == 0) result = check_node_image(header, node_bytes);
    if (result != 0) {
      unlock_record(0, handle);
      return -result;
    }
    const int n = node.count();
    int child = 0;
    if (mode == kFindBefore) {
      // The last key less than the search key is left of the first key not less.
      const int i = keys_less_than(node, n, search, key_length);
      if (i > 0) std::memcpy(found, node.key(i), key_length);
      child = i;
    } else if (mode == kFindAtOrAfter) {
      const int i = keys_less_than(node, n, search, key_length);
      if (i < n) {
        std::memcpy(found, node.key(i + 1), key_length);
        if (compare_keys(node.key(i + 1), search, key_length) == 0) break;
      }
      child = i;
    } else {
      const int i = keys_not_greater(node, n, search, key_length);
      if (i < n) std::memcpy(found, node.key(i + 1), key_length);
      child = i;
      if (level == header.height - 1) keep_leaf(handle, header, node_length, number, node_bytes);
    }
    number = node.child(child);
  }
  unlock_record(0, handle);

  int32_t record = get_be32s(found + key_length - 4);
  // Nothing found leaves the result at zeros, record number 0.
  if (record < 1 || (mode == kFindAtOrAfter && std::memcmp(found, search, prefix) != 0)) {
    record = -record_status::kKeyNotFound;
  }
  std::memcpy(key.data(), found, given);
  return record;
}
