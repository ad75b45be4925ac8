#include "system/region_probe.h"

#include <cstring>
#include <fcntl.h>

#include "control/startup.h"
#include "system/handle_table.h"
#include "system/os_call_count.h"
#include "system/sys_call.h"

int16_t sys_region_locked(int32_t record, uint16_t length, int16_t handle) {
  ensure_system_checked();
  const HandleSlot* slot = file_slot(handle);
  if (slot == nullptr || record < 0) return status::kBadHandle;
  // OsType 8 keeps its locks in the lock table only: nothing to ask.
  if (startup_state().os_type == 8 || length == 0) return status::kOk;
  struct flock request;
  std::memset(&request, 0, sizeof request);
  // A read lock conflicts only with write locks: a shared read lock of a
  // read-only handle keeps nobody from reading.
  request.l_type = F_RDLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(record) * length;
  request.l_len = length;
  count_os_call();
  if (fcntl(slot->fd, F_OFD_GETLK, &request) != 0) return status::kOk;
  return request.l_type == F_UNLCK ? status::kOk : status::kLocked;
}
