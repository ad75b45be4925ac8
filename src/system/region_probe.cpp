#include "system/region_probe.h"

#include <cstring>
#include <fcntl.h>

#include "system/bytes.h"
#include "system/handle_table.h"
#include "system/os_call_count.h"
#include "system/region_locks.h"
#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"

namespace {

// True when this handle itself holds a lock over the whole region: then no
// other handle can hold a write lock on any of its bytes, and the answer
// is known without asking the operating system. Library locks are kept per
// handle; the own lock routine's are in the lock table, where an entry
// stands for an operating-system lock under OsType 6, 7, 9 and 23 (and its
// 32-bit offset is trusted only for regions that end below 4 GB).
bool held_by_handle(const HandleSlot& slot, int16_t handle, int64_t start, int64_t length) {
  const int64_t end = start + length;
  for (const HeldRegion& region : slot.held) {
    if (region.offset <= start && end <= region.offset + region.length) return true;
  }
  const int16_t os_type = startup_state().os_type;
  if (os_type != 6 && os_type != 7 && os_type != 9 && os_type != 23) return false;
  if (end > (static_cast<int64_t>(1) << 32)) return false;
  for (const uint8_t* entry : lock_table().slots) {
    if (entry == nullptr || get_be16s(entry + lock_entry::kHandle) != handle) continue;
    const int64_t offset = get_be32(entry + lock_entry::kOffset);
    const int64_t held_end = offset + get_be16(entry + lock_entry::kLength);
    if (offset <= start && end <= held_end) return true;
  }
  return false;
}

}  // namespace

namespace {

// The probe of bytes start to start + length - 1 (length > 0).
int16_t span_locked(int64_t start, int64_t length, int16_t handle) {
  const HandleSlot* slot = file_slot(handle);
  if (slot == nullptr || start < 0) return status::kBadHandle;
  // OsType 8 keeps its locks in the lock table only: nothing to ask.
  if (startup_state().os_type == 8 || length == 0) return status::kOk;
  if (held_by_handle(*slot, handle, start, length)) return status::kOk;
  struct flock request;
  std::memset(&request, 0, sizeof request);
  // A read lock conflicts only with write locks: a shared read lock of a
  // read-only handle keeps nobody from reading.
  request.l_type = F_RDLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(start);
  request.l_len = static_cast<off_t>(length);
  count_os_call();
  if (fcntl(slot->fd, F_OFD_GETLK, &request) != 0) return status::kOk;
  return request.l_type == F_UNLCK ? status::kOk : status::kLocked;
}

}  // namespace

int16_t sys_region_locked(int32_t record, uint16_t length, int16_t handle) {
  ensure_system_checked();
  if (record < 0) return status::kBadHandle;
  return span_locked(static_cast<int64_t>(record) * length, length, handle);
}

int16_t sys_records_locked(int32_t first, int32_t count, uint16_t length, int16_t handle) {
  ensure_system_checked();
  if (first < 0 || count < 0) return status::kBadHandle;
  return span_locked(static_cast<int64_t>(first) * length,
                     static_cast<int64_t>(count) * length, handle);
}
