#include "system/printers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "control/startup.h"
#include "system/format.h"
#include "system/sys_call.h"

namespace {

PrinterState g_printer;

// Starts "/bin/sh -c command" reading from a pipe; running the command is
// the print job. Its output would land on the station's screen, so it goes
// nowhere. Returns the pipe's write end, or -1.
int start_printer_command(const char* command, int* child) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(ends[0], 0);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    // The station ignores keyboard interrupt and terminal stop; the job
    // gets the ordinary handling back.
    signal(SIGINT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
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
  if (g_printer.child > 0) {
    // The job is done when the command has read everything and ended.
    while (waitpid(g_printer.child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  g_printer.child = -1;
}

void set_device(const char* pattern, int number) {
  format_to_buffer(std::span<char>(g_printer.device), pattern, number);
}

}  // namespace

PrinterState& printer_state() { return g_printer; }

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
  bool broken = false;
  while (done < length) {
    const ssize_t n = ::write(g_printer.fd, bytes + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      broken = errno == EPIPE;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (broken) {
    const struct timespec no_wait = {0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return done == length ? status::kOk : status::kShortTransfer;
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

int16_t sys_print(const void* buffer, uint16_t length) {
  ensure_system_checked();
  if (g_printer.handle == -1) {
    if (sys_open_printer(0) != status::kOk) return status::kNoPrinter;
    const int16_t result = printer_write(buffer, length);
    sys_close_printer();
    return result;
  }
  return printer_write(buffer, length);
}
