#include "kit_demo.h"

// Not written yet: its helper replaces this body.
int kit_demo_command(const KitArgs&, const KitStreams& streams) {
  std::fprintf(streams.err, "qxkit: this command is not built yet\n");
  return kKitExitUsage;
}
