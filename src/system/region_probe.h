// Whether another station holds a record. The suite's record locks once
// also kept other stations from reading a locked record; here region locks
// are advisory, so a waiting read asks first whether the record's region is
// held through another handle.
#pragma once

#include <cstdint>

// 6 when another handle (another station, or another handle of this
// station) holds a write lock overlapping bytes record x length to
// record x length + length - 1; 0 when none does; 12 for a bad handle.
// When this handle holds the whole region itself (a program reads the
// record it has locked) the answer is 0 without an operating-system call.
int16_t sys_region_locked(int32_t record, uint16_t length, int16_t handle);

// The same question for the records first to first + count - 1 at once:
// 6 when another handle holds a write lock on any byte of them. A read of
// a run of records asks once instead of once per record.
int16_t sys_records_locked(int32_t first, int32_t count, uint16_t length, int16_t handle);
