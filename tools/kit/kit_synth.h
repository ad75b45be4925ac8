// qxkit synth DIR --employees N --seed S [--source SRC]: the installation
// with N made-up employees (see kit_synth.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "kit_setup.h"
#include "source_document.h"

// Builds the installation from source into directory with employees
// made-up employees of seed. Returns true, or false with the problems of the
// sources in *problems or what failed in *error (the half-made installation
// is removed).
bool build_synthetic(const std::string& source, const std::string& directory, int64_t employees,
                     uint64_t seed, SourceProblems* problems, std::string* error);

int kit_synth_command(const KitArgs& args, const KitStreams& streams);
