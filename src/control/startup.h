// The program's one orderly exit, and the wiring of the layers at start-up.
// The start-up checks and the station set-up live in the system layer
// (system/station_startup.h).
#pragma once

#include "system/station_startup.h"

[[noreturn]] void fatal_exit(int signal_number);

// Registers the routines of the upper layers with the layers below them,
// which call them without including them: fatal_exit as the end of every
// fatal failure, the numbered messages as the reporter of the record files.
// Every executable calls it first; the test programs too.
void connect_layers();
