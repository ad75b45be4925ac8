// qxkit newfile and newindex: empty record files and key indexes.
#pragma once

#include "kit_setup.h"

// qxkit newfile FILE --record-length L --capacity C [--replace]
int kit_newfile_command(const KitArgs& args, const KitStreams& streams);
// qxkit newindex FILE --key-length K --max-keys M --node-length N
//                     --max-height H --capacity C [--replace]
int kit_newindex_command(const KitArgs& args, const KitStreams& streams);
