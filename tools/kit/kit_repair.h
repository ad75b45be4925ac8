// qxkit repair: what to run after a station died in the middle of its work
// (and after every qxkit check that finds a data file and its indexes
// disagreeing). It checks the data file and its key indexes, makes the
// header and every index afresh from the live records as qxkit rebuild
// does, and checks them again. Run it while no station uses the files.
#pragma once

#include "kit_setup.h"

// qxkit repair AUSER-DIR MODULE COMPANY FILE-NUMBER
// Prints what the check found, what the rebuild did and what the check
// finds afterwards. Returns 0 when the files are sound afterwards, 1 when
// a fault is left, 2 for a usage error or files that cannot be opened,
// read or written.
int kit_repair_command(const KitArgs& args, const KitStreams& streams);
