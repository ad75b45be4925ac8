/*
 * Resets the process-wide state that the file routines work on, and turns status codes into words
 * for reports. The reset drops the heap, the lock table and the open-file table together, so it
 * belongs before a command's file work or after it, not in the middle.
 */
#include "kit_setup.h"

#include "control/startup.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/region_locks.h"
#include "system/sys_call.h"

void kit_prepare_process(int16_t os_type) {
  skip_system_check();
  set_os_type(os_type);
  // The auxiliary device's handle is reused for files, as after the
  // start-up checks; a file this process opened there stays open.
  if (handle_table().slots[3].kind == HandleKind::Auxiliary) sys_close(3);
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  set_message_pending(true);
}

// Returns string literals, which the caller must not free. Codes without a case read "error", and
// two constants of equal value would not compile as cases.
const char* kit_status_text(int16_t code) {
  switch (code) {
    case 0: return "success";
    case kit_status::kBadParameters: return "invalid parameters";
    case status::kNotFound: return "file not found";
    case status::kExists: return "file exists";
    case status::kDiskFull: return "disk full";
    case status::kShortTransfer: return "short transfer (beyond the end of the file)";
    case status::kLocked: return "locked by another station";
    case status::kInUse: return "access denied, file in use";
    case status::kInvalidPath: return "invalid path";
    case status::kUnknownError: return "unknown error";
    case status::kBadHandle: return "invalid handle";
    case status::kTooManyFiles: return "too many open files";
    case record_status::kRecordInUse: return "record in use";
    case record_status::kFileFull: return "file full";
    case record_status::kIndexDamaged: return "index damaged";
    case record_status::kKeyNotFound: return "key not found";
    case record_status::kBadRecordNumber: return "record number below 1";
    case record_status::kNoFieldEntry: return "field not in the field list";
    case record_status::kNoRecordType: return "record type not in the field list";
    default: return "error";
  }
}
