// The size of an open file, for the checks and repairs that must know where
// a file really ends: a header's counts are believed only as far as the
// file holds records.
#pragma once

#include <cstdint>

// Sets *size to the bytes the file at handle holds. Returns 0, or the
// mapped error of a read (12 for a handle that is no open file).
int16_t sys_file_size(int16_t handle, int64_t* size);
