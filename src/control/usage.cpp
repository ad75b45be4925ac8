/*
 * Answers the help and version options of both executables from fixed texts, then ends the
 * process. The entry point looks only at the first argument and returns without effect when it is
 * something else, so it has to be called before that argument is put to its normal use. The texts
 * go out through a small writer over the system call layer; the version answer of the group
 * executable adds a line for each program, taken from the programs' own identity records.
 */
#include "control/usage.h"

#include <cstring>
#include <span>

#include "control/startup.h"
#include "payroll/employee_history.h"
#include "payroll/system_defaults.h"
#include "payroll/tax_returns.h"
#include "payroll/w2_1099.h"
#include "system/format.h"
#include "system/process.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kStandardOutput = 1;

// The programs named here are written out by hand, while the version list comes from
// kGroupPrograms; a program added to the group has to be entered in both.
const char kGroupUsage[] =
    "usage: QXPR0902.EXE [PROGRAM]\n"
    "       QXPR0902.EXE --help | --version\n"
    "\n"
    "Runs the payroll programs of group 09 on this station, one after another,\n"
    "starting with PROGRAM, a program name as the suite writes it: QXPR2202.OVR\n"
    "Employee History, QXPR2502.OVR Tax Returns, QXPR2602.OVR W-2's/1099's,\n"
    "QXPR5002.OVR System Defaults. Without PROGRAM the executable's own name\n"
    "QXPR0902.OVR is used. A program of another executable is started through\n"
    "the launcher QXALLC.EXE in APROGS.\n";

const char kLauncherUsage[] =
    "usage: QXALLC.EXE [EXECUTABLE [PROGRAM]]\n"
    "       QXALLC.EXE --help | --version\n"
    "\n"
    "The suite's launcher as this installation has it: starts EXECUTABLE (a path,\n"
    "or a name looked up in APROGS) with PROGRAM as its argument. Without\n"
    "EXECUTABLE it shows the payroll menu, which also names any program of the\n"
    "suite that is not installed here and offers the programs that are.\n";

// Printed after either usage text; the leading empty line separates the two.
const char kEnvironment[] =
    "\n"
    "Environment:\n"
    "  AUSER       data, configuration, application, path and company files, and\n"
    "              the module's definitions file\n"
    "  AFILES      screen formats, shared report formats, messages and help\n"
    "  APROGS      the executables (QXALLC.EXE, QXPR0902.EXE)\n"
    "  OSTYPE      the operating-system type to work as: 5 DOS (the default),\n"
    "              6, 7, 8, 9, 19 or 23 for the network and multi-user systems\n"
    "  TERMNO      this station's terminal number, 0 to 31\n"
    "  AHELP       when set, F1 shows the key of the help it looks for (for the\n"
    "              writers of the help texts)\n"
    "  QXPRINTERn  printer n: a file or device, or |command for a print queue\n"
    "A directory may be written with or without its closing \"/\"; one that is not\n"
    "set is the current directory.\n"
    "\n"
    "Exit status: 0, or 255 when a signal ended the programs.\n";

// The version of the framework under the programs (shown in the
// calculator's title); the programs' own versions are those they show in
// their headers.
const char kGroupVersion[] =
    "QXPR0902.EXE: the payroll programs of group 09, framework 02.09\n";
// The order here is the order of the printed lines.
constexpr const PayrollProgram* kGroupPrograms[] = {
    &kEmployeeHistoryIdentity, &kTaxReturnsIdentity, &kW2Identity, &kSystemDefaultsIdentity};

const char kLauncherVersion[] =
    "QXALLC.EXE: the launcher of the payroll installation, framework 02.09\n";

// The length handed to sys_write is 16 bits wide, so longer texts go out in parts of at most 32768
// bytes: 40000 bytes become 32768 and 7232. A failed write drops the rest silently, as the process
// is about to end anyway.
void print(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const uint16_t part = left > 32768 ? 32768 : static_cast<uint16_t>(left);
    if (sys_write(text, -1, part, kStandardOutput) != 0) return;
    text += part;
    left -= part;
  }
}

// One line a program: its key, title and version.
void print_program_versions() {
  for (const PayrollProgram* program : kGroupPrograms) {
    char line[80];
    // The title is padded to 17 characters so that the versions line up in a column.
    format_to_buffer(std::span<char>(line), "  QXPR%02d  %-17s %s\n",
                     static_cast<int>(program->number), program->title, program->version);
    print(line);
  }
}

}  // namespace

void answer_usage_request(int argc, char** argv, UsageOf which) {
  // Without a first argument there is nothing to compare, and strcmp must not be given a null
  // pointer.
  if (argc < 2 || argv[1] == nullptr) return;
  const char* word = argv[1];
  const bool help = std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
  const bool version = std::strcmp(word, "--version") == 0;
  // The match is exact and case-sensitive; a program or executable name falls through here to the
  // normal start.
  if (!help && !version) return;

  // The answer needs none of the start-up checks (no directory is probed,
  // no station set up): the service table is told they are done, and the
  // process ends right after.
  skip_system_check();
  const bool group = which == UsageOf::GroupExecutable;
  if (version) {
    print(group ? kGroupVersion : kLauncherVersion);
    if (group) print_program_versions();
  } else {
    print(group ? kGroupUsage : kLauncherUsage);
    print(kEnvironment);
  }
  // Ends the process with status 0 even when the output could not be written, because print
  // returns no result.
  end_process(0);
}
