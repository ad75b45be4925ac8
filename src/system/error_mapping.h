// Turns a failed operating-system call into one status code of the service
// table. Two tables decide, by the function code (the operation number):
// the first by the run-time library's error number, the second by the DOS
// error number (extended error or network completion code). An error that
// neither table knows is shown to the operator and answers 11.
#pragma once

#include <cstdint>

struct ServiceErrorState {
  // The DOS error number of the last failed call. Nothing on this platform
  // sets one; the own lock routine clears it after a lock it granted.
  int dos_error = 0;
};

ServiceErrorState& service_error_state();

// The status for function code and library error number (errno). The error
// numbers are compared by meaning, never by their numeric values.
int16_t map_error(int16_t function, int library_error);
