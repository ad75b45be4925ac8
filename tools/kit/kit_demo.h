// qxkit demo DIR [--source SRC]: an installation with the demo company in
// it (see kit_demo.cpp).
#pragma once

#include <string>

#include "kit_setup.h"
#include "source_document.h"

// Builds the installation from source into directory and fills the demo
// company from source/demo. Returns true, or false with the problems of the
// sources in *problems or what failed in *error; a demo that could not be
// filled is removed again.
bool build_demo(const std::string& source, const std::string& directory, SourceProblems* problems,
                std::string* error);

int kit_demo_command(const KitArgs& args, const KitStreams& streams);
