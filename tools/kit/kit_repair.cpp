/*
 * Checks the keys of a data file, rebuilds its header and indexes, and checks once more, printing
 * each stage as it ends. A failure in any stage that makes the files unusable ends the command
 * with the usage code, so the second check runs only after a complete rebuild. The second check
 * alone decides between exit 0 and 1.
 */
#include "kit_repair.h"

#include <string>
#include <vector>

#include "kit_check_keys.h"
#include "kit_command_line.h"
#include "kit_key_files.h"
#include "kit_rebuild.h"

namespace {

// Prints one summary line and, below it, one line for each finding; an empty findings list is what
// counts as sound.
void print_findings(const std::string& name, const char* when, const KitKeyCheck& check,
                    std::FILE* out) {
  const size_t faults = check.findings.size();
  std::fprintf(out, "%s: %s: %ld %s: ", name.c_str(), when, static_cast<long>(check.records),
               check.records == 1 ? "record in use" : "records in use");
  if (faults == 0) {
    std::fprintf(out, "keys sound\n");
    return;
  }
  std::fprintf(out, "%zu fault%s\n", faults, faults == 1 ? "" : "s");
  for (const std::string& finding : check.findings) std::fprintf(out, "  fault: %s\n", finding.c_str());
}

}  // namespace

int kit_repair_command(const KitArgs& args, const KitStreams& streams) {
  KitDataFile file;
  int exit_code = kKitExitOk;
  if (!kit_data_file_command(
          "repair",
          "after a station died: the key check, the rebuild, and the key check again.\n"
          "Exit 0 when the files are sound afterwards, 1 when a fault is left. Run it while\n"
          "no station uses the files.",
          args, streams, &file, &exit_code)) {
    return exit_code;
  }
  std::string error;
  const std::string name = kit_file_name(file, file.file_number);

  KitKeyCheck before;
  // Only files that cannot be used stop the command here. Faults found go on to the rebuild, which
  // is there to mend them.
  if (kit_check_keys(file, &before, &error) == kKitExitUsage) {
    std::fprintf(streams.err, "qxkit repair: %s\n", error.c_str());
    return kKitExitUsage;
  }
  print_findings(name, "before", before, streams.out);

  std::vector<std::string> lines;
  const int rebuilt = kit_rebuild(file, &lines, &error);
  for (const std::string& text : lines) std::fprintf(streams.out, "%s\n", text.c_str());
  if (rebuilt != kKitExitOk) {
    std::fprintf(streams.err, "qxkit repair: %s\n", error.c_str());
    return kKitExitUsage;
  }

  KitKeyCheck after;
  const int checked = kit_check_keys(file, &after, &error);
  if (checked == kKitExitUsage) {
    std::fprintf(streams.err, "qxkit repair: %s\n", error.c_str());
    return kKitExitUsage;
  }
  print_findings(name, "after", after, streams.out);
  // Here checked is the result of the check after the rebuild, so faults that were mended no
  // longer affect the exit code.
  return checked;
}
