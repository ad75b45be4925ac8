#include "kit_check_installation.h"

#include <sys/stat.h>

bool is_installation_check(const KitArgs& args) {
  if (args.size() != 1) return false;
  struct stat info {};
  return stat(args[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Not written yet: its helper replaces this body.
int kit_check_installation_command(const KitArgs&, const KitStreams& streams) {
  std::fprintf(streams.err, "qxkit: this command is not built yet\n");
  return kKitExitUsage;
}
