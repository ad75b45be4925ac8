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
  size.ws_row = ScreenGrid::kRows;
  size.ws_col = ScreenGrid::kColumns;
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
    if (screen_.row_of(text) >= 0) return true;
    const int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pump(left < 20 ? static_cast<int>(left) : 20);
  }
}

const ScreenGrid& PtyDriver::screen() {
  pump(0);
  return screen_;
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
