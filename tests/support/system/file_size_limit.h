// A disk that fills up, stood for by a limit on file size: the body runs
// in a child process whose files may not grow past limit bytes. A write
// beyond it fails with EFBIG, as it fails with ENOSPC on a full disk,
// after the part below the limit has been written.
//
//   EXPECT_EQ(with_file_size_limit(256, [&] { return write_it() ? 0 : 1; }), 0);
#pragma once

#include <sys/resource.h>

#include <functional>

// Returns the body's result as the child's exit code (0 to 255); 90 when
// the limit could not be set, 100 when the child did not exit (a signal).
// The child ends with _exit, so it never returns into the test framework.
int with_file_size_limit(rlim_t limit, const std::function<int()>& body);
