// The system service table: every file, region-lock, printer, terminal
// number and clock access of the system. Each operation has a typed entry
// (sys_create ... sys_date_time); sys_call selects one by its number as the
// suite has always done. Every entry runs check_system first while the
// system-check flag is 0, and turns every failure into one small status
// code of the fixed table below.
#pragma once

#include <cstdint>

namespace status {
constexpr int16_t kOk = 0;
constexpr int16_t kNotFound = 1;
constexpr int16_t kExists = 2;
constexpr int16_t kDiskFull = 4;
constexpr int16_t kShortTransfer = 5;
constexpr int16_t kLocked = 6;
constexpr int16_t kInUse = 7;
constexpr int16_t kInvalidPath = 9;
constexpr int16_t kPrinterNotAttached = 10;
constexpr int16_t kUnknownError = 11;
constexpr int16_t kBadHandle = 12;
constexpr int16_t kTooManyFiles = 13;
constexpr int16_t kBadOperation = -1;
constexpr int16_t kNoPrinter = -10;
}  // namespace status

// Open modes of create and open.
constexpr int16_t kOpenShared = 0;
constexpr int16_t kOpenExclusive = 1;
constexpr int16_t kOpenAppendBit = 2;

constexpr int kHandleCount = 20;
constexpr int16_t kPrinterHandle = 4;

enum SysOperation : int16_t {
  kSysCreate = 0, kSysDelete = 1, kSysOpen = 2, kSysClose = 3, kSysRead = 4,
  kSysWrite = 5, kSysLock = 6, kSysUnlock = 7, kSysOpenPrinter = 8,
  kSysClosePrinter = 9, kSysTerminalNumber = 10, kSysPrint = 11,
  kSysNoOperation = 12, kSysSeek = 13, kSysDateTime = 14,
};

int16_t sys_create(char* name, int16_t mode, int16_t* handle);
int16_t sys_delete(char* name);
int16_t sys_open(char* name, int16_t mode, int16_t* handle);
int16_t sys_close(int16_t handle);
// record < 0: at the current position; otherwise at record * length.
int16_t sys_read(void* buffer, int32_t record, uint16_t length, int16_t handle);
int16_t sys_write(const void* buffer, int32_t record, uint16_t length, int16_t handle);
int16_t sys_lock(int32_t record, uint16_t length, int16_t handle);
int16_t sys_unlock(int32_t record, uint16_t length, int16_t handle);
int16_t sys_open_printer(int16_t number);
int16_t sys_close_printer();
int16_t sys_terminal_number();
int16_t sys_print(const void* buffer, uint16_t length);
int16_t sys_seek(int16_t handle, int32_t position);
// date: at least 10 characters ("MM/DD/YY", or "MM.DD.YY" from 2000 on);
// time: at least 6 ("HH:MM").
int16_t sys_date_time(char* date, char* time);

// The numbered entry. The arguments of all operations in one record; each
// operation reads the fields its row of the table names.
struct SysCallArgs {
  char* name = nullptr;
  int16_t mode = 0;
  int16_t* handle_out = nullptr;
  int16_t handle = -1;
  void* buffer = nullptr;
  int32_t record = 0;       // record number, or byte position for seek
  uint16_t length = 0;
  int16_t printer = 0;
  char* date = nullptr;
  char* time = nullptr;
};
int16_t sys_call(int16_t operation, SysCallArgs& args);

// Runs check_system when the system-check flag is still 0; every entry of
// the table starts with it.
void ensure_system_checked();

// Releases every lock held through the own lock routine.
void release_all_locks();

// The own lock routine names each lock after the file it is on: module
// code, company code and file number of the handle's entry in the
// open-file table. Record files tell the service table those three when
// they enter a file in the open-file table, and forget them on close.
void sys_set_handle_label(int16_t handle, const char* module_code, const char* company_code,
                          int16_t file_number);
