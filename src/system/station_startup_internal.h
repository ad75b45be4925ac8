// The start-up state: the platform settings check_system and setup_station
// find and the steps done. Only the system layer writes it, and a harness
// through the operations of station_startup.h; tests may include this
// header to look at it or to set a case up.
#pragma once

#include <cstdint>

#include "system/station_startup.h"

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
