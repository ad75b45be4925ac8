#include "control/usage.h"

#include <cstring>

#include "control/startup.h"
#include "system/process.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kStandardOutput = 1;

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

// The versions the programs show in their headers, and that of the
// framework under them (shown in the calculator's title).
const char kGroupVersion[] =
    "QXPR0902.EXE: the payroll programs of group 09, framework 02.09\n"
    "  QXPR22  Employee History  02.00\n"
    "  QXPR25  Tax Returns       02.02\n"
    "  QXPR26  W-2's/1099's      02.03\n"
    "  QXPR50  System Defaults   02.02\n";

const char kLauncherVersion[] =
    "QXALLC.EXE: the launcher of the payroll installation, framework 02.09\n";

void print(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const uint16_t part = left > 32768 ? 32768 : static_cast<uint16_t>(left);
    if (sys_write(text, -1, part, kStandardOutput) != 0) return;
    text += part;
    left -= part;
  }
}

}  // namespace

void answer_usage_request(int argc, char** argv, UsageOf which) {
  if (argc < 2 || argv[1] == nullptr) return;
  const char* word = argv[1];
  const bool help = std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
  const bool version = std::strcmp(word, "--version") == 0;
  if (!help && !version) return;

  // The answer needs none of the start-up checks (no directory is probed,
  // no station set up): the service table is told they are done, and the
  // process ends right after.
  skip_system_check();
  const bool group = which == UsageOf::GroupExecutable;
  if (version) {
    print(group ? kGroupVersion : kLauncherVersion);
  } else {
    print(group ? kGroupUsage : kLauncherUsage);
    print(kEnvironment);
  }
  end_process(0);
}
