#include "stations.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int StationTable::take() {
  for (int station = 1; station <= kWebStations; ++station) {
    if (!taken_[station]) {
      taken_[station] = true;
      return station;
    }
  }
  return 0;
}

void StationTable::release(int station) {
  if (station >= 1 && station <= kWebStations) taken_[station] = false;
}

bool StationTable::taken(int station) const {
  return station >= 1 && station <= kWebStations && taken_[station];
}

int StationTable::in_use() const {
  int count = 0;
  for (int station = 1; station <= kWebStations; ++station) count += taken_[station] ? 1 : 0;
  return count;
}

std::vector<std::string> station_environment(const StationLaunch& launch, int station,
                                             const char* (*get_env)(const char*)) {
  std::vector<std::string> env = {
      "AUSER=" + launch.installation,
      "AFILES=" + launch.installation,
      "APROGS=" + launch.programs,
      "TERMNO=" + std::to_string(terminal_number_of(station)),
      "TERM=xterm-256color",
      "LANG=C.UTF-8",
  };
  const char* path = get_env("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"));
  for (const char* name : {"TZ", "OSTYPE"}) {
    if (const char* value = get_env(name)) env.push_back(std::string(name) + "=" + value);
  }
  bool printer1 = false;
  for (char n = '0'; n <= '9'; ++n) {
    const std::string name = std::string("QXPRINTER") + n;
    if (const char* value = get_env(name.c_str())) {
      env.push_back(name + "=" + value);
      printer1 = printer1 || n == '1';
    }
  }
  if (!printer1) env.push_back("QXPRINTER1=" + launch.installation + "printer1.txt");
  return env;
}

namespace {

// In the child, before the launcher replaces it: nothing of the server's
// (its sockets, other stations' terminals) stays open, and the signals are
// as a freshly started program has them.
void prepare_child() {
  const long highest = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (highest > 0 ? highest : 1024); ++fd) close(fd);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
}

}  // namespace

pid_t start_station(const StationLaunch& launch, int station, int* master_fd) {
  // Everything the child needs is made before the fork: after it only
  // calls that are safe in a child of a process are made.
  const std::string launcher = launch.programs + "QXALLC.EXE";
  std::vector<std::string> env = station_environment(launch, station, [](const char* name) {
    return static_cast<const char*>(std::getenv(name));
  });
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The launcher opens with the payroll menu, the module menu QXPR0002.
  std::string arg0 = launcher, arg1 = "QXPR0002.EXE", arg2 = "QXPR0002.OVR";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

  struct winsize size {};
  size.ws_row = kScreenRows;
  size.ws_col = kScreenColumns;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    prepare_child();
    if (chdir(launch.installation.c_str()) == 0) execve(argv[0], argv, envp.data());
    // The terminal is the browser's: say there why the station did not start.
    static const char kFailed[] = "\r\nqxweb: the station could not be started.\r\n";
    if (write(1, kFailed, sizeof kFailed - 1) < 0) _exit(127);
    _exit(127);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  *master_fd = master;
  return pid;
}
