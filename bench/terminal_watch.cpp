// A small library the screen benchmark preloads into the program it runs on
// a pseudo-terminal. It reports on a descriptor named by QX_WATCH_FD:
//
//   w N   a write of N bytes to standard output (the terminal)
//   W     a wait for a key without a time limit (a poll of standard input
//         that can only end with a key)
//
// so that the benchmark can tell a screen paint (everything written up to
// the next wait for a key) from the next one, and count the writes it took.
// The calls themselves go on to the C library unchanged.
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using PollCall = int (*)(pollfd*, nfds_t, int);

int watch_fd() {
  static int fd = [] {
    const char* text = std::getenv("QX_WATCH_FD");
    return text != nullptr && *text != 0 ? std::atoi(text) : -1;
  }();
  return fd;
}

// Straight to the kernel: the report must not count itself.
void report(const char* text, int length) {
  if (watch_fd() >= 0 && length > 0) syscall(SYS_write, watch_fd(), text, static_cast<size_t>(length));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  static WriteCall next = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const ssize_t done = next(fd, bytes, count);
  if (fd == STDOUT_FILENO && done > 0) {
    char line[32];
    report(line, std::snprintf(line, sizeof line, "w %zd\n", done));
  }
  return done;
}

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
  static PollCall next = reinterpret_cast<PollCall>(dlsym(RTLD_NEXT, "poll"));
  if (timeout < 0 && count == 1 && fds[0].fd == STDIN_FILENO) report("W\n", 2);
  return next(fds, count, timeout);
}
