// A short pause of the calling station. Waits of the record files (a
// record locked by another station, the lock on record 0 of a file or an
// index) retry after it, so a waiting station does not keep a processor busy.
#pragma once

#include <cstdint>

// Sleeps for about milliseconds (nothing for 0 or less).
void sys_sleep_ms(int32_t milliseconds);
