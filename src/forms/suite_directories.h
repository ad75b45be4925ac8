// The suite's directories as the environment names them, and the room for
// the file names and paths built from them: the report formats file's
// loader and the rewriting of its decimals look for it in the same places.
#pragma once

#include "system/process.h"

// A file name of the suite (module, company, number, extension) with its end.
constexpr int kSuiteNameSize = 16;
// A directory and a file name.
constexpr int kSuitePathSize = 256;

// The directory an environment variable (AUSER, AFILES) names, "" when it
// is not set.
inline const char* directory_of(const char* variable) {
  const char* directory = env_value(variable);
  return directory != nullptr ? directory : "";
}
