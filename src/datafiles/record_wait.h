// Waiting for locks held by other stations. Locks are always taken without
// waiting; a wait is a retry after a short pause, so a waiting station
// leaves the processor to the others.
#pragma once

#include <cstdint>

// Pause between two attempts to read a record another station holds ('G').
constexpr int32_t kLockedReadPauseMs = 100;
// Pause between two attempts to lock record 0 of a file or an index.
constexpr int32_t kLockRetryPauseMs = 1;

// Locks the record, retrying while another station holds it (code 6).
// Returns 0, or the first other code (a bad handle would never succeed).
int16_t lock_record_waiting(int32_t record_number, int16_t handle);

// The record's region locked shared: other stations may hold it shared at
// the same time (searches of one index), none may hold it alone. Retries
// while it is refused (code 6: another station changes the index) with the
// same pause as lock_record_waiting. Released with unlock_record.
int16_t lock_record_shared_waiting(int32_t record_number, int16_t handle);
