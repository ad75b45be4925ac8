/*
 * Wraps the C library and kernel calls for environment, signals and process end. Values set
 * through setenv land in environ, which replace_process hands to the next executable, so they must
 * be set before it. Signal dispositions are process-wide too, and the last routing or reset call
 * wins.
 */
#include "system/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char** environ;

const char* env_value(const char* name) { return std::getenv(name); }

bool set_env_value(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

int32_t decimal_value(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    // Keep accumulating within 32 bits as the old library's int did: wrap,
    // never overflow the wider type.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) * 10u + static_cast<uint32_t>(*p - '0'));
    ++p;
  }
  // Negating in 64 bits cannot overflow: for "-2147483648" the loop leaves -2147483648, its
  // negation still fits, and the cast gives -2147483648 again.
  return static_cast<int32_t>(negative ? -value : value);
}

int16_t machine_name_first_byte() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return 0;
  // Sign-extends, so a first byte of 0xE9 gives -23.
  return static_cast<int16_t>(static_cast<signed char>(name[0]));
}

int library_error_number() { return errno; }
void set_library_error_number(int value) { errno = value; }
bool library_error_is_out_of_memory(int value) { return value == ENOMEM; }

namespace {

void set_disposition(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void route_station_signals(SignalHandler handler) {
  static const int kFatalSignals[] = {SIGHUP,  SIGQUIT, SIGILL,  SIGABRT, SIGBUS, SIGFPE,
                                      SIGSEGV, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2};
  for (int s : kFatalSignals) set_disposition(s, handler);
  set_disposition(SIGINT, SIG_IGN);
  set_disposition(SIGTSTP, SIG_IGN);
  set_disposition(SIGCHLD, SIG_DFL);
  set_disposition(SIGWINCH, SIG_DFL);
}

// Ignored signals stay ignored across execve, while caught ones fall back to the default, so
// before replace_process this matters for SIGINT and SIGTSTP.
void restore_default_signals() {
  for (int s = 1; s <= 22; ++s) {
    if (s == SIGKILL || s == SIGSTOP) continue;
    set_disposition(s, SIG_DFL);
  }
}

int replace_process(const char* path, const char* const* argv) {
  execve(path, const_cast<char* const*>(argv), environ);
  // Reached only when execve failed, so errno holds its error.
  return errno;
}

void end_process(int status) { std::exit(status); }

void end_process_at_once(int status) { _exit(status); }
