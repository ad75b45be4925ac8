// Removal of a key value from a key index. A key of an inner node is
// replaced by its successor, the first key of the leaf reached, and the
// successor is removed from that leaf instead. A node left with fewer than
// M / 2 keys borrows one through its parent or merges with a neighbour;
// merges may climb up to the root, which shrinks when its last key goes.
#include <cstring>
#include <utility>

#include "datafiles/file_reporter.h"
#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"

namespace {

// Per level the node and the child position taken below it.
struct DeletePath {
  int32_t node[kMaxIndexLevels + 1] = {};
  int child[kMaxIndexLevels + 1] = {};
};

// The left part takes the separator, the right part's child 0 and all of
// its entries.
void merge_into_left(NodeImage& left, const NodeImage& right, const NodeImage& parent,
                     int separator, int key_length) {
  const int l = left.count();
  const int r = right.count();
  std::memcpy(left.key(l + 1), parent.key(separator), key_length);
  left.set_child(l + 1, right.child(0));
  std::memcpy(left.entry(l + 2), right.entry(1), static_cast<size_t>(r * right.entry_size()));
  left.set_count(l + 1 + r);
}

}  // namespace

int16_t delete_key(std::span<uint8_t> key, int16_t handle) {
  IndexUpdate update;
  const int16_t result = begin_index_update(handle, &update);
  if (result != 0) return result;
  const IndexHeader& header = update.header;
  if (header.damage_mark == kIndexDamaged || !index_header_usable(header, update.node_length)) {
    return finish_index_update(&update, record_status::kIndexDamaged, kSiteDeleteKey);
  }
  if (key.size() != static_cast<size_t>(header.key_length)) {
    // Not a key of this index; nothing was touched.
    unlock_record(0, handle);
    char name[16];
    record_file_name(handle, name, sizeof name);
    return report_file_message(kSiteDeleteKey, record_status::kNoFieldEntry, name);
  }
  return finish_index_update(&update, remove_steps(&update, key), kSiteDeleteKey);
}

int16_t remove_steps(IndexUpdate* update_in, std::span<uint8_t> key) {
  IndexUpdate& update = *update_in;
  IndexHeader& header = update.header;
  const int key_length = header.key_length;
  const int half = header.max_keys / 2;
  if (header.height == 0) return record_status::kKeyNotFound;
  int16_t result = 0;
  const uint32_t work_size = update.node_length + 2u * key_length + 8u;
  IndexBuffers buffers(4, work_size, kSiteDeleteKey);
  NodeImage node(buffers[0], key_length);
  NodeImage parent(buffers[1], key_length);
  NodeImage right(buffers[2], key_length);
  NodeImage left(buffers[3], key_length);

  // Descend to the leaf, going left of the first key greater than the one
  // sought; an equal key on the way is remembered. The descent leaves the
  // leaf's image in node and its parent's in parent, and keeps a copy of a
  // higher node that holds the key, so that none of them is read twice.
  DeletePath path;
  int found_level = 0;
  int found_position = 0;
  int parent_level = 0;  // the level whose image parent holds, 0 none
  NodeImage& found_copy = left;
  int32_t number = header.root;
  for (int level = 1; level <= header.height; ++level) {
    result = descend_level(update, level, number, path.node, node, parent, &parent_level);
    if (result != 0) return result;
    const int n = node.count();
    const int less = keys_less_than(node, n, key.data(), key_length);
    if (less < n && compare_keys(node.key(less + 1), key.data(), key_length) == 0) {
      found_level = level;
      found_position = less + 1;
      if (level < header.height - 1) {
        std::memcpy(found_copy.bytes(), node.bytes(), update.node_length);
      }
    }
    const int child = keys_not_greater(node, n, key.data(), key_length);
    path.child[level] = child;
    number = node.child(child);
  }
  if (found_level == 0) {
    return record_status::kKeyNotFound;
  }

  // The leaf's image is in the node buffer.
  int position = found_position;
  if (found_level < header.height) {
    if (node.count() < 1) {
      return record_status::kIndexDamaged;
    }
    std::memcpy(key.data(), node.key(1), key_length);
    NodeImage& inner = found_level == header.height - 1 ? parent : found_copy;
    std::memcpy(inner.key(found_position), key.data(), key_length);
    result = write_node(update, path.node[found_level], inner.bytes());
    if (result != 0) return result;
    // Only a broken tree names a node twice; its kept image would be stale.
    if (&inner != &parent && parent_level != 0 &&
        path.node[parent_level] == path.node[found_level]) {
      parent_level = 0;
    }
    position = 1;
  }

  for (int level = header.height; level >= 1; --level) {
    if (!node.remove_entry(position)) return record_status::kIndexDamaged;
    const int n = node.count();
    if (n >= half || (level == 1 && n > 0)) {
      result = write_node(update, path.node[level], node.bytes());
      return result;
    }
    if (level == 1) {
      // The root has lost its last key.
      const int32_t old_root = path.node[1];
      const int32_t below = header.height > 1 ? node.child(0) : 0;
      result = free_node(update, old_root, node.bytes());
      if (result != 0) return result;
      header.nodes_in_use -= 1;
      header.root = below;
      header.height -= 1;
      header.next_free = below == 0 ? 1 : old_root;
      update.header_changed = true;
      return 0;
    }

    // Underflow: a neighbour under the same parent lends a key or is merged.
    // The parent of the leaf is still in its buffer from the descent.
    result = parent_of_level(update, level, path.node, parent, &parent_level);
    if (result != 0) return result;
    const int q = path.child[level - 1];
    const int parent_count = parent.count();
    // The parent read again holds what the descent saw, unless the tree
    // named it twice.
    if (q > parent_count) return record_status::kIndexDamaged;
    const int32_t left_number = q > 0 ? parent.child(q - 1) : 0;
    const int32_t right_number = q < parent_count ? parent.child(q + 1) : 0;
    if ((left_number == 0 && right_number == 0) ||
        node_on_path(path.node + 1, header.height, left_number) ||
        node_on_path(path.node + 1, header.height, right_number)) {
      return record_status::kIndexDamaged;
    }
    int right_count = 0;
    if (right_number != 0) {
      if (!node_number_valid(header, right_number)) {
        return record_status::kIndexDamaged;
      }
      result = read_node(update, right_number, right.bytes());
      if (result != 0) return result;
      right_count = right.count();
    }
    const bool merge_right = right_number != 0 && right_count <= half;
    int left_count = 0;
    if (!merge_right && left_number != 0) {
      if (!node_number_valid(header, left_number)) {
        return record_status::kIndexDamaged;
      }
      result = read_node(update, left_number, left.bytes());
      if (result != 0) return result;
      left_count = left.count();
    }
    const bool merge_left = !merge_right && left_number != 0 && left_count <= half;

    if (!merge_right && !merge_left) {
      const bool from_right = right_number != 0;
      if (!(from_right ? rotate_left(node, right, parent, q + 1, key_length)
                       : rotate_right(left, node, parent, q, key_length))) {
        return record_status::kIndexDamaged;
      }
      result = write_node(update, path.node[level - 1], parent.bytes());
      if (result == 0) result = write_node(update, path.node[level], node.bytes());
      if (result == 0) {
        result = from_right ? write_node(update, right_number, right.bytes())
                            : write_node(update, left_number, left.bytes());
      }
      return result;
    }

    // Merge the pair (L, R) around the separator between them.
    NodeImage& left_part = merge_right ? node : left;
    NodeImage& right_part = merge_right ? right : node;
    const int32_t left_part_number = merge_right ? path.node[level] : left_number;
    const int32_t right_part_number = merge_right ? right_number : path.node[level];
    const int separator = merge_right ? q + 1 : q;
    merge_into_left(left_part, right_part, parent, separator, key_length);
    result = write_node(update, left_part_number, left_part.bytes());
    if (result == 0) result = free_node(update, right_part_number, right_part.bytes());
    if (result != 0) return result;
    header.next_free = right_part_number;
    header.nodes_in_use -= 1;
    update.header_changed = true;

    if (level - 1 == 1 && parent_count == 1) {
      // The root's only key came down: the merged node is the new root.
      const int32_t old_root = path.node[1];
      result = free_node(update, old_root, parent.bytes());
      if (result != 0) return result;
      header.root = left_part_number;
      header.height -= 1;
      header.next_free = old_root;
      header.nodes_in_use -= 1;
      return 0;
    }

    // Take the separator out of the parent, one level up.
    std::swap(node, parent);
    parent_level = 0;
    position = separator;
  }
  return record_status::kIndexDamaged;
}
