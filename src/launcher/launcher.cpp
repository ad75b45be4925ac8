// QXALLC.EXE: the suite's launcher, as far as this installation needs one.
// Called with an executable name and a program name, it runs that
// executable from APROGS with the program name as its argument. The suite's
// other executables (the module and product menus, the other groups, the
// station set-up program) are not installed here: for those it shows a
// plain screen that says so and offers the programs that are.
#include <cstring>
#include <span>

#include "system/format.h"
#include "system/process.h"
#include "system/screen.h"
#include "system/terminal.h"

namespace {

constexpr int kPathSize = 256;
constexpr char kGroupExecutable[] = "QXPR0902.EXE";

struct InstalledProgram {
  char key;
  const char* program;
  const char* title;
};

constexpr InstalledProgram kInstalled[] = {
    {'1', "QXPR2202.OVR", "Employee History"},
    {'2', "QXPR2502.OVR", "Tax Returns"},
    {'3', "QXPR2602.OVR", "W-2's/1099's"},
    {'4', "QXPR5002.OVR", "System Defaults"},
};

// Replaces this process by executable (taken from APROGS unless it names a
// directory itself) running program. Returns only when that failed.
void run(const char* executable, const char* program) {
  char path[kPathSize];
  const char* directory = env_value("APROGS");
  if (std::strchr(executable, '/') != nullptr || directory == nullptr) {
    format_to_buffer(std::span<char>(path), "%s", executable);
  } else {
    format_to_buffer(std::span<char>(path), "%s%s", directory, executable);
  }
  const char* const argv[] = {path, program, nullptr};
  // The started program finds the terminal as this one was given it.
  flush_console();
  restore_terminal();
  replace_process(path, argv);
}

void show_not_installed(const char* executable, const char* program) {
  format_to_console("\n\n  %s (%s) is not installed.\n\n", program, executable);
  format_to_console("  Installed programs:\n\n");
  for (const InstalledProgram& p : kInstalled) format_to_console("    %c  %s\n", p.key, p.title);
  format_to_console("    Q  Leave the system\n\n  Select- ");
}

// The stand-in screen for a program that is not installed; never returns.
[[noreturn]] void offer_installed(const char* executable, const char* program) {
  show_not_installed(executable, program);
  for (;;) {
    const int16_t key = get_key(0);
    if (key == 'Q' || key == 'q' || key == 27) {
      format_to_console("\n");
      end_process(0);
    }
    for (const InstalledProgram& p : kInstalled) {
      if (key != p.key) continue;
      run(kGroupExecutable, p.program);
      show_not_installed(kGroupExecutable, p.program);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* executable = argc > 1 ? argv[1] : "";
  const char* program = argc > 2 ? argv[2] : "";
  if (executable[0] != 0) run(executable, program);
  offer_installed(executable[0] != 0 ? executable : "(none)", program);
}
