/*
 * One process-wide tally, which callers increment through the returned reference.
 */
#include "system/os_call_count.h"

namespace {
OsCallCount g_os_call_count;
}

OsCallCount& os_call_count() { return g_os_call_count; }
