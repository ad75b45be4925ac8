// qxkit check-keys: beyond the structure checks of the data file and its
// key indexes (as qxkit check makes them), the keys against the records:
// every live record's key is in each of its 'P' and 'S' indexes exactly
// once, and no key names a free record or a record whose fields give
// another key.
#pragma once

#include <string>
#include <vector>

#include "kit_key_files.h"
#include "kit_setup.h"

struct KitKeyCheck {
  int32_t records = 0;                 // live records of the data file
  std::vector<std::string> findings;   // "QXPR0103.DAT: ...", empty when sound
};

// Checks file and its indexes (opened shared; no station should be
// changing them). Returns kKitExitOk when sound, kKitExitFault with the
// findings in *check, or kKitExitUsage with the reason in *error when the
// files cannot be opened or read.
int kit_check_keys(const KitDataFile& file, KitKeyCheck* check, std::string* error);

// qxkit check-keys AUSER-DIR MODULE COMPANY FILE-NUMBER
int kit_check_keys_command(const KitArgs& args, const KitStreams& streams);
