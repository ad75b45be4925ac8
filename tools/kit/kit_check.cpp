/*
 * Chooses a check by the form of the arguments and carries out the one for separately named files
 * itself. A single directory is handed on before any parsing, and four words that name a defined
 * file are handed on after it. The remaining words are opened one by one with a layout, checked as
 * key index or record file, closed and reported. One exit code is carried through the loop and
 * keeps the gravest result.
 */
#include "kit_check.h"

#include <cctype>
#include <string>
#include <sys/stat.h>

#include "datafiles/integrity_check.h"
#include "kit_check_installation.h"
#include "kit_check_keys.h"
#include "kit_command_line.h"
#include "kit_file_layout.h"
#include "system/sys_call.h"

namespace {

// "AUSER-DIR MODULE COMPANY FILE-NUMBER" names a data file through the
// module's definitions rather than a file: a directory, a four-letter module
// code, a two-character company code and a file number.
bool names_a_defined_file(const std::vector<std::string>& words) {
  // The words fit only if the first is an existing directory, so four ordinary file names still go
  // to the file check.
  if (words.size() != 4) return false;
  struct stat info;
  if (stat(words[0].c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (words[1].size() != 4 || words[2].size() != 2 || words[3].empty()) return false;
  // Only digits count as a file number: "12" fits, while "12a" or "-1" makes the words plain file
  // names.
  for (char c : words[3]) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

int kit_check_command(const KitArgs& args, const KitStreams& streams) {
  // A single directory is a whole installation; the other forms name files
  // or a data file of a module.
  if (is_installation_check(args)) return kit_check_installation_command(args, streams);
  KitCommandLine line(
      "check",
      "qxkit check FILE... [--record-length L | --node-length N] [--index | --data]\n"
      "       qxkit check AUSER-DIR MODULE COMPANY FILE-NUMBER\n"
      "       qxkit check DIR",
      "FILE...: checks each file: a record file's counts against its records, a key index's\n"
      "order, node fill, leaf depth, node counts and free nodes.\n"
      "AUSER-DIR MODULE COMPANY FILE-NUMBER (or qxkit check-keys): the data file named by the\n"
      "module's definitions and its key indexes: the structure checks, and every live record's\n"
      "keys in each index exactly once, no key naming a free record or a record whose fields\n"
      "give another key.\n"
      "DIR: the whole installation: every definition, screen, report, message and help file\n"
      "reads, and every data file and key index passes the key check.\n"
      "Exit 1 on a fault, one line per fault.");
  std::vector<std::string> files;
  KitLayoutRequest request;
  line.words(&files);
  add_layout_options(&line, &request);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  // The original arguments are passed on, and the other command parses them again for itself.
  if (names_a_defined_file(files)) return kit_check_keys_command(args, streams);
  if (files.empty()) {
    std::fprintf(streams.err, "qxkit check: give at least one file\n");
    return kKitExitUsage;
  }
  kit_prepare_process();
  for (const std::string& path : files) {
    int16_t handle = -1;
    KitFileLayout layout;
    std::string error;
    const int16_t result = open_file_for_layout(path, request, &handle, &layout, &error);
    // A file that cannot be opened or laid out does not stop the run. Its exit code replaces a
    // fault code set by an earlier file.
    if (result != 0) {
      // The specific reason is preferred; the general text for the status code is used when none
      // was given.
      std::fprintf(streams.out, "%s: cannot be checked: %s\n", path.c_str(),
                   error.empty() ? kit_status_text(result) : error.c_str());
      exit_code = kKitExitUsage;
      continue;
    }
    const bool index = layout.kind == KitFileKind::Index;
    const IntegrityReport report = index ? check_key_index(handle, layout.record_length)
                                         : check_record_file(handle, layout.record_length);
    // The report holds its own findings, so the file can be closed before printing, ahead of the
    // early continue for a file without faults.
    sys_close(handle);
    const size_t faults = report.findings.size();
    std::fprintf(streams.out, "%s: %s, %s %u%s: %ld %s: ", path.c_str(),
                 index ? "key index" : "record file", index ? "node length" : "record length",
                 layout.record_length,
                 layout.guessed ? " (guessed from the file's size: the header does not bear it out)"
                                : "",
                 static_cast<long>(report.items),
                 index ? (report.items == 1 ? "key" : "keys")
                       : (report.items == 1 ? "record in use" : "records in use"));
    if (faults == 0) {
      std::fprintf(streams.out, "sound\n");
      continue;
    }
    std::fprintf(streams.out, "%zu fault%s\n", faults, faults == 1 ? "" : "s");
    for (const std::string& finding : report.findings) {
      std::fprintf(streams.out, "  fault: %s\n", finding.c_str());
    }
    // Sets the fault code only while the result is still good, so a file that could not be checked
    // keeps its usage code even when later files have faults.
    if (exit_code == kKitExitOk) exit_code = kKitExitFault;
  }
  return exit_code;
}
