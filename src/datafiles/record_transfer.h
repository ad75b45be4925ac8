// The transfer of several consecutive records at once, through the handle's
// kept position: the read of a run of records and the read-ahead of a
// record scan share it.
#pragma once

#include <cstdint>

// Whether records first to first + count - 1 of length bytes can be moved
// in one transfer: the kept position is a 32-bit byte offset, and one
// transfer moves at most 65535 bytes.
bool records_fit_one_transfer(int32_t first, int32_t count, uint16_t length);

// Reads those records into bytes (count x length bytes) with one seek and
// one read: 0, 3 when they do not fit one transfer, or the seek's or the
// read's code (a read that the end of the file cuts short answers its code).
int16_t read_records_at(int16_t handle, int32_t first, int32_t count, uint16_t length,
                        uint8_t* bytes);
