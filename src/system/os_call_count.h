// A count of the operating-system calls the service table has made, so
// benchmarks and tests can show what an operation costs in system calls.
#pragma once

#include <cstdint>

struct OsCallCount {
  uint64_t calls = 0;
};

OsCallCount& os_call_count();
// Every place of the system layer that enters the kernel for a file,
// lock or clock operation counts itself here.
inline void count_os_call() { ++os_call_count().calls; }
