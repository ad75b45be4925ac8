#include "pty_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// How long type() waits for a program to take its keys, and how long a
// pump goes on reading output that keeps coming after its own limit.
constexpr int64_t kTypeLimitMs = 10000;
constexpr int64_t kDrainLimitMs = 1000;

int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// "NAME=value" entries: later ones replace earlier ones of the same name.
void set_entry(std::vector<std::string>& env, const std::string& entry) {
  const size_t eq = entry.find('=');
  const std::string name = entry.substr(0, eq == std::string::npos ? entry.size() : eq + 1);
  for (std::string& e : env) {
    if (e.compare(0, name.size(), name) == 0) {
      e = entry;
      return;
    }
  }
  env.push_back(entry);
}

}  // namespace

AnsiScreen::AnsiScreen() { std::memset(cells_, ' ', sizeof cells_); }

void AnsiScreen::feed(std::string_view bytes) {
  for (const char c : bytes) put(static_cast<uint8_t>(c));
}

std::string AnsiScreen::row(int n) const {
  if (n < 0 || n >= kRows) return std::string();
  return std::string(cells_[n], kColumns);
}

std::string AnsiScreen::text() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    out += row(r);
    out += '\n';
  }
  return out;
}

void AnsiScreen::line_feed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  std::memmove(cells_[0], cells_[1], sizeof cells_ - sizeof cells_[0]);
  std::memset(cells_[kRows - 1], ' ', kColumns);
}

void AnsiScreen::csi(char final) {
  int p[8] = {};
  int count = 0;
  for (const char c : params_) {
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      p[count - 1] = p[count - 1] * 10 + (c - '0');
    } else if (c == ';' && count < 8) {
      if (count == 0) count = 1;
      ++count;
    }
  }
  const int n = p[0] > 0 ? p[0] : 1;
  auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  pending_wrap_ = false;
  switch (final) {
    case 'H':
    case 'f':
      row_ = clamp((p[0] > 0 ? p[0] : 1) - 1, kRows - 1);
      column_ = clamp((p[1] > 0 ? p[1] : 1) - 1, kColumns - 1);
      break;
    case 'A':
      row_ = clamp(row_ - n, kRows - 1);
      break;
    case 'B':
      row_ = clamp(row_ + n, kRows - 1);
      break;
    case 'C':
      column_ = clamp(column_ + n, kColumns - 1);
      break;
    case 'D':
      column_ = clamp(column_ - n, kColumns - 1);
      break;
    case 'J':
      if (p[0] == 2 || p[0] == 3) {
        std::memset(cells_, ' ', sizeof cells_);
      } else if (p[0] == 0) {
        std::memset(&cells_[row_][column_], ' ', kColumns - column_);
        for (int r = row_ + 1; r < kRows; ++r) std::memset(cells_[r], ' ', kColumns);
      }
      break;
    case 'K':
      if (p[0] == 2) {
        std::memset(cells_[row_], ' ', kColumns);
      } else if (p[0] == 0) {
        std::memset(&cells_[row_][column_], ' ', kColumns - column_);
      } else {
        std::memset(cells_[row_], ' ', column_ + 1);
      }
      break;
    default:  // attributes, modes: nothing on a character screen
      break;
  }
}

void AnsiScreen::put(uint8_t byte) {
  if (state_ == State::Escape) {
    if (byte == '[') {
      state_ = State::Csi;
      params_.clear();
    } else if (byte == '(' || byte == ')' || byte == '#') {
      state_ = State::EscapeArgument;  // character set selection: one more byte
    } else {
      state_ = State::Text;
    }
    return;
  }
  if (state_ == State::EscapeArgument) {
    state_ = State::Text;
    return;
  }
  if (state_ == State::Csi) {
    if (byte >= 0x40 && byte <= 0x7E) {
      state_ = State::Text;
      csi(static_cast<char>(byte));
    } else {
      params_.push_back(static_cast<char>(byte));
    }
    return;
  }
  switch (byte) {
    case 0x1b:
      state_ = State::Escape;
      params_.clear();
      return;
    case '\r':
      column_ = 0;
      pending_wrap_ = false;
      return;
    case '\n':
      pending_wrap_ = false;
      line_feed();
      return;
    case '\b':
      if (pending_wrap_) {
        pending_wrap_ = false;
      } else if (column_ > 0) {
        --column_;
      }
      return;
    case '\t':
      column_ = column_ / 8 * 8 + 8;
      if (column_ > kColumns - 1) column_ = kColumns - 1;
      return;
    default:
      break;
  }
  if (byte < 32) return;
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_ = 0;
    line_feed();
  }
  cells_[row_][column_] = static_cast<char>(byte);
  if (column_ < kColumns - 1) {
    ++column_;
  } else {
    pending_wrap_ = true;
  }
}

PtyDriver::~PtyDriver() {
  if (pid_ > 0 && exit_status_ < 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyDriver::start(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
  std::vector<std::string> env = {"TERM=xterm", "LANG=C"};
  for (const char* name : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(name)) set_entry(env, std::string(name) + "=" + value);
  }
  for (const std::string& entry : environment) set_entry(env, entry);

  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  winsize size{};
  size.ws_row = AnsiScreen::kRows;
  size.ws_col = AnsiScreen::kColumns;
  const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyDriver::type(std::string_view bytes) {
  // A program that never reads again would keep the keys waiting for ever.
  const int64_t deadline = now_ms() + kTypeLimitMs;
  size_t done = 0;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (now_ms() >= deadline) return;
      pump(10);  // the program is not reading; let its output drain
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void PtyDriver::pump(int timeout_ms) {
  if (master_ < 0) return;
  const int64_t deadline = now_ms() + timeout_ms;
  // Output that is waiting is read even at a limit of 0, but a program that
  // never stops writing must not keep the test here for ever.
  const int64_t last_read = deadline + kDrainLimitMs;
  for (;;) {
    const int64_t left = deadline - now_ms();
    pollfd pfd{master_, POLLIN, 0};
    const int ready = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      screen_.feed(std::string_view(buffer, static_cast<size_t>(n)));
      if (now_ms() >= last_read) return;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return;  // EIO: the program closed its side
  }
}

bool PtyDriver::wait_for_text(std::string_view text, int timeout_ms) {
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    pump(0);
    for (int r = 0; r < AnsiScreen::kRows; ++r) {
      if (screen_.row(r).find(text) != std::string::npos) return true;
    }
    const int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pump(left < 20 ? static_cast<int>(left) : 20);
  }
}

std::string PtyDriver::row(int n) {
  pump(0);
  return screen_.row(n);
}

std::string PtyDriver::screen_text() {
  pump(0);
  return screen_.text();
}

const std::string& PtyDriver::output() {
  pump(0);
  return output_;
}

int PtyDriver::wait_exit(int timeout_ms) {
  if (exit_status_ >= 0 || pid_ <= 0) return exit_status_;
  const int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pump(0);
      if (WIFEXITED(status)) {
        exit_status_ = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        exit_status_ = 128 + WTERMSIG(status);
      }
      return exit_status_;
    }
    const int64_t left = deadline - now_ms();
    if (left <= 0) return -1;
    pump(left < 20 ? static_cast<int>(left) : 20);
  }
}

std::string test_program(const std::string& name) {
  return std::string(QX_TEST_PROGRAMS_DIR) + "/" + name;
}
