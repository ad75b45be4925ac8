// Start-up checks, the station set-up and the orderly end of a station: the
// platform settings every layer reads (OsType, printer limit, open-handle
// limit, terminal number), filled by check_system and setup_station, which
// the service table and the screen run on first use.
#pragma once

#include <cstdint>

// The program's one exit as control registers it (see set_fatal_handler).
using FatalHandler = void (*)(int signal_number);

struct StartupState {
  int16_t system_checked = 0;   // set at the start of check_system
  int16_t os_type = 5;
  int16_t printer_limit = 5;
  int16_t open_handle_limit = 20;
  int16_t station_set_up = 0;
  int16_t terminal_number = 0;
  int16_t exit_in_progress = 0;  // the orderly end has begun
  FatalHandler fatal_handler = nullptr;  // the program's own end, once registered
};

StartupState& startup_state();

void check_system();
// The start-up checks count as done without being run (a process that only
// answers --help or --version and ends).
void skip_system_check();
int16_t detect_os_type();
// True when a DOS version of major.minor is acceptable (3.10 or later).
bool dos_version_acceptable(int major, int minor);
void check_directory_variable(const char* name);
int16_t probe_directory(const char* directory);
int16_t setup_station();
int16_t release_station();

// The orderly end: printer closed, locks released, console flushed, every
// handle closed, station released, signals and terminal restored, then the
// process ends (at once when ended by a signal).
[[noreturn]] void end_station(int signal_number);

// The program's one exit. The layer that owns the program (control)
// registers its routine at start-up; every fatal end below it, and the
// station's signals, go through fatal_end, which runs the registered
// routine, or end_station when none is registered.
void set_fatal_handler(FatalHandler handler);
[[noreturn]] void fatal_end(int signal_number);
