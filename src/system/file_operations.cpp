// Create, delete, open, close, read, write and seek of the service table.
//
// Sharing between stations: every open file holds an open-file-description
// lock on one byte far beyond any data (offset 2^62): a read lock for a
// shared open, a write lock for an exclusive one. The locks belong to the
// descriptor, so they end with the handle and with the process, however it
// ends; a conflict is "access denied, file in use" (7).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/error_mapping.h"
#include "system/fault_hook.h"
#include "system/file_size.h"
#include "system/handle_table.h"
#include "system/os_call_count.h"
#include "system/printers.h"
#include "system/region_locks.h"
#include "system/station_startup.h"
#include "system/sys_call.h"

namespace {

constexpr off_t kShareByte = static_cast<off_t>(1) << 62;

// Capitals in the file-name part only: a directory taken from an
// environment variable keeps its case on a case-sensitive file system.
void upper_case_file_part(char* name) {
  char* part = std::strrchr(name, '/');
  for (char* p = part ? part + 1 : name; *p != 0; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

struct flock share_lock_request(short type) {
  struct flock request;
  std::memset(&request, 0, sizeof request);
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = kShareByte;
  request.l_len = 1;
  return request;
}

// Takes the sharing lock of a descriptor; false with errno EACCES when
// another handle holds the file in a conflicting mode.
bool take_share_lock(int fd, bool exclusive) {
  struct flock request = share_lock_request(exclusive ? F_WRLCK : F_RDLCK);
  count_os_call();
  if (fcntl(fd, F_OFD_SETLK, &request) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) errno = EACCES;
  return false;
}

void close_keeping_errno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

int16_t install_file(int16_t handle, int fd, bool read_only, int64_t position) {
  HandleSlot& slot = handle_table().slots[handle];
  clear_slot(slot);
  slot.kind = HandleKind::File;
  slot.fd = fd;
  slot.read_only = read_only;
  slot.position = position;
  return handle;
}

// Reads or writes length bytes at offset, going on after partial
// transfers. Returns the bytes moved (fewer at the end of the file), or -1
// with errno set when an attempt failed, also after some bytes had moved:
// a disk that fills up in the middle of a write is full (ENOSPC), not a
// short transfer.
int64_t transfer(int fd, bool writing, void* buffer, uint16_t length, int64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  uint16_t wanted = length;
  int injected = 0;
  if (writing && fault_hook_armed()) injected = fault_hook_on_write(length, &wanted);
  int64_t done = 0;
  while (done < wanted) {
    count_os_call();
    const ssize_t n = writing ? pwrite(fd, bytes + done, wanted - done, offset + done)
                              : pread(fd, bytes + done, wanted - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += n;
  }
  if (injected != 0) {
    errno = injected;
    return -1;
  }
  return done;
}

int64_t console_transfer(int fd, bool writing, void* buffer, uint16_t length) {
  ssize_t n;
  do {
    count_os_call();
    n = writing ? ::write(fd, buffer, length) : ::read(fd, buffer, length);
  } while (n < 0 && errno == EINTR);
  return n;
}

int16_t read_or_write(int16_t operation, void* buffer, int32_t record, uint16_t length,
                      int16_t handle) {
  const bool writing = operation == kSysWrite;
  if (handle >= 0 && handle < kHandleCount) {
    HandleSlot& any = handle_table().slots[handle];
    if (any.kind == HandleKind::Console) {
      const int64_t n = console_transfer(any.fd, writing, buffer, length);
      if (n < 0) return map_error(operation, errno);
      return (n == 0 || n != length) ? status::kShortTransfer : status::kOk;
    }
    if (any.kind == HandleKind::Printer && writing) {
      return printer_write(buffer, length);
    }
  }
  HandleSlot* slot = file_slot(handle);
  if (slot == nullptr) return map_error(operation, EBADF);
  const int64_t offset =
      record >= 0 ? static_cast<int64_t>(record) * length : slot->position;
  const int64_t n = transfer(slot->fd, writing, buffer, length, offset);
  if (n < 0) return map_error(operation, errno);
  slot->position = offset + n;
  return (n == 0 || n != length) ? status::kShortTransfer : status::kOk;
}

}  // namespace

int16_t sys_create(char* name, int16_t mode, int16_t* handle) {
  ensure_system_checked();
  *handle = -1;
  upper_case_file_part(name);
  const int16_t h = free_handle();
  if (h < 0) return map_error(kSysCreate, EMFILE);

  if (mode == kOpenShared) {
    // A shared create never touches a file that is there already: it may
    // be in use by other stations. O_EXCL makes "exists" one answer (2).
    count_os_call();
    const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return map_error(kSysCreate, errno);
    if (!take_share_lock(fd, false)) {
      close_keeping_errno(fd);
      return map_error(kSysOpen, errno);
    }
    *handle = install_file(h, fd, false, 0);
    return status::kOk;
  }

  // An exclusive create empties an existing file, but only once this
  // station holds it alone: never under another station's feet.
  count_os_call();
  const int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return map_error(kSysCreate, errno);
  if (!take_share_lock(fd, true)) {
    close_keeping_errno(fd);
    return map_error(kSysOpen, errno);
  }
  if (ftruncate(fd, 0) != 0) {
    close_keeping_errno(fd);
    return map_error(kSysCreate, errno);
  }
  *handle = install_file(h, fd, false, 0);
  return status::kOk;
}

int16_t sys_delete(char* name) {
  ensure_system_checked();
  upper_case_file_part(name);
  // A file that any handle holds (this station or another) stays: probe
  // the sharing byte through a descriptor of our own.
  const int probe = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (probe >= 0) {
    struct flock request = share_lock_request(F_WRLCK);
    const bool held = fcntl(probe, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
    close(probe);
    if (held) return status::kInUse;
  }
  if (unlink(name) != 0) return map_error(kSysDelete, errno);
  return status::kOk;
}

int16_t sys_open(char* name, int16_t mode, int16_t* handle) {
  ensure_system_checked();
  *handle = -1;
  upper_case_file_part(name);
  const int16_t h = free_handle();
  if (h < 0) return map_error(kSysOpen, EMFILE);

  const bool exclusive = mode != kOpenShared;
  bool read_only = false;
  count_os_call();
  int fd = open(name, O_RDWR | O_CLOEXEC);
  if (fd < 0 && !exclusive && (errno == EACCES || errno == EROFS)) {
    // Shared definition files may sit in a read-only directory; reading
    // them is all a shared user needs. Writes then fail as writes do.
    fd = open(name, O_RDONLY | O_CLOEXEC);
    read_only = fd >= 0;
  }
  if (fd < 0) return map_error(kSysOpen, errno);
  if (!take_share_lock(fd, exclusive)) {
    close_keeping_errno(fd);
    return map_error(kSysOpen, errno);
  }
  int64_t position = 0;
  if ((mode & kOpenAppendBit) != 0) {
    struct stat info;
    if (fstat(fd, &info) == 0) position = info.st_size;
  }
  *handle = install_file(h, fd, read_only, position);
  return status::kOk;
}

int16_t sys_close(int16_t handle) {
  ensure_system_checked();
  // The console and the printer handle stay open for the whole process.
  if (handle == 0 || handle == 1 || handle == 2 || handle == kPrinterHandle) return status::kOk;
  if (handle < 0 || handle >= kHandleCount) return map_error(kSysClose, EBADF);
  HandleSlot& slot = handle_table().slots[handle];
  if (slot.kind == HandleKind::Auxiliary) {
    clear_slot(slot);
    return status::kOk;
  }
  if (slot.kind != HandleKind::File) return map_error(kSysClose, EBADF);
  // The descriptor's locks end with it; so must their lock table entries,
  // or a later file on the same handle would be told it holds them.
  forget_handle_locks(handle);
  count_os_call();
  const int result = close(slot.fd);
  const int error = errno;
  clear_slot(slot);
  if (result != 0 && error != EINTR) return map_error(kSysClose, error);
  return status::kOk;
}

int16_t sys_read(void* buffer, int32_t record, uint16_t length, int16_t handle) {
  ensure_system_checked();
  return read_or_write(kSysRead, buffer, record, length, handle);
}

int16_t sys_write(const void* buffer, int32_t record, uint16_t length, int16_t handle) {
  ensure_system_checked();
  return read_or_write(kSysWrite, const_cast<void*>(buffer), record, length, handle);
}

int16_t sys_seek(int16_t handle, int32_t position) {
  ensure_system_checked();
  HandleSlot* slot = file_slot(handle);
  if (slot == nullptr) return map_error(kSysSeek, EBADF);
  // The old seek took an unsigned 32-bit position from the start.
  slot->position = static_cast<uint32_t>(position);
  return status::kOk;
}

int16_t sys_file_size(int16_t handle, int64_t* size) {
  ensure_system_checked();
  *size = 0;
  HandleSlot* slot = file_slot(handle);
  if (slot == nullptr) return map_error(kSysRead, EBADF);
  struct stat info;
  count_os_call();
  if (fstat(slot->fd, &info) != 0) return map_error(kSysRead, errno);
  *size = info.st_size;
  return status::kOk;
}
