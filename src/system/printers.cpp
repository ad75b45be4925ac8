#include "system/printers.h"
#include "system/printers_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "system/format.h"
#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"

extern char** environ;

namespace {

PrinterState g_printer;

// Starts "/bin/sh -c command" reading from a pipe; running the command is
// the print job. Its output would land on the station's screen, so it goes
// nowhere. Returns the pipe's write end, or -1.
//
// The command is spawned, not forked: a forked copy of the station shares
// its open-file descriptions, and so its region and sharing locks, until it
// runs the command; a signal caught in that copy would run the station's
// orderly end there and release the station's locks under its feet. The
// spawned command starts with every signal at its default handling (the
// station ignores keyboard interrupt and terminal stop; the job must not).
int start_printer_command(const char* command, int* child) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s = 1; s < 32; ++s) {
    if (s != SIGKILL && s != SIGSTOP) sigaddset(&defaults, s);
  }
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char shell[] = "/bin/sh";
  char dash_c[] = "-c";
  char* const argv[] = {shell, dash_c, const_cast<char*>(command), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (error != 0) {
    close(ends[1]);
    return -1;
  }
  *child = pid;
  return ends[1];
}

// Opens the destination of printer n; false when it is not set or cannot
// be opened.
bool open_destination(int number) {
  char variable[24];
  format_to_buffer(std::span<char>(variable), "QXPRINTER%d", number);
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] == 0) return false;
  if (value[0] == '|') {
    int child = -1;
    const int fd = start_printer_command(value + 1, &child);
    if (fd < 0) return false;
    g_printer.fd = fd;
    g_printer.child = child;
    return true;
  }
  const int fd = open(value, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  g_printer.fd = fd;
  g_printer.child = -1;
  return true;
}

void close_destination() {
  if (g_printer.fd >= 0) close(g_printer.fd);
  g_printer.fd = -1;
  // The job is done when the command has read everything and ended. The
  // orderly end of the station does not wait for it: a command that never
  // ends must not keep the station, and its locks, alive; the command
  // finishes the job on its own.
  if (g_printer.child > 0 && startup_state().exit_in_progress == 0) {
    while (waitpid(g_printer.child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  g_printer.child = -1;
}

void set_device(const char* pattern, int number) {
  format_to_buffer(std::span<char>(g_printer.device), pattern, number);
}

// The error numbers of a write that found no room: the disk (or the
// user's quota on it) is full, or the file may grow no larger.
bool no_room(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC || error == EFBIG;
}

}  // namespace

PrinterState& printer_state() { return g_printer; }

int16_t current_printer_number() { return g_printer.current_number; }

int16_t printer_write(const void* buffer, size_t length) {
  if (g_printer.fd < 0) return status::kShortTransfer;
  // A printer command that ended early must not end the station by a
  // broken-pipe signal: hold the signal back while writing and drop it.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_signal, &previous);
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  int error = 0;
  while (done < length) {
    const ssize_t n = ::write(g_printer.fd, bytes + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error == EPIPE) {
    const struct timespec no_wait = {0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (done == length) return status::kOk;
  // A printer file on a full disk says so, as a file write does; any other
  // printer that stopped taking bytes (a command that ended, a device that
  // failed) took fewer than it was given.
  return no_room(error) ? status::kDiskFull : status::kShortTransfer;
}

int16_t sys_open_printer(int16_t number) {
  ensure_system_checked();
  g_printer.current_number = 0;
  if (number < 0 || number > startup_state().printer_limit) return status::kInvalidPath;
  if (g_printer.handle != -1) sys_close_printer();
  g_printer.current_number = number;
  const int16_t os_type = startup_state().os_type;
  const int n = number == 0 ? 1 : number;
  switch (os_type) {
    case 5:
    case 9:
    case 19:
      if (n > 3) {
        set_device("COM%d", n - 3);
      } else {
        set_device("LPT%d", n);
      }
      g_printer.index = static_cast<int8_t>(n - 1);
      if (!open_destination(n)) return status::kInvalidPath;
      break;
    case 6:
      if (number == 0) {
        // The standard printer: the printer handle as the station has it,
        // without starting a print capture. Its output goes where
        // QXPRINTER0 says; with nothing there, printing to it fails.
        set_device("PRN", 0);
        g_printer.index = -1;
        open_destination(0);
        break;
      }
      // The network shell's print capture has three queues.
      if (number > 3) return status::kInvalidPath;
      set_device("PRN", 0);
      g_printer.index = static_cast<int8_t>(number - 1);
      if (!open_destination(n)) return status::kInvalidPath;
      break;
    case 7:
      set_device("PRN", 0);
      g_printer.index = static_cast<int8_t>(number - 1);
      if (!open_destination(n)) return status::kInvalidPath;
      break;
    case 23:
      set_device("PRN", 0);
      g_printer.index = static_cast<int8_t>(n - 1);
      if (!open_destination(n)) return status::kPrinterNotAttached;
      break;
    default:
      return status::kInvalidPath;
  }
  g_printer.handle = kPrinterHandle;
  return status::kOk;
}

int16_t sys_close_printer() {
  ensure_system_checked();
  if (g_printer.handle != -1) close_destination();
  g_printer.handle = -1;
  return status::kOk;
}

namespace {

// The printer open, the output handed to it: 0, or why it did not all go.
int16_t print_to_open_printer(const void* buffer, uint16_t length) {
  // The standard printer of the network shell is open with nothing behind
  // it when QXPRINTER0 is not set: no printer can take the output.
  if (g_printer.fd < 0) return status::kNoPrinter;
  return printer_write(buffer, length);
}

}  // namespace

int16_t sys_print(const void* buffer, uint16_t length) {
  ensure_system_checked();
  if (g_printer.handle == -1) {
    if (sys_open_printer(0) != status::kOk) return status::kNoPrinter;
    const int16_t result = print_to_open_printer(buffer, length);
    sys_close_printer();
    return result;
  }
  return print_to_open_printer(buffer, length);
}
