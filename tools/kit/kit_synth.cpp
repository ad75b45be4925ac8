#include "kit_synth.h"

// Not written yet: its helper replaces this body.
int kit_synth_command(const KitArgs&, const KitStreams& streams) {
  std::fprintf(streams.err, "qxkit: this command is not built yet\n");
  return kKitExitUsage;
}
