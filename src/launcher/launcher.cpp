// QXALLC.EXE: the suite's launcher, as far as this installation needs one.
// Called with an executable name and a program name, it runs that
// executable from APROGS with the program name as its argument. Of the
// suite's other executables only the payroll programs are installed here:
//
// - the module menu of the payroll module (and the product menu, which
//   would only lead to it) is the payroll menu, run in this process;
// - any other program (another group of the payroll module, another
//   module, the station set-up program) is named plainly on the message
//   row of the payroll menu, which then offers what is installed;
// - a station without a usable station record cannot show the menu's
//   frame: a plain screen says so and offers the installed programs.
//
// The four payroll programs run in the group executable QXPR0902.EXE; a
// program that quits hands the module menu QXPR0002.OVR back through this
// launcher, so the payroll menu is where every program returns to.
#include <cstring>
#include <span>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "control/startup.h"
#include "control/usage.h"
#include "launcher/installed_programs.h"
#include "launcher/payroll_menu.h"
#include "system/format.h"
#include "system/process.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/terminal.h"

namespace {

constexpr int kPathSize = 256;
constexpr int kNoticeSize = 160;
constexpr char kModuleMenuProgram[] = "QXPR0002.OVR";
constexpr char kModuleMenuKey[] = "QXPR00";
constexpr char kProductMenuExecutable[] = "QXALL.EXE";

// The payroll menu runs here as the module menu would in its own
// executable: its row carries this executable's group, so that run_program
// calls its entry routine under the dispatch point.
constexpr char kOwnGroup[3] = {own_program_name[4], own_program_name[5], 0};
const ProgramEntry kLauncherTable[] = {
    {kModuleMenuKey, payroll_menu_entry, kOwnGroup},
    {nullptr, nullptr, nullptr},
};

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void set_next_program(const char* name) {
  format_to_buffer(std::span<char>(next_program_name(), kProgramNameSize), "%s", name);
}

// Replaces this process by the executable with program as its argument:
// the path given when it names a directory, then the executable's name in
// APROGS (the current directory when APROGS is unset). Returns only when
// neither could be started.
void start_named_executable(const char* executable, const char* program) {
  char path[kPathSize];
  // The started program finds the terminal as this one was given it.
  flush_console();
  restore_terminal();
  if (std::strchr(executable, '/') != nullptr) {
    format_to_buffer(std::span<char>(path), "%s", executable);
    const char* const argv[] = {path, program, nullptr};
    replace_process(path, argv);
  }
  const char* directory = env_value("APROGS");
  format_to_buffer(std::span<char>(path), "%s%s", directory ? directory : "", base_name(executable));
  const char* const argv[] = {path, program, nullptr};
  replace_process(path, argv);
}

// Runs program in the group executable. Returns only when that could not
// be started; the station is set up again by then.
void start_group_executable(const char* program) {
  release_station();
  start_named_executable(kGroupExecutable, program);
  setup_station();
}

// Room for a program key, or for the product menu's name, which is its own key.
constexpr int kKeySize = 16;

// The key of a program name, or "" when it has none.
void key_of(const char* name, char* key) {
  if (std::strcmp(name, product_menu_name) == 0) {
    format_to_buffer(std::span<char>(key, kKeySize), "%s", name);
  } else if (!program_key(name, key)) {
    key[0] = 0;
  }
}

bool is_menu(const char* key) {
  return std::strcmp(key, kModuleMenuKey) == 0 || std::strcmp(key, product_menu_name) == 0;
}

// The executable the dispatcher names for a program it cannot run (as
// run_program builds it): group 00 of another module, the group of the
// program's row in this module.
void executable_of(const char* name, const char* key, std::span<char> executable) {
  format_to_buffer(executable, "%s", base_name(name));
  const int row = find_program(key);
  const char* group = "00";
  if (std::strncmp(key, own_program_name, 4) == 0 && row < 0) group = ProgramTable[-row - 1].group;
  build_executable_name(executable.data(), group);
}

// What the menu says about the program asked for, "" when it is the menu.
void describe_request(const char* name, const char* executable, std::span<char> notice) {
  char key[kKeySize];
  key_of(name, key);
  if (std::strcmp(key, kModuleMenuKey) == 0) {
    format_to_buffer(notice, "");
  } else if (std::strcmp(key, product_menu_name) == 0) {
    format_to_buffer(notice, "The product menu (%s) is not installed; this is the payroll menu.",
                     kProductMenuExecutable);
  } else {
    format_to_buffer(notice, "%s (%s) is not installed.", base_name(name), executable);
  }
}

void show_plain_screen(const char* program, const char* executable) {
  format_to_console("\n\n  %s (%s) is not installed.\n", program, executable);
  format_to_console("  Terminal %d has no usable station record in UTCONFIG.DAT,\n",
                    terminal_number());
  format_to_console("  so the payroll menu cannot be shown.\n\n");
  format_to_console("  Installed programs:\n\n");
  for (const InstalledProgram& p : kInstalledPrograms) format_to_console("    %c  %s\n", p.key, p.title);
  format_to_console("    Q  Leave the system\n\n  Select- ");
  flush_console();
}

// The stand-in for a station whose record cannot drive a screen: a plain
// list of what is installed. Never returns.
[[noreturn]] void offer_installed(const char* program, const char* executable) {
  show_plain_screen(program, executable);
  for (;;) {
    const int16_t key = get_key(0);
    if (key == 'Q' || key == 'q' || key == 27) {
      format_to_console("\n");
      fatal_exit(0);
    }
    for (const InstalledProgram& p : kInstalledPrograms) {
      if (key != p.key) continue;
      char name[16];
      format_to_buffer(std::span<char>(name), "%s%02d%02d.OVR", kPayrollModule, p.number,
                       program_level());
      start_group_executable(name);
      format_to_console("\n\n  %s cannot be started from APROGS.\n", kGroupExecutable);
      show_plain_screen(name, kGroupExecutable);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  answer_usage_request(argc, argv, UsageOf::Launcher);
  connect_layers();
  const char* executable = argc > 1 ? argv[1] : "";
  const char* program = argc > 2 ? argv[2] : "";
  if (executable[0] != 0) start_named_executable(executable, program);

  set_next_program(program[0] != 0 ? program : kModuleMenuProgram);
  setup_station();

  // What was asked for first is said with the executable the caller named.
  char asked_executable[kProgramNameSize];
  format_to_buffer(std::span<char>(asked_executable), "%s",
                   executable[0] != 0 ? base_name(executable) : "(none)");
  bool first = true;

  for (;;) {
    char* next = next_program_name();
    if (next[0] == 0) set_next_program(product_menu_name);
    char key[kKeySize];
    key_of(next, key);

    char notice[kNoticeSize];
    if (key[0] != 0 && !is_menu(key) && find_program(key) > 0) {
      start_group_executable(next);
      format_to_buffer(std::span<char>(notice), "%s cannot be started from APROGS.",
                       kGroupExecutable);
    } else {
      if (!first) executable_of(next, key, asked_executable);
      describe_request(next, asked_executable, notice);
    }
    first = false;
    set_payroll_menu_notice(notice);

    int16_t status = 0;
    run_program(kModuleMenuProgram, &status, kLauncherTable);
    if (!station_loaded()) {
      // The menu's initialisation found no station record and named the
      // station set-up program, which is not installed either.
      char setup_key[kKeySize];
      key_of(next_program_name(), setup_key);
      executable_of(next_program_name(), setup_key, asked_executable);
      offer_installed(base_name(next_program_name()), asked_executable);
    }
  }
}
