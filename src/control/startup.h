// Start-up checks, the station set-up and the one orderly exit.
#pragma once

#include <cstdint>

struct StartupState {
  int16_t system_checked = 0;   // set at the start of check_system
  int16_t os_type = 5;
  int16_t printer_limit = 5;
  int16_t open_handle_limit = 20;
  int16_t station_set_up = 0;
  int16_t terminal_number = 0;
  int16_t exit_in_progress = 0;  // fatal_exit has begun
};

StartupState& startup_state();

void check_system();
int16_t detect_os_type();
// True when a DOS version of major.minor is acceptable (3.10 or later).
bool dos_version_acceptable(int major, int minor);
void check_directory_variable(const char* name);
int16_t probe_directory(const char* directory);
int16_t setup_station();
int16_t release_station();
[[noreturn]] void fatal_exit(int signal_number);
