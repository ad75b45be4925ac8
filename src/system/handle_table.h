// The system's own handle table: twenty handles as the suite has always
// numbered them. 0, 1 and 2 are the console, 3 the auxiliary device (closed
// at start-up and then reused for files), 4 the printer. Every file handle
// maps to an operating-system descriptor and keeps its own file position:
// transfers at a record number go straight to their offset, transfers at
// the current position use and advance the kept one, and a seek only sets
// it.
#pragma once

#include <cstdint>
#include <vector>

#include "system/sys_call.h"

enum class HandleKind : uint8_t { Closed, Console, Auxiliary, Printer, File };

// A region held through a library lock (OsType 5, 19 and unknown values).
struct HeldRegion {
  int64_t offset = 0;
  uint16_t length = 0;
};

struct HandleSlot {
  HandleKind kind = HandleKind::Closed;
  int fd = -1;
  int64_t position = 0;
  bool read_only = false;  // a shared open that fell back to reading only
  // Label of the open-file table entry: names the own lock routine's locks.
  char module_code[5] = "";
  char company_code[3] = "";
  int16_t file_number = 0;
  std::vector<HeldRegion> held;
};

struct HandleTable {
  HandleSlot slots[kHandleCount];
  HandleTable();
};

HandleTable& handle_table();

// The slot of an open file handle, nullptr for anything else.
HandleSlot* file_slot(int16_t handle);
// The lowest closed handle, -1 when all twenty are in use.
int16_t free_handle();
// Forgets a slot's descriptor, label and held regions (the descriptor is
// closed by the caller).
void clear_slot(HandleSlot& slot);
