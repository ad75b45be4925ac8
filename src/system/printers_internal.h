// The printer state of the service table; not for use outside the printer
// access (tests look at it).
#pragma once

#include <cstdint>

struct PrinterState {
  int16_t handle = -1;        // 4 while a printer is open, -1 when none
  char device[8] = "";        // "LPT1", "COM2", "PRN"
  int8_t index = 0;           // printer number - 1
  int16_t current_number = 0; // the number last asked for, 0 before any
  int fd = -1;                // where the output goes
  int child = -1;             // process id of a printer command
};

PrinterState& printer_state();
