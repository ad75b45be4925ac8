// The dispatcher: runs programs one after another by name. A program of
// this executable is called through its entry routine after the dispatch
// point is armed; any other is reached by replacing this process with the
// suite's launcher "QXALLC.EXE", told the executable and the program.
#pragma once

#include <cstdint>

#include "control/program_table.h"

// Room for a program name of up to 69 characters with its directory.
constexpr int kProgramNameSize = 80;

struct DispatcherState {
  // The only thing a finished program hands to the dispatcher.
  char next_program_name[kProgramNameSize] = "";
  // Printed with two digits wherever a program name is built.
  int16_t program_level = 2;
  // Dispatch points armed by run_program and not yet left.
  int16_t armed = 0;
};

DispatcherState& dispatcher_state();

char* next_program_name();
int16_t program_level();

// Runs the named program. status: 0 when a resident program ran and came
// back to the dispatch point; 1 when the program is not in the table
// although it belongs to this module, or when the launcher could not be
// started. Does not return when the launcher starts.
void run_program(const char* name, int16_t* status, const ProgramEntry* table = ProgramTable);

// Turns a program name (changed in place) into the name of the executable
// of group that holds it: the program number is replaced by the group code
// (not for the product menu) and ".OVR" by ".EXE".
void build_executable_name(char* name, const char* group);

// Replaces the process with the launcher for the program name (changed in
// place into the executable name) and group. Returns 1, and only when the
// launcher could be started neither from the current directory nor from
// APROGS.
int16_t start_executable(char* name, const char* group);

// Back to the dispatch point with value (1 when value is 0). Only
// run_program receives it; called with no program running it ends the
// process in order.
[[noreturn]] void return_to_dispatcher(int16_t value);
