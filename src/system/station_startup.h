// Start-up checks, the station set-up and the orderly end of a station: the
// platform settings every layer reads (OsType, printer limit, open-handle
// limit, terminal number), filled by check_system and setup_station, which
// the service table and the screen run on first use.
#pragma once

#include <cstdint>

// The program's one exit as control registers it (see set_fatal_handler).
using FatalHandler = void (*)(int signal_number);

// The settings as the checks found them (OsType 5, printer limit 5,
// terminal 0 before they run).
int16_t os_type();
int16_t printer_limit();
int16_t terminal_number();
// Whether check_system has run (or was skipped) and setup_station has run.
bool system_check_done();
bool station_is_set_up();

// A station that a harness runs (a test, a benchmark, the kit's stations
// and heap walks) is given its settings instead of finding them, and its
// two start-up steps count as done, or not done, without being run. The
// state itself is in station_startup_internal.h.
void set_os_type(int16_t os_type);
void set_terminal_number(int16_t number);
void set_startup_done(bool system_checked, bool station_set_up);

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
