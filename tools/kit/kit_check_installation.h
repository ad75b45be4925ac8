// qxkit check DIR: the whole installation in DIR (its AUSER and AFILES
// directory). Every definitions, screen, report, message and help file
// must read, through the system's own loaders where it has them, and every
// data file and key index of every company must pass the key check of
// qxkit check-keys. Prints one line per fault, "FILE: what is wrong", then
// a line with the count; writes nothing and takes no locks.
#pragma once

#include "kit_setup.h"

// True when args name one directory and nothing else (qxkit check DIR).
bool is_installation_check(const KitArgs& args);

// Returns 0 when the installation is sound, 1 when a fault was found, 2
// when DIR holds no configuration file, application table or definitions
// file (no installation).
int kit_check_installation_command(const KitArgs& args, const KitStreams& streams);
