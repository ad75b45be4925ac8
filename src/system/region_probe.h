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
