#pragma once

#include "kit_options.h"
#include "kit_setup.h"

int kit_synth_command(const KitArgs& args, const KitStreams& streams);
