#include "system/error_mapping.h"
#include "system/error_mapping_internal.h"

#include <cerrno>

#include "system/format.h"
#include "system/screen.h"
#include "system/sys_call.h"

namespace {

ServiceErrorState g_error_state;

struct ErrorRow {
  int error;       // an errno meaning (first table) or a DOS error number (second)
  int16_t status;
};

struct FunctionRows {
  int16_t function;
  const ErrorRow* rows;
  int count;
};

template <int N>
constexpr FunctionRows rows_of(int16_t function, const ErrorRow (&rows)[N]) {
  return FunctionRows{function, rows, N};
}

// First table: the run-time library's error numbers. The old library's
// values were 2 no such file, 9 bad handle, 11 try again, 13 access,
// 17 exists, 18 cross-device, 20 not a directory, 24 too many open files,
// 27 file too large, 28 no space, 36 deadlock; here they are the meanings.
constexpr ErrorRow kCreateLib[] = {{ENOENT, 1},  {EEXIST, 2}, {EACCES, 7}, {ENOTDIR, 1},
                                   {EMFILE, 13}, {ENOSPC, 4}, {EXDEV, 9}};
constexpr ErrorRow kDeleteLib[] = {{ENOENT, 1}, {EACCES, 1}, {ENOTDIR, 1}, {EXDEV, 9}};
constexpr ErrorRow kOpenLib[] = {{ENOENT, 1}, {EEXIST, 2}, {EACCES, 7}, {EMFILE, 13},
                                 {ENOSPC, 4}, {EBADF, 7},  {EXDEV, 9}};
constexpr ErrorRow kCloseLib[] = {{EBADF, 12}};
constexpr ErrorRow kReadLib[] = {{EBADF, 12}, {ENOSPC, 4}, {EACCES, 6}, {EAGAIN, 6}};
constexpr ErrorRow kWriteLib[] = {{EBADF, 12}, {EFBIG, 4}, {ENOSPC, 4}, {EACCES, 6}};
constexpr ErrorRow kLockLib[] = {{EBADF, 12}, {EACCES, 6}, {EDEADLK, 6}, {EAGAIN, 6}};

constexpr FunctionRows kLibraryTable[] = {
    rows_of(kSysCreate, kCreateLib), rows_of(kSysDelete, kDeleteLib), rows_of(kSysOpen, kOpenLib),
    rows_of(kSysClose, kCloseLib),   rows_of(kSysRead, kReadLib),     rows_of(kSysWrite, kWriteLib),
    rows_of(kSysLock, kLockLib),     rows_of(kSysUnlock, kLockLib),
};

// Second table: DOS error numbers (1 invalid function, 2 file not found,
// 5 access denied, 15 invalid drive, 33 lock violation) and the network
// shell's completion codes.
constexpr ErrorRow kCreateDos[] = {{15, 9}, {152, 9}, {156, 1}};
constexpr ErrorRow kDeleteDos[] = {{15, 9}, {128, 7}, {152, 9}, {156, 1}, {255, 1}};
constexpr ErrorRow kOpenDos[] = {{5, 7},   {15, 9},   {128, 7},  {129, 13},
                                 {142, 7}, {152, 9},  {157, 13}, {255, 1}};
constexpr ErrorRow kTransferDos[] = {{162, 6}};
constexpr ErrorRow kLockDos[] = {{1, 0},   {2, 6},   {33, 6}, {128, 6},
                                 {162, 6}, {253, 0}, {255, 6}};

constexpr FunctionRows kDosTable[] = {
    rows_of(kSysCreate, kCreateDos),  rows_of(kSysDelete, kDeleteDos),
    rows_of(kSysOpen, kOpenDos),      FunctionRows{kSysClose, nullptr, 0},
    rows_of(kSysRead, kTransferDos),  rows_of(kSysWrite, kTransferDos),
    rows_of(kSysLock, kLockDos),      rows_of(kSysUnlock, kLockDos),
};

template <int N>
const FunctionRows* find_function(const FunctionRows (&table)[N], int16_t function) {
  for (const FunctionRows& f : table) {
    if (f.function == function) return &f;
  }
  return nullptr;
}

bool find_status(const FunctionRows& f, int error, int16_t* status) {
  for (int i = 0; i < f.count; ++i) {
    if (f.rows[i].error == error) {
      *status = f.rows[i].status;
      return true;
    }
  }
  return false;
}

// POSIX has more error numbers than the old library; each is read as the
// library meaning the old system would have met in its place.
int library_meaning(int error) {
  switch (error) {
    case EROFS:         // a read-only file system denies access like a read-only file
    case EPERM:
    case EISDIR:        // DOS denies access to a directory opened as a file
    case ETXTBSY:
      return EACCES;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
      return EAGAIN;
#endif
    case ENAMETOOLONG:  // DOS reports an impossible path as not found
    case ELOOP:
      return ENOENT;
    case ENFILE:
      return EMFILE;
#ifdef EDQUOT
    case EDQUOT:
      return ENOSPC;
#endif
    case ENOLCK:        // no lock could be granted: the lock is refused
      return EDEADLK;
    default:
      return error;
  }
}

}  // namespace

ServiceErrorState& service_error_state() { return g_error_state; }

void clear_dos_error() { g_error_state.dos_error = 0; }

int16_t map_error(int16_t function, int library_error) {
  const int dos_error = g_error_state.dos_error;
  int16_t status = 0;
  if (library_error >= 0) {
    const FunctionRows* f = find_function(kLibraryTable, function);
    if (f == nullptr) return status::kUnknownError;
    if (find_status(*f, library_meaning(library_error), &status)) return status;
  }
  const FunctionRows* f = find_function(kDosTable, function);
  if (f == nullptr) return status::kUnknownError;
  if (find_status(*f, dos_error, &status)) return status;

  format_to_console("\nUnknown Error:Function Code:%d: errno:%d:", function, library_error);
  format_to_console(" doserrno:%d:", dos_error);
  format_to_console("\nTouch RTN:");
  get_key(0);
  return status::kUnknownError;
}
