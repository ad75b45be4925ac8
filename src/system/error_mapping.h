// Turns a failed operating-system call into one status code of the service
// table. Two tables decide, by the function code (the operation number):
// the first by the run-time library's error number, the second by the DOS
// error number (extended error or network completion code). An error that
// neither table knows is shown to the operator and answers 11.
#pragma once

#include <cstdint>

// Forgets the DOS error number of the last failed call (the own lock
// routine does after a lock it granted).
void clear_dos_error();

// The status for function code and library error number (errno). The error
// numbers are compared by meaning, never by their numeric values.
int16_t map_error(int16_t function, int library_error);
