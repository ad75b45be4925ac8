// Index header, node images, node allocation and the frame of every index
// update.
#include <cstdint>
#include <cstring>
#include <utility>

#include "datafiles/file_reporter.h"
#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"
#include "datafiles/record_scan.h"
#include "datafiles/record_wait.h"
#include "system/bytes.h"
#include "system/heap.h"

// The header is stored big-endian at fixed offsets. Most fields are read as signed values, so a
// damaged header can yield negative numbers; index_header_usable has to pass before they are used
// as sizes or node numbers.
IndexHeader decode_index_header(const uint8_t* bytes) {
  IndexHeader header;
  header.next_free = get_be32s(bytes + index_header::kNextFree);
  header.nodes_in_use = get_be32s(bytes + index_header::kNodesInUse);
  header.capacity = get_be32s(bytes + index_header::kCapacity);
  header.unused = get_be32s(bytes + index_header::kUnused);
  header.root = get_be32s(bytes + index_header::kRoot);
  header.height = get_be16s(bytes + index_header::kHeight);
  header.key_length = get_be16s(bytes + index_header::kKeyLength);
  header.max_keys = get_be16s(bytes + index_header::kMaxKeys);
  header.max_height = get_be16s(bytes + index_header::kMaxHeight);
  header.damage_mark = static_cast<char>(bytes[index_header::kDamageMark]);
  header.change_count = get_be24(bytes + index_header::kChangeCount);
  return header;
}

// Only the named fields are overwritten. end_index_update encodes into the bytes that
// begin_index_update read, so any byte outside these fields goes back to disk as it was.
void encode_index_header(const IndexHeader& header, uint8_t* bytes) {
  put_be32(bytes + index_header::kNextFree, static_cast<uint32_t>(header.next_free));
  put_be32(bytes + index_header::kNodesInUse, static_cast<uint32_t>(header.nodes_in_use));
  put_be32(bytes + index_header::kCapacity, static_cast<uint32_t>(header.capacity));
  put_be32(bytes + index_header::kUnused, static_cast<uint32_t>(header.unused));
  put_be32(bytes + index_header::kRoot, static_cast<uint32_t>(header.root));
  put_be16(bytes + index_header::kHeight, static_cast<uint16_t>(header.height));
  put_be16(bytes + index_header::kKeyLength, static_cast<uint16_t>(header.key_length));
  put_be16(bytes + index_header::kMaxKeys, static_cast<uint16_t>(header.max_keys));
  put_be16(bytes + index_header::kMaxHeight, static_cast<uint16_t>(header.max_height));
  bytes[index_header::kDamageMark] = static_cast<uint8_t>(header.damage_mark);
  put_be24(bytes + index_header::kChangeCount, header.change_count % kChangeCountModulo);
}

int NodeImage::count() const { return get_be16(bytes_ + index_node::kCount); }

void NodeImage::set_count(int n) { put_be16(bytes_ + index_node::kCount, static_cast<uint16_t>(n)); }

// Child 0 lies left of key 1 and child i right of key i, so a node with n keys has children 0 to
// n. Entry i holds key i together with child i; child 0 belongs to no entry.
int32_t NodeImage::child(int i) const {
  return get_be32s(bytes_ + node_child_offset(i, key_length_));
}

void NodeImage::set_child(int i, int32_t node) {
  put_be32(bytes_ + node_child_offset(i, key_length_), static_cast<uint32_t>(node));
}

// Entries i to n move up one place: with 5 entries and i = 3, three of them move to 4 to 6.
// Position n + 1 appends and moves nothing. Only the position is checked, so the buffer must have
// room for one more entry.
bool NodeImage::insert_entry(int i, const uint8_t* entry_bytes) {
  const int n = count();
  if (i < 1 || i > n + 1) return false;
  const int size = entry_size();
  std::memmove(entry(i + 1), entry(i), static_cast<size_t>((n - i + 1) * size));
  std::memcpy(entry(i), entry_bytes, static_cast<size_t>(size));
  set_count(n + 1);
  return true;
}

// Drops key i and the child to its right; child 0 stays. With 5 entries and i = 2, entries 3 to 5
// move down and the old fifth place is zeroed.
bool NodeImage::remove_entry(int i) {
  const int n = count();
  if (i < 1 || i > n) return false;
  const int size = entry_size();
  std::memmove(entry(i), entry(i + 1), static_cast<size_t>((n - i) * size));
  std::memset(entry(n), 0, static_cast<size_t>(size));
  set_count(n - 1);
  return true;
}

void NodeImage::clear_after(int n, int length) {
  const int from = node_key_offset(n + 1, key_length_);
  if (from < length) std::memset(bytes_ + from, 0, static_cast<size_t>(length - from));
}

// Tests whether the numbers are consistent enough to compute offsets and bound node reads. Four
// bytes is the least key length because make_key ends each key with a four-byte record number. A
// root of 0 passes, although read_node refuses node 0.
bool index_header_usable(const IndexHeader& header, uint16_t node_length) {
  if (header.key_length < 4 || header.max_keys < 2) return false;
  if (node_length_for(header.max_keys, header.key_length) > node_length) return false;
  if (header.height < 0 || header.height > kMaxIndexLevels) return false;
  if (header.capacity < 0 || header.root < 0 || header.root > header.capacity) return false;
  if (header.nodes_in_use < 0 || header.nodes_in_use > header.capacity) return false;
  return true;
}

bool node_on_path(const int32_t* path, int levels, int32_t node) {
  for (int i = 0; i < levels; ++i) {
    if (path[i] == node) return true;
  }
  return false;
}

// On 0 the caller holds the record-0 lock and must release it, normally through end_index_update.
// On any other result the lock is not held and the update must not be ended.
int16_t begin_index_update(int16_t handle, IndexUpdate* update) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  update->handle = handle;
  update->node_length = entry->record_length;
  update->header_changed = false;
  update->nodes_written = false;
  // The lock comes before the read, so that no other station can change the header between this
  // read and the write that ends the update.
  int16_t result = lock_record_waiting(0, handle);
  if (result != 0) return result;
  result = sys_read(update->header_bytes, 0, index_header::kSize, handle);
  if (result != 0) {
    unlock_record(0, handle);
    return result;
  }
  update->header = decode_index_header(update->header_bytes);
  return 0;
}

int16_t check_node_image(const IndexHeader& header, const uint8_t* bytes) {
  // A count beyond the node's room would run the scans and moves past its
  // end; a free node (0xFF over its first bytes) counts 65535.
  if (get_be16(bytes + index_node::kCount) > static_cast<uint16_t>(header.max_keys)) {
    return record_status::kIndexDamaged;
  }
  return 0;
}

int16_t read_node(const IndexUpdate& update, int32_t node, uint8_t* buffer) {
  // Record 0 is the header, so nodes count from 1.
  if (node < 1 || node > update.header.capacity) return record_status::kIndexDamaged;
  const int16_t result = sys_read(buffer, node, update.node_length, update.handle);
  // A node beyond the end of the file was never written: the pointer to it
  // is broken, not the disk.
  if (result == status::kShortTransfer) return record_status::kIndexDamaged;
  if (result != 0) return result;
  return check_node_image(update.header, buffer);
}

// Moves one key from right to left through the parent. With left 10 20, separator 30 and right 40
// 50 60, the result is left 10 20 30, separator 40, right 50 60. Left needs room for a key and
// right must have one. Only the images change; the caller still has to write all three nodes.
bool rotate_left(NodeImage& left, NodeImage& right, NodeImage& parent, int separator,
                 int key_length) {
  const int l = left.count();
  std::memcpy(left.key(l + 1), parent.key(separator), key_length);
  left.set_child(l + 1, right.child(0));
  left.set_count(l + 1);
  std::memcpy(parent.key(separator), right.key(1), key_length);
  // Child 1 must move to place 0 first, because remove_entry drops it along with key 1.
  right.set_child(0, right.child(1));
  return right.remove_entry(1);
}

// The mirror of rotate_left: left 10 20 30, separator 40 and right 50 become left 10 20, separator
// 30, right 40 50.
bool rotate_right(NodeImage& left, NodeImage& right, NodeImage& parent, int separator,
                  int key_length) {
  const int l = left.count();
  const int r = right.count();
  std::memmove(right.entry(2), right.entry(1), static_cast<size_t>(r * right.entry_size()));
  std::memcpy(right.key(1), parent.key(separator), key_length);
  // The old child 0 now stands right of the key that came down, so it is copied before its place
  // takes left's last child.
  right.set_child(1, right.child(0));
  right.set_child(0, left.child(l));
  right.set_count(r + 1);
  std::memcpy(parent.key(separator), left.key(l), key_length);
  return left.remove_entry(l);
}

// Reads the node for one level of a descent and records it in path, which counts from 1 at the
// root. The node read before becomes the parent without a second read.
int16_t descend_level(const IndexUpdate& update, int level, int32_t number, int32_t* path,
                      NodeImage& node, NodeImage& parent, int* parent_level) {
  // A number already on the path means the pointers form a loop, which would otherwise keep the
  // descent going round.
  if (!node_number_valid(update.header, number) || node_on_path(path + 1, level - 1, number)) {
    return record_status::kIndexDamaged;
  }
  path[level] = number;
  if (level > 1) {
    std::swap(node, parent);
    *parent_level = level - 1;
  }
  return read_node(update, number, node.bytes());
}

// Reads the parent only if the image holds another level, as it does once work moves further up
// than the last descent step. Level must be at least 2.
int16_t parent_of_level(const IndexUpdate& update, int level, const int32_t* path,
                        NodeImage& parent, int* parent_level) {
  if (*parent_level == level - 1) return 0;
  const int16_t result = read_node(update, path[level - 1], parent.bytes());
  if (result != 0) return result;
  *parent_level = level - 1;
  return 0;
}

int16_t write_node(const IndexUpdate& update, int32_t node, const uint8_t* buffer) {
  // Counted before the write: a write that fails part way has changed the
  // node as much as one that succeeds.
  update.nodes_written = true;
  return sys_write(buffer, node, update.node_length, update.handle);
}

// The fill makes the count read as 65535, so read_node refuses the node from then on. The buffer's
// contents are lost, and the header's nodes_in_use and next_free stay as they are.
int16_t free_node(const IndexUpdate& update, int32_t node, uint8_t* buffer) {
  std::memset(buffer, kDeletedByte, update.node_length);
  return write_node(update, node, buffer);
}

// Searches from next_free to the capacity, then from 1 up to the start: with capacity 10 and
// next_free 7, nodes 7 to 10 and then 1 to 6. The node itself is not written here, and the header
// change reaches the disk only in end_index_update.
int16_t allocate_node(IndexUpdate* update, int32_t* node) {
  IndexHeader& header = update->header;
  if (header.nodes_in_use >= header.capacity) return record_status::kFileFull;
  int32_t start = header.next_free;
  // After the last node was handed out, next_free is capacity + 1, which wraps to 1 here.
  if (start < 1 || start > header.capacity) start = 1;
  int32_t found = 0;
  RecordScan scan(update->handle, 1, header.capacity, true);
  // A node that lies beyond the end of the file (a short read) ends a pass:
  // so do all after it, however high the header puts the capacity.
  int64_t candidate = start;
  for (; candidate <= header.capacity && found == 0; ++candidate) {
    const int16_t in_use = scan.in_use(static_cast<int32_t>(candidate));
    if (in_use == 0) found = static_cast<int32_t>(candidate);
    if (in_use == status::kShortTransfer) break;
  }
  for (candidate = 1; candidate < start && found == 0; ++candidate) {
    const int16_t in_use = scan.in_use(static_cast<int32_t>(candidate));
    if (in_use == 0) found = static_cast<int32_t>(candidate);
    if (in_use == status::kShortTransfer) break;
  }
  if (found == 0) return record_status::kFileFull;
  header.next_free = found < INT32_MAX ? found + 1 : found;
  header.nodes_in_use += 1;
  update->header_changed = true;
  *node = found;
  return 0;
}

// Has to run before end_index_update, which writes the damage mark to disk. Zero, negative
// statuses and a key not found pass through without message or mark.
int16_t note_index_failure(IndexUpdate* update, int16_t status, int16_t site) {
  if (status > 0 && status != record_status::kKeyNotFound) {
    char name[16];
    record_file_name(update->handle, name, sizeof name);
    report_file_message(site, status, name);
    // Nodes may already have been rewritten: the index must be rebuilt. A
    // header that carries the mark already is not written again for it.
    if (update->header.damage_mark != kIndexDamaged) {
      update->header.damage_mark = kIndexDamaged;
      update->header_changed = true;
    }
  }
  return status;
}

int16_t end_index_update(IndexUpdate* update, int16_t status, int16_t site) {
  // A change of the nodes alone rewrites the header too, for its change
  // count: a search that kept a node must learn that the tree changed.
  if (update->header_changed || update->nodes_written) {
    update->header.change_count = (update->header.change_count + 1) % kChangeCountModulo;
    encode_index_header(update->header, update->header_bytes);
    const int16_t result =
        sys_write(update->header_bytes, 0, index_header::kSize, update->handle);
    // An earlier failure keeps its status; a failed header write is reported only when the update
    // had succeeded so far.
    if (result != 0 && status == 0) {
      char name[16];
      record_file_name(update->handle, name, sizeof name);
      report_file_message(site, result, name);
      status = result;
    }
  }
  // Unlocking comes last, so the next station to get the lock reads the new header and change
  // count.
  unlock_record(0, update->handle);
  return status;
}

int16_t finish_index_update(IndexUpdate* update, int16_t status, int16_t site) {
  return end_index_update(update, note_index_failure(update, status, site), site);
}

IndexBuffers::IndexBuffers(int count, uint32_t size, int16_t site) : size_(size) {
  const uint32_t total = static_cast<uint32_t>(count) * size;
  if (total <= kInlineBytes) {
    block_ = inline_;
    return;
  }
  // Checked before the cast to 16 bits, which would turn a total of 70000 into a request for 4464
  // bytes.
  if (total > kHeapLargestBlock) out_of_memory(site, static_cast<int32_t>(total));
  block_ = static_cast<uint8_t*>(heap_alloc(static_cast<uint16_t>(total)));
  if (block_ == nullptr) out_of_memory(site, static_cast<int32_t>(total));
  from_heap_ = true;
}

IndexBuffers::~IndexBuffers() {
  if (from_heap_) heap_free(block_);
}
