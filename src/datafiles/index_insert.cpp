// Insertion of a key value into a key index. A full node first tries to
// pass one key through its parent to a neighbour with room (the left one
// first), which changes nothing above the parent; only when both are full
// is it split, and the split may climb to a new root.
#include <cstring>
#include <utility>

#include "datafiles/file_reporter.h"
#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"
#include "system/bytes.h"

namespace {

// The path of one descent: per level the node, the position of the child
// taken (keys less than the new key), and the neighbours of that level's
// node under the same parent (0: none).
struct InsertPath {
  int32_t node[kMaxIndexLevels + 1] = {};
  int position[kMaxIndexLevels + 1] = {};
  int32_t left[kMaxIndexLevels + 1] = {};
  int32_t right[kMaxIndexLevels + 1] = {};
};

int16_t show_insert_failure(int16_t handle, int16_t code) {
  char name[16];
  record_file_name(handle, name, sizeof name);
  return report_file_message(kSiteInsertKey, code, name);
}


}  // namespace

int16_t insert_key(std::span<const uint8_t> key, int16_t handle) {
  IndexUpdate update;
  const int16_t result = begin_index_update(handle, &update);
  if (result != 0) return show_insert_failure(handle, result);
  const IndexHeader& header = update.header;
  if (header.damage_mark == kIndexDamaged) {
    unlock_record(0, handle);
    return record_status::kIndexDamaged;
  }
  if (!index_header_usable(header, update.node_length)) {
    return finish_index_update(&update, record_status::kIndexDamaged, kSiteInsertKey);
  }
  if (key.size() != static_cast<size_t>(header.key_length)) {
    // A key of another length cannot be this index's; nothing was touched.
    unlock_record(0, handle);
    return show_insert_failure(handle, record_status::kNoFieldEntry);
  }
  return finish_index_update(&update, insert_steps(&update, key), kSiteInsertKey);
}

int16_t insert_steps(IndexUpdate* update_in, std::span<const uint8_t> key) {
  IndexUpdate& update = *update_in;
  IndexHeader& header = update.header;
  const int key_length = header.key_length;
  const int max_keys = header.max_keys;
  int16_t result = 0;
  const uint32_t work_size = update.node_length + 2u * key_length + 8u;
  IndexBuffers buffers(4, work_size, kSiteInsertKey);
  NodeImage node(buffers[0], key_length);
  NodeImage parent(buffers[1], key_length);
  NodeImage sibling(buffers[2], key_length);
  uint8_t* entry = buffers[3];
  std::memcpy(entry, key.data(), key_length);
  put_be32(entry + key_length, 0);

  // The descent leaves the leaf's image in node and its parent's in parent:
  // a key passed to a neighbour, or a split of the leaf, needs the parent,
  // and nothing writes it before then, so it is not read again.
  InsertPath path;
  int parent_level = 0;  // the level whose image parent holds, 0 none
  int32_t number = header.root;
  for (int level = 1; level <= header.height; ++level) {
    result = descend_level(update, level, number, path.node, node, parent, &parent_level);
    if (result != 0) return result;
    const int n = node.count();
    const int p = keys_less_than(node, n, key.data(), key_length);
    path.position[level] = p;
    if (level < kMaxIndexLevels) {
      path.left[level + 1] = p > 0 ? node.child(p - 1) : 0;
      path.right[level + 1] = p < n ? node.child(p + 1) : 0;
    }
    number = node.child(p);
  }

  // The leaf's image is in the node buffer. A split that climbs takes the
  // parent's image from the descent; levels above it are read again.
  int level = header.height;
  for (; level >= 1; --level) {
    if (level < header.height) {
      if (parent_level == level) {
        std::swap(node, parent);
        parent_level = 0;
      } else {
        result = read_node(update, path.node[level], node.bytes());
        if (result != 0) return result;
      }
    }
    // A node re-read here holds what the descent saw, unless the tree named
    // it twice; then the position may lie beyond its count.
    if (!node.insert_entry(path.position[level] + 1, entry)) return record_status::kIndexDamaged;
    if (node.count() <= max_keys) {
      result = write_node(update, path.node[level], node.bytes());
      return result;
    }

    if (level > 1) {
      int32_t neighbour = 0;
      bool to_left = false;
      for (const bool left : {true, false}) {
        const int32_t candidate = left ? path.left[level] : path.right[level];
        if (candidate == 0) continue;
        if (!node_number_valid(header, candidate) ||
            node_on_path(path.node + 1, header.height, candidate)) {
          return record_status::kIndexDamaged;
        }
        result = read_node(update, candidate, sibling.bytes());
        if (result != 0) return result;
        if (sibling.count() < max_keys) {
          neighbour = candidate;
          to_left = left;
          break;
        }
      }
      if (neighbour != 0) {
        result = parent_of_level(update, level, path.node, parent, &parent_level);
        if (result != 0) return result;
        const int q = path.position[level - 1];
        if (q > parent.count() || (to_left ? q < 1 : q + 1 > parent.count()) ||
            !(to_left ? rotate_left(sibling, node, parent, q, key_length)
                      : rotate_right(node, sibling, parent, q + 1, key_length))) {
          return record_status::kIndexDamaged;
        }
        result = write_node(update, path.node[level - 1], parent.bytes());
        if (result == 0) result = write_node(update, path.node[level], node.bytes());
        if (result == 0) result = write_node(update, neighbour, sibling.bytes());
        return result;
      }
    }

    // Split: the node keeps keys 1 to h, key h + 1 goes up with the new
    // node as its right child, the new node takes the rest.
    int32_t fresh_number = 0;
    result = allocate_node(&update, &fresh_number);
    if (result != 0) return result;
    const int count = node.count();
    const int h = (max_keys + 1) / 2;
    NodeImage& fresh = sibling;
    std::memset(fresh.bytes(), 0, work_size);
    fresh.set_child(0, node.child(h + 1));
    std::memcpy(fresh.entry(1), node.entry(h + 2),
                static_cast<size_t>((count - h - 1) * node.entry_size()));
    fresh.set_count(count - h - 1);
    std::memcpy(entry, node.key(h + 1), key_length);
    put_be32(entry + key_length, static_cast<uint32_t>(fresh_number));
    node.set_count(h);
    node.clear_after(h, static_cast<int>(work_size));
    result = write_node(update, path.node[level], node.bytes());
    if (result == 0) result = write_node(update, fresh_number, fresh.bytes());
    if (result != 0) return result;
    // Only a broken tree names a node twice; its kept image would be stale.
    if (parent_level != 0 && (path.node[parent_level] == path.node[level] ||
                              path.node[parent_level] == fresh_number)) {
      parent_level = 0;
    }
  }

  // The root was split, or the index was empty: a new root of one key.
  int32_t root = 0;
  result = allocate_node(&update, &root);
  if (result != 0) return result;
  std::memset(node.bytes(), 0, work_size);
  node.set_child(0, header.root);
  std::memcpy(node.entry(1), entry, node.entry_size());
  node.set_count(1);
  result = write_node(update, root, node.bytes());
  if (result != 0) return result;
  header.root = root;
  header.height += 1;
  if (header.height > header.max_height) result = record_status::kIndexDamaged;
  return result;
}
