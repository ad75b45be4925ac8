// qxkit build SRC DEST: compiles the readable sources of an installation
// (the *.toml files of SRC) into the suite files of the installation
// directory DEST.
//
// The build writes into a new directory beside DEST and, only when every
// source compiled, puts it in DEST's place (the old DEST is removed). When
// any source has a problem, every problem is listed, one line each with the
// source file, line and key, and DEST is left exactly as it was. The same
// sources always give the same bytes.
#pragma once

#include <string>

#include "kit_setup.h"
#include "source_document.h"

// Compiles source_directory into installation_directory as described
// above. Returns true when the installation was built; false with the
// problems in *problems.
bool build_installation(const std::string& source_directory,
                        const std::string& installation_directory, SourceProblems* problems);

// The installation directory as the build writes it into files: absolute,
// ending in '/'.
std::string installation_path(const std::string& directory);

int kit_build_command(const KitArgs& args, const KitStreams& streams);
