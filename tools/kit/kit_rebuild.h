// qxkit rebuild: every key index of a data file built afresh from its live
// records, through the module's definitions file. The index files are
// emptied (their key length, maximum keys, maximum height and capacity
// kept, the damage mark cleared) and every key of every record that holds
// data is inserted again. Run it while no station uses the files: they are
// opened exclusively.
#pragma once

#include <string>
#include <vector>

#include "kit_key_files.h"
#include "kit_options.h"
#include "kit_setup.h"

// Rebuilds the 'P' and 'S' key indexes of file. Returns kKitExitOk with a
// line per file in *lines, or kKitExitUsage with the reason in *error (the
// files cannot be opened, read or written, or an index is too small for the
// keys: it is then left marked damaged as the insert left it).
int kit_rebuild(const KitDataFile& file, std::vector<std::string>* lines, std::string* error);

// qxkit rebuild AUSER-DIR MODULE COMPANY FILE-NUMBER
int kit_rebuild_command(const KitArgs& args, const KitStreams& streams);
