// Record locks, the free-record test, file error messages and the record
// buffer fill.
#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "system/heap.h"
#include "system/pause.h"
#include "system/region_locks.h"

namespace {
// Records up to this length are tested in a buffer on the stack.
constexpr uint16_t kStackRecordLength = 1024;
constexpr int16_t kSiteRecordInUse = 58;

// The record's region locked with the kind given, retrying while another
// station holds it (code 6).
int16_t lock_waiting(int32_t record_number, int16_t handle, LockKind kind) {
  // The entry is looked up once, before the loop, so every attempt locks a region of the same
  // record length.
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  for (;;) {
    const int16_t result = kind == LockKind::Shared
                               ? sys_lock_shared(record_number, entry->record_length, handle)
                               : sys_lock(record_number, entry->record_length, handle);
    // Only the locked code leads to another attempt, and the number of attempts has no limit; 0
    // and every other code go straight back to the caller.
    if (result != status::kLocked) return result;
    sys_sleep_ms(kLockRetryPauseMs);
  }
}
}  // namespace

// Reads the whole record and tests it for the deleted marker, without taking a lock. A failed read
// passes its own code through, so callers must compare with 0 for "free" and not take every other
// value as "in use".
int16_t record_in_use(int32_t record_number, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  const uint16_t length = entry->record_length;
  // find_free_record takes this code as the end of the file, so a record length of 0 ends its pass
  // at once instead of trying each number up to the capacity.
  if (length == 0) return status::kShortTransfer;
  uint8_t local[kStackRecordLength];
  uint8_t* buffer = local;
  // A record of 1024 bytes stays on the stack; one of 1025 goes to the heap.
  if (length > kStackRecordLength) {
    buffer = static_cast<uint8_t*>(heap_alloc(length));
    if (buffer == nullptr) out_of_memory(kSiteRecordInUse, length);
  }
  int16_t result = sys_read(buffer, record_number, length, handle);
  if (result == 0) {
    result = is_deleted_marker(buffer, length) ? 0 : record_status::kRecordInUse;
  }
  // Reached after a failed read too, so the heap buffer is released on both outcomes.
  if (buffer != local) heap_free(buffer);
  return result;
}

// A single attempt: find_free_record needs the locked code back at once to move on to the next
// record.
int16_t lock_record(int32_t record_number, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  return sys_lock(record_number, entry->record_length, handle);
}

// Answers 0 even for a bad handle and drops the result of sys_unlock, so error paths keep the code
// they already hold.
int16_t unlock_record(int32_t record_number, int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return 0;
  sys_unlock(record_number, entry->record_length, handle);
  return 0;
}

int16_t lock_record_waiting(int32_t record_number, int16_t handle) {
  return lock_waiting(record_number, handle, LockKind::Exclusive);
}

int16_t lock_record_shared_waiting(int32_t record_number, int16_t handle) {
  return lock_waiting(record_number, handle, LockKind::Shared);
}

// Hands the code back unchanged, whether or not a message is shown, so callers can report and
// return in one statement.
int16_t report_file_error(int16_t code, int16_t handle) {
  if (file_message_pending()) return code;
  char name[16];
  record_file_name(handle, name, sizeof name);
  report_file_message(kSiteFileError, code, name);
  return code;
}

int16_t fill_record_buffer(int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return record_status::kNoRecordType;
  // Both record types start at the beginning of the one record buffer.
  const FieldEntry* first = field_entry_in_list(field_list(*entry), 0, 0);
  uint8_t* buffer = first != nullptr ? field_bytes(*first) : nullptr;
  if (buffer == nullptr) return record_status::kNoRecordType;
  // The fill runs over the full record length from the first field on; the changed flags and
  // old-value copies of the fields stay as they were.
  std::memset(buffer, 0xFF, entry->record_length);
  return 0;
}
