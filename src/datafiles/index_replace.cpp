// The re-key of a put: the key made from a record's old values leaves the
// index and the one made from its current values enters it, under one hold
// of the index's record-0 lock. Two separate calls would each lock, read
// the header and unlock; other stations see the same index either way, and
// here they never see it between the two steps.
#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"

int16_t replace_key(std::span<uint8_t> old_key, std::span<const uint8_t> new_key, int16_t handle) {
  IndexUpdate update;
  if (begin_index_update(handle, &update) != 0) {
    // The removal would have returned without a message; the insertion
    // tries on its own and shows what it meets.
    return insert_key(new_key, handle);
  }
  const IndexHeader& header = update.header;
  const size_t key_length = static_cast<size_t>(header.key_length);
  if (header.damage_mark == kIndexDamaged || !index_header_usable(header, update.node_length) ||
      old_key.size() != key_length || new_key.size() != key_length) {
    // A marked or broken index, or keys not of its length: the two calls
    // show their own messages in their own order.
    unlock_record(0, handle);
    delete_key(old_key, handle);
    return insert_key(new_key, handle);
  }
  note_index_failure(&update, remove_steps(&update, old_key), kSiteDeleteKey);
  // A removal that failed part way has marked the index; the insertion
  // then leaves it alone, as insert_key does with a marked index.
  int16_t result = record_status::kIndexDamaged;
  if (update.header.damage_mark != kIndexDamaged) {
    result = note_index_failure(&update, insert_steps(&update, new_key), kSiteInsertKey);
  }
  return end_index_update(&update, result, kSiteInsertKey);
}
