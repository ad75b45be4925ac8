// qxkit check: the integrity checks of record files and key indexes.
#pragma once

#include "kit_setup.h"

// qxkit check FILE... [--record-length L | --node-length N] [--index | --data]
// Prints per file what it is, what it holds and every fault found. Returns
// 0 when every file is sound, 1 when a fault was found, 2 for a usage error
// or a file that cannot be opened or read (2 wins over 1).
// qxkit check AUSER-DIR MODULE COMPANY FILE-NUMBER is qxkit check-keys, and
// qxkit check DIR with a single directory checks the installation in it.
int kit_check_command(const KitArgs& args, const KitStreams& streams);
