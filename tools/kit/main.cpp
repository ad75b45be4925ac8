// qxkit: the suite's file tool. It writes the files that the suite's other
// programs would have written, and dumps, checks and exercises record files
// and key indexes. Exit codes: 0 success, 1 a fault was found, 2 a usage
// error or a file that could not be read or written.
#include <cstdio>
#include <cstring>
#include <string>

#include "kit_build.h"
#include "kit_check.h"
#include "kit_check_installation.h"
#include "kit_demo.h"
#include "kit_check_keys.h"
#include "kit_dump.h"
#include "kit_export.h"
#include "kit_import.h"
#include "kit_locktest.h"
#include "kit_newfile.h"
#include "kit_options.h"
#include "kit_rebuild.h"
#include "kit_repair.h"
#include "kit_setup.h"
#include "kit_synth.h"

namespace {

const char kUsage[] =
    "usage: qxkit COMMAND ...\n"
    "\n"
    "  qxkit build SRC DEST\n"
    "      compiles the readable sources of an installation (the .toml files of SRC,\n"
    "      see data/README.md) into the installation directory DEST. On a problem every\n"
    "      problem is listed with its source file, line and key, and DEST is unchanged.\n"
    "\n"
    "  qxkit demo DIR [--source SRC]\n"
    "      builds the installation into DIR and fills the demo company: payroll defaults,\n"
    "      25 employees with their earnings, deductions and history, ledger and receivables.\n"
    "\n"
    "  qxkit synth DIR --employees N [--seed S] [--source SRC]\n"
    "      the installation with N made-up employees (10 earnings and 10 deduction records\n"
    "      each, history entries), the same bytes for the same seed; for benchmarks.\n"
    "\n"
    "  qxkit check DIR\n"
    "      checks a whole installation: every definition, screen, report, message and help\n"
    "      file reads, and every data file and key index passes the key check. Exit 1 on a\n"
    "      fault, one line per fault.\n"
    "\n"
    "  qxkit newfile FILE --record-length L --capacity C [--replace]\n"
    "      writes an empty record file: record 0 with the header (next free 1, none in use,\n"
    "      capacity C, highest in use 0), records 1 to C free. L is 16 to 65535.\n"
    "\n"
    "  qxkit newindex FILE --key-length K --max-keys M --node-length N --max-height H\n"
    "                      --capacity C [--replace]\n"
    "      writes an empty key index of C nodes. K counts the 4-byte record number\n"
    "      (K >= 5), M is even and >= 4, N >= 6 + M (K + 4), H is 1 to 40, C >= 1.\n"
    "\n"
    "  qxkit dump FILE [--record-length L | --node-length N] [--index | --data] [--hex]\n"
    "      shows the header and the records (runs of free records as one line), or for\n"
    "      a key index the header, the tree level by level and the nodes outside it.\n"
    "\n"
    "  qxkit check FILE... [--record-length L | --node-length N] [--index | --data]\n"
    "      checks each file: a record file's counts against its records, a key index's\n"
    "      order, node fill, leaf depth, node counts and free nodes. Exit 1 on a fault.\n"
    "\n"
    "  qxkit check AUSER-DIR MODULE COMPANY FILE-NUMBER   (or: qxkit check-keys ...)\n"
    "      the data file named by the module's definitions and its key indexes: the\n"
    "      structure checks above, and every live record's keys in each index exactly\n"
    "      once, no key naming a free record or a record whose fields give another key.\n"
    "\n"
    "  qxkit rebuild AUSER-DIR MODULE COMPANY FILE-NUMBER\n"
    "      counts the data file's header afresh from its records, empties every key\n"
    "      index of the data file and inserts the keys of its live records afresh; the\n"
    "      damage mark is cleared.\n"
    "\n"
    "  qxkit repair AUSER-DIR MODULE COMPANY FILE-NUMBER\n"
    "      after a station died: the key check, the rebuild, and the key check again.\n"
    "      Exit 0 when the files are sound afterwards, 1 when a fault is left.\n"
    "\n"
    "  qxkit export AUSER-DIR MODULE COMPANY FILE-NUMBER [--out FILE.csv] [--all-fields]\n"
    "               [--control] [--source DIR]\n"
    "      writes the live records of the data file as CSV: a first row of column names\n"
    "      (\"record\", the record number, then the fields' names from the module's\n"
    "      source DIR/mmmmccFR.toml, by default the kit's data directory), one row per\n"
    "      record; amounts with at most 4 decimals, dates YYYY-MM-DD, texts in UTF-8.\n"
    "      --control writes the control record, --all-fields also fields without a name.\n"
    "\n"
    "  qxkit import AUSER-DIR MODULE COMPANY FILE-NUMBER FILE.csv [--replace] [--control]\n"
    "               [--source DIR]\n"
    "      adds the rows of a CSV as export writes it, keeping every key index. Every row\n"
    "      is checked first; on a fault nothing is written and each fault is listed as\n"
    "      \"row R, column C: what\" (exit 1). Rows with a record number go to that record,\n"
    "      and --replace deletes the file's records first: both hold the files alone.\n"
    "\n"
    "  qxkit locktest DIR --stations N --seconds S [--kill-one] [--seed X]\n"
    "                     [--os-type T] [--records R]\n"
    "      N stations (1 to 32) add, read, re-key and delete records of one data file\n"
    "      with two key indexes in DIR at the same time for S seconds, each with its own\n"
    "      journal; then every index, every key and the header counts are verified.\n"
    "      --kill-one kills the last station with SIGKILL half way while it holds\n"
    "      record 0 of the data file and of both indexes. Exit 1 on a fault.\n"
    "\n"
    "How dump and check tell the file: the record length is L or N when given, else the\n"
    "file's size divided by capacity + 1 (the capacity at offset 8 of either header). The\n"
    "file is a key index with --node-length or --index, or, unless --data is given, when\n"
    "its header holds a key length K >= 5, an even maximum M >= 4 with 6 + M (K + 4) <= L,\n"
    "a maximum height of 1 to 40 and a capacity of at least 1; otherwise a record file.\n"
    "Files are opened and created with the name part in capitals, as the system does.\n";

using Command = int (*)(const KitArgs&, const KitStreams&);

struct CommandEntry {
  const char* name;
  Command run;
};

constexpr CommandEntry kCommands[] = {
    {"newfile", kit_newfile_command}, {"newindex", kit_newindex_command},
    {"dump", kit_dump_command},       {"check", kit_check_command},
    {"locktest", kit_locktest_command}, {"rebuild", kit_rebuild_command},
    {"check-keys", kit_check_keys_command}, {"build", kit_build_command},
    {"demo", kit_demo_command},       {"synth", kit_synth_command},
    {"export", kit_export_command},   {"import", kit_import_command},
    {"repair", kit_repair_command},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kKitExitUsage;
  }
  const std::string command = argv[1];
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return kKitExitOk;
  }
  const KitArgs args(argv + 2, argv + argc);
  // "check DIR" with a single directory checks a whole installation; the
  // other forms of check name files or a data file of a module.
  if (command == "check" && is_installation_check(args)) {
    return kit_check_installation_command(args, KitStreams{stdout, stderr});
  }
  for (const CommandEntry& entry : kCommands) {
    if (command == entry.name) return entry.run(args, KitStreams{stdout, stderr});
  }
  std::fprintf(stderr, "qxkit: unknown command \"%s\"\n\n", command.c_str());
  std::fputs(kUsage, stderr);
  return kKitExitUsage;
}
