#include "system/region_locks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include "system/bytes.h"
#include "system/error_mapping.h"
#include "system/fault_hook.h"
#include "system/format.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/os_call_count.h"
#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"

namespace {

struct RegionLockState {
  LockTable table;
  int64_t os_calls = 0;
};

RegionLockState g_locks;

bool uses_own_lock_routine(int16_t os_type) {
  return os_type == 6 || os_type == 7 || os_type == 8 || os_type == 9 || os_type == 23;
}

// One region lock call on a descriptor, without waiting. A shared lock is
// a read lock. A handle that could only be opened for reading takes a read
// lock too (a write lock needs write access); such files are shared
// definitions nobody writes.
bool os_region_lock(const HandleSlot& slot, int64_t offset, uint16_t length, bool unlock,
                    LockKind kind = LockKind::Exclusive) {
  ++g_locks.os_calls;
  count_os_call();
  struct flock request;
  std::memset(&request, 0, sizeof request);
  const bool read_lock = slot.read_only || kind == LockKind::Shared;
  request.l_type = unlock ? F_UNLCK : (read_lock ? F_RDLCK : F_WRLCK);
  request.l_whence = SEEK_SET;
  request.l_start = offset;
  request.l_len = length;
  return fcntl(slot.fd, F_OFD_SETLK, &request) == 0;
}

void build_entry(uint8_t* entry, int16_t handle, int64_t offset, uint16_t length, int32_t record) {
  std::memset(entry, 0, kLockEntrySize);
  put_be16(entry + lock_entry::kHandle, static_cast<uint16_t>(handle));
  put_be32(entry + lock_entry::kOffset, static_cast<uint32_t>(offset));
  put_be16(entry + lock_entry::kLength, length);
  const char* module = "";
  const char* company = "";
  int16_t file_number = 0;
  if (const HandleSlot* slot = file_slot(handle)) {
    module = slot->module_code;
    company = slot->company_code;
    file_number = slot->file_number;
  }
  format_to_buffer(
      std::span<char>(reinterpret_cast<char*>(entry + lock_entry::kName), lock_entry::kNameSize),
      "%s%s%02d%010ld", module, company, file_number, record);
}

int find_entry(const uint8_t* entry) {
  for (int i = 0; i < kLockSlots; ++i) {
    if (g_locks.table.slots[i] != nullptr &&
        std::memcmp(g_locks.table.slots[i], entry, kLockEntrySize) == 0) {
      return i;
    }
  }
  return -1;
}

void free_slot(int i) {
  heap_free(g_locks.table.slots[i]);
  g_locks.table.slots[i] = nullptr;
}

// The library lock: one attempt, refused when the region is held through
// another handle, or when this handle already holds any part of it.
int library_lock(HandleSlot& slot, int64_t offset, uint16_t length, bool unlock, LockKind kind) {
  const int64_t end = offset + length;
  if (!unlock) {
    for (const HeldRegion& r : slot.held) {
      if (r.offset < end && offset < r.offset + r.length) {
        errno = EACCES;
        return -1;
      }
    }
    if (!os_region_lock(slot, offset, length, false, kind)) return -1;
    slot.held.push_back(HeldRegion{offset, length});
    return 0;
  }
  for (size_t i = 0; i < slot.held.size(); ++i) {
    if (slot.held[i].offset == offset && slot.held[i].length == length) {
      if (!os_region_lock(slot, offset, length, true)) return -1;
      slot.held.erase(slot.held.begin() + static_cast<long>(i));
      return 0;
    }
  }
  // Unlocking a region that was never locked is a lock violation.
  errno = EACCES;
  return -1;
}

int16_t lock_or_unlock(int16_t operation, int32_t record, uint16_t length, int16_t handle,
                       LockKind kind = LockKind::Exclusive) {
  HandleSlot* slot = file_slot(handle);
  if (slot == nullptr) return map_error(operation, EBADF);
  if (record < 0) return map_error(operation, EINVAL);
  // A region of no bytes would mean "to the end of the file" to the
  // operating system; there is nothing to lock, so the lock is refused.
  if (length == 0) return status::kLocked;
  const int64_t offset = static_cast<int64_t>(record) * length;
  slot->position = offset;  // the file is positioned at the region start
  const bool unlock = operation == kSysUnlock;
  const int result = uses_own_lock_routine(startup_state().os_type)
                         ? own_lock_routine(handle, offset, length, record, unlock, kind)
                         : library_lock(*slot, offset, length, unlock, kind);
  if (result == -1) return map_error(operation, errno);
  return status::kOk;
}

// A lock of either kind. Both pass the fault hook: a test that makes locks
// fail makes shared ones fail too.
int16_t lock_region(int32_t record, uint16_t length, int16_t handle, LockKind kind) {
  ensure_system_checked();
  if (fault_hook_armed()) {
    if (const int error = fault_hook_on_lock(); error != 0) return map_error(kSysLock, error);
  }
  return lock_or_unlock(kSysLock, record, length, handle, kind);
}

}  // namespace

LockTable& lock_table() { return g_locks.table; }

void clear_lock_table() {
  for (uint8_t*& s : g_locks.table.slots) s = nullptr;
}

int held_lock_count() {
  int n = 0;
  for (const uint8_t* s : g_locks.table.slots) n += s != nullptr;
  return n;
}

void forget_handle_locks(int16_t handle) {
  for (int i = 0; i < kLockSlots; ++i) {
    uint8_t* entry = g_locks.table.slots[i];
    if (entry != nullptr && get_be16s(entry + lock_entry::kHandle) == handle) free_slot(i);
  }
}

int64_t region_lock_call_count() { return g_locks.os_calls; }

int own_lock_routine(int16_t handle, int64_t offset, uint16_t length, int32_t record, bool unlock,
                     LockKind kind) {
  uint8_t entry[kLockEntrySize];
  build_entry(entry, handle, offset, length, record);
  const int found = find_entry(entry);
  int slot_index = -1;
  if (!unlock) {
    if (found >= 0) return 0;  // this station holds the region already
    for (int i = 0; i < kLockSlots && slot_index < 0; ++i) {
      if (g_locks.table.slots[i] == nullptr) slot_index = i;
    }
    if (slot_index < 0) {
      errno = EDEADLK;
      return -1;
    }
    auto* block = static_cast<uint8_t*>(heap_alloc(kLockEntrySize));
    if (block == nullptr) {
      // No room for the entry: refuse the lock as a full table does.
      errno = EDEADLK;
      return -1;
    }
    std::memcpy(block, entry, kLockEntrySize);
    g_locks.table.slots[slot_index] = block;
  } else if (found >= 0) {
    free_slot(found);
  }

  const int16_t os_type = startup_state().os_type;
  const HandleSlot* file = file_slot(handle);
  if (os_type != 8 && uses_own_lock_routine(os_type) && file != nullptr) {
    if (!os_region_lock(*file, offset, length, unlock, kind)) {
      if (!unlock) {
        errno = EACCES;
        free_slot(slot_index);
        return -1;
      }
      // A failed unlock counts as success under the interrupt-7Fh system;
      // elsewhere it is reported.
      if (os_type != 7) return -1;
    }
  }
  clear_dos_error();
  errno = 0;
  return 0;
}

void release_all_locks() {
  const int16_t os_type = startup_state().os_type;
  for (int i = 0; i < kLockSlots; ++i) {
    uint8_t* entry = g_locks.table.slots[i];
    if (entry == nullptr) continue;
    const int16_t handle = get_be16s(entry + lock_entry::kHandle);
    const int64_t offset = get_be32(entry + lock_entry::kOffset);
    const uint16_t length = get_be16(entry + lock_entry::kLength);
    free_slot(i);
    const HandleSlot* file = file_slot(handle);
    if (os_type != 8 && uses_own_lock_routine(os_type) && file != nullptr) {
      os_region_lock(*file, offset, length, true);
    }
  }
}

int16_t sys_lock(int32_t record, uint16_t length, int16_t handle) {
  return lock_region(record, length, handle, LockKind::Exclusive);
}

int16_t sys_lock_shared(int32_t record, uint16_t length, int16_t handle) {
  return lock_region(record, length, handle, LockKind::Shared);
}

int16_t sys_unlock(int32_t record, uint16_t length, int16_t handle) {
  ensure_system_checked();
  return lock_or_unlock(kSysUnlock, record, length, handle);
}
