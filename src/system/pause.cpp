#include "system/pause.h"

#include <cerrno>
#include <ctime>

#include "system/terminal.h"

void sys_sleep_ms(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  // A station that waits shows first what it has written (the terminal
  // device holds output back until the next key read).
  flush_terminal();
  timespec wanted{};
  wanted.tv_sec = milliseconds / 1000;
  wanted.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal cuts the sleep short; sleep on for what is left.
  while (nanosleep(&wanted, &wanted) != 0 && errno == EINTR) {
  }
}
