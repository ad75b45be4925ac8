// Region locks of the service table.
//
// Library locks (OsType 5, 19 and unknown values) are write locks on the
// region's bytes (open-file-description locks, taken without waiting), or
// read locks when shared: searches of a key index share its record-0 lock
// with each other, and every change takes it alone. The
// old library refused a second lock of a region the same handle already
// held; the descriptor's own locks would not, so each handle keeps the
// regions it holds.
//
// The own lock routine (OsType 6, 7, 8, 9, 23) enters every lock in a
// 100-slot lock table of 72-byte entries from the heap, so that a station
// never fails on its own lock and all locks can be released when a program
// is left. 8 makes no operating-system call; the others take the same
// region lock as the library.
#pragma once

#include <cstdint>

constexpr int kLockSlots = 100;
constexpr int kLockEntrySize = 72;

// Offsets of a lock entry (in memory only; the same order as always).
namespace lock_entry {
constexpr int kHandle = 0;   // 16-bit
constexpr int kOffset = 2;   // 32-bit, region start in bytes
constexpr int kLength = 6;   // 16-bit
constexpr int kName = 8;     // text, up to 63 characters
constexpr int kNameSize = 64;
}  // namespace lock_entry

struct LockTable {
  uint8_t* slots[kLockSlots] = {};  // heap blocks of kLockEntrySize bytes
};

LockTable& lock_table();
// Empties every slot without freeing (start-up, when the heap is new).
void clear_lock_table();
// Number of occupied slots.
int held_lock_count();
// Drops the entries of a handle whose descriptor is being closed (its
// operating-system locks end with the descriptor).
void forget_handle_locks(int16_t handle);

// A lock that other handles may hold on the same region at the same time
// (an operating-system read lock); a write lock of anyone excludes it, and
// it excludes every write lock. Unlocked with sys_unlock. Under the own lock
// routine it is entered in the lock table like any other lock. A handle
// holds one lock per region, shared or not: a second lock of a region it
// holds is refused (library locks) or taken for held (own lock routine),
// as for sys_lock.
int16_t sys_lock_shared(int32_t record, uint16_t length, int16_t handle);

// Whether a lock excludes every other handle or only their write locks.
enum class LockKind { Exclusive, Shared };

// The own lock routine: 0, or -1 with the library error number set.
int own_lock_routine(int16_t handle, int64_t offset, uint16_t length, int32_t record, bool unlock,
                     LockKind kind = LockKind::Exclusive);

// Counts operating-system lock calls made (tests check that OsType 8 makes none).
int64_t region_lock_call_count();
