// The standard terminal device: the process's own standard input and
// output. On a terminal the modes are raw (no echo, no signals from keys, no
// flow control, no translation of CR or LF) so that every key arrives as
// the bytes it sends, Ctrl-C as 3 and Ctrl-Z as 26, and every byte written
// reaches the terminal as it is; the modes found are put back by
// restore_terminal and at exit. Through a pipe, bytes go in and out
// unchanged.
//
// What is written is held back until the next key read (or a pause, the
// end, or a lot of it): a screen drawn by many small writes goes to the
// terminal as one, which matters on a slow line where every write is a
// packet of its own.
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "system/screen_internal.h"
#include "system/terminal.h"

namespace {

// Held output beyond this goes out at once.
constexpr size_t kHoldLimit = 64 * 1024;

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class StandardTerminal : public TerminalDevice {
 public:
  void write(const char* bytes, size_t count) override {
    open_once();
    held_ += encode_terminal_output(bytes, count, utf8_);
    if (held_.size() >= kHoldLimit) send_held();
  }

  // Sends what is held back, all of it.
  void send_held() {
    if (held_.empty()) return;
    std::string out;
    out.swap(held_);
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A terminal left non-blocking by an earlier program: wait until it
        // takes more rather than drop the rest of the screen.
        pollfd pfd{STDOUT_FILENO, POLLOUT, 0};
        if (poll(&pfd, 1, -1) < 0 && errno != EINTR) return;
        continue;
      }
      if (n <= 0) return;  // the terminal is gone; nothing to tell it
      done += static_cast<size_t>(n);
    }
  }

  int read_byte(int timeout_ms) override {
    open_once();
    // The operator sees everything before a key is awaited.
    send_held();
    if (is_terminal_ && !raw_) enter_raw_mode();
    if (at_end_) return -1;
    const int64_t deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
    int wait = timeout_ms;
    for (;;) {
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      const int ready = poll(&pfd, 1, wait < 0 ? -1 : wait);
      if (ready < 0 && errno == EINTR) {
        if (timeout_ms > 0) {
          wait = static_cast<int>(deadline - monotonic_ms());
          if (wait < 0) wait = 0;
        }
        continue;
      }
      if (ready <= 0) return -1;
      unsigned char byte = 0;
      const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      // End of input, or the terminal hung up.
      at_end_ = true;
      return -1;
    }
  }

  void restore() override {
    send_held();
    if (!raw_) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    raw_ = false;
  }

 private:
  // A child process does not send what its parent holds: the parent does.
  void forget_held() { held_.clear(); }

  void open_once() {
    if (opened_) return;
    opened_ = true;
    // What is held goes out at the end of the process, however it ends
    // in order (fatal_exit restores the terminal itself).
    std::atexit(restore_terminal);
    pthread_atfork(nullptr, nullptr, forget_held_in_child);
    is_terminal_ = isatty(STDIN_FILENO) == 1;
    if (!is_terminal_) return;
    utf8_ = locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) {
      is_terminal_ = false;
      return;
    }
    enter_raw_mode();
  }

  void enter_raw_mode() {
    termios raw = saved_;
    // cfmakeraw: no echo, no canonical lines, no signal keys (ISIG), no
    // XON/XOFF (IXON), no CR/LF translation in or out.
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) raw_ = true;
  }

  bool opened_ = false;
  bool is_terminal_ = false;
  bool raw_ = false;
  bool utf8_ = false;
  bool at_end_ = false;
  termios saved_{};
  std::string held_;

  static void forget_held_in_child();
};

struct TerminalState {
  StandardTerminal standard;
  TerminalDevice* installed = nullptr;
};

// Made on first use, so that a device installed or a byte written while
// other files' objects are constructed finds it ready; restore_terminal,
// which open_once registers with atexit after it is made, runs at exit
// before it is destroyed.
TerminalState& terminal_state() {
  static TerminalState state;
  return state;
}

void StandardTerminal::forget_held_in_child() { terminal_state().standard.forget_held(); }

}  // namespace

TerminalDevice& terminal_device() {
  if (terminal_state().installed != nullptr) return *terminal_state().installed;
  return terminal_state().standard;
}

void install_terminal_device(TerminalDevice* device) {
  terminal_state().installed = device;
  // The new device has shown nothing yet: its cursor and attributes are
  // not known, and the direct methods' cells all go to it.
  forget_terminal_state();
  resend_all_cells();
}

void flush_terminal() {
  settle_console();
  ScreenState& s = screen_state();
  if (s.cells_pending) show_changed_cells(false);
  terminal_state().standard.send_held();
}

void restore_terminal() {
  settle_console();
  finish_screen_output();
  terminal_state().standard.send_held();
  terminal_state().standard.restore();
}
