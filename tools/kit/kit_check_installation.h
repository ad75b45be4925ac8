#pragma once

#include "kit_options.h"
#include "kit_setup.h"

// True when args name one directory and nothing else (qxkit check DIR).
bool is_installation_check(const KitArgs& args);

int kit_check_installation_command(const KitArgs& args, const KitStreams& streams);
