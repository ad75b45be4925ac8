// The numbered entry of the service table.
#include "system/sys_call.h"

#include "system/station_startup.h"
#include "system/station_startup_internal.h"

// check_system sets the flag before it makes its own sys_close, sys_create and sys_delete calls,
// so an entry that comes back here during the checks does not start them again.
void ensure_system_checked() {
  if (startup_state().system_checked == 0) check_system();
}

int16_t sys_call(int16_t operation, SysCallArgs& args) {
  // An operation number out of range answers -1 without doing anything.
  if (operation < kSysCreate || operation > kSysDateTime) return status::kBadOperation;
  ensure_system_checked();
  switch (operation) {
    case kSysCreate:
      return sys_create(args.name, args.mode, args.handle_out);
    case kSysDelete:
      return sys_delete(args.name);
    case kSysOpen:
      return sys_open(args.name, args.mode, args.handle_out);
    case kSysClose:
      return sys_close(args.handle);
    case kSysRead:
      return sys_read(args.buffer, args.record, args.length, args.handle);
    case kSysWrite:
      return sys_write(args.buffer, args.record, args.length, args.handle);
    case kSysLock:
      return sys_lock(args.record, args.length, args.handle);
    case kSysUnlock:
      return sys_unlock(args.record, args.length, args.handle);
    case kSysOpenPrinter:
      return sys_open_printer(args.printer);
    case kSysClosePrinter:
      return sys_close_printer();
    case kSysTerminalNumber:
      return sys_terminal_number();
    case kSysPrint:
      return sys_print(args.buffer, args.length);
    case kSysNoOperation:
      // Not quite without effect: as the first call of a process it still runs the start-up checks
      // above, which can end the process.
      return status::kOk;
    case kSysSeek:
      return sys_seek(args.handle, args.record);
    case kSysDateTime:
      return sys_date_time(args.date, args.time);
  }
  // Each number from 0 to 14 has its case, so the range test above already keeps others from
  // getting here.
  return status::kBadOperation;
}

// More than a query: the first call, or the first after release_station, sets the station up,
// which resets the window stack, discards pending console output and routes the signals. Later
// calls just return the stored number.
int16_t sys_terminal_number() {
  ensure_system_checked();
  return setup_station();
}
