// The stations of qxweb: which of the 32 are taken, and how a station's
// process is started on a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <vector>

// Stations 1 to 32; station n runs with terminal number n - 1, as the
// installation's station records are numbered (TERMNO 0 is station 1).
inline constexpr int kWebStations = 32;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

inline int terminal_number_of(int station) { return station - 1; }

// Which stations are taken. A station is taken from the moment its process
// is started until that process has ended, not merely until the browser
// has gone: two processes of one terminal number would share its work
// files.
class StationTable {
 public:
  // The lowest free station, now taken, or 0 when all are in use.
  int take();
  void release(int station);
  bool taken(int station) const;
  int in_use() const;

 private:
  std::array<bool, kWebStations + 1> taken_{};
};

// What every station of one server runs: fixed by the operator's command
// line and qxweb's own place, never by anything a browser sends.
struct StationLaunch {
  std::string installation;  // absolute, ending in "/"
  std::string programs;      // the executables' directory, ending in "/"
};

// The environment a station's process gets, built afresh rather than
// passed on: the directories, the terminal number, an xterm with UTF-8 for
// the line drawing, and from the operator's own environment (get_env) only
// PATH, TZ, OSTYPE and the printers QXPRINTER0 to QXPRINTER9. Printer 1
// writes to printer1.txt in the installation unless the operator named it.
std::vector<std::string> station_environment(const StationLaunch& launch, int station,
                                             const char* (*get_env)(const char*));

// Starts station on a new pseudo-terminal of 80 x 25: the launcher in
// programs with the payroll menu, in the installation directory. Returns
// the process id and the master side in *master_fd, or -1 when no terminal
// or process could be made.
pid_t start_station(const StationLaunch& launch, int station, int* master_fd);
