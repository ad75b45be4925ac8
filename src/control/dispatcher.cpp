#include "control/dispatcher.h"

#include <cstring>
#include <span>

#include "control/startup.h"
#include "system/format.h"
#include "system/process.h"
#include "system/screen.h"
#include "system/terminal.h"

namespace {

DispatcherState g_dispatcher;

constexpr char kLauncherName[] = "QXALLC.EXE";
constexpr int kLauncherPathSize = 160;

// The dispatch point: return_to_dispatcher throws it, and run_program alone
// catches it. A non-local jump across frames with destructors would skip
// them; an exception unwinds them.
struct DispatchReturn {
  int16_t value;
};

void copy_name(char* target, const char* source) {
  format_to_buffer(std::span<char>(target, kProgramNameSize), "%s", source);
}

// Tries the launcher at path; returns only when it could not be started,
// and ends the process when memory was short.
void try_launcher(const char* path, const char* executable, const char* program) {
  const char* const argv[] = {path, executable, program, nullptr};
  const int error = replace_process(path, argv);
  if (library_error_is_out_of_memory(error)) {
    format_to_console("\n\aInsufficient Memory Available. (%s)", kLauncherName);
    fatal_exit(0);
  }
}

}  // namespace

DispatcherState& dispatcher_state() { return g_dispatcher; }

char* next_program_name() { return g_dispatcher.next_program_name; }

int16_t program_level() { return g_dispatcher.program_level; }

void run_program(const char* name, int16_t* status, const ProgramEntry* table) {
  // A program runs with the layers connected whatever started it (main, a
  // test, a benchmark or a fuzz harness).
  connect_layers();
  char work[kProgramNameSize];
  char copy[kProgramNameSize];
  copy_name(work, name);
  copy_name(copy, work);

  char key[kProgramNameSize];
  if (std::strcmp(copy, product_menu_name) != 0) {
    if (!program_key(copy, key)) {
      // Too short to hold a key: not a program of any table.
      *status = 1;
      return;
    }
  } else {
    copy_name(key, work);
  }

  const int row = find_program(key, table);
  if (row > 0 && table[row - 1].entry == nullptr) {
    // A row of this group without a routine breaks the table's rule; it
    // cannot be run here any more than a missing row.
    *status = 1;
    return;
  }
  if (row > 0) {
    g_dispatcher.armed++;
    try {
      const int16_t result = table[row - 1].entry();
      return_to_dispatcher(result);
    } catch (const DispatchReturn&) {
      // Back at the dispatch point: the program has named its successor.
    }
    g_dispatcher.armed--;
    *status = 0;
    return;
  }
  if (std::strncmp(key, own_program_name, 4) != 0) {
    // Programs of other modules always start from group 00 of their module.
    *status = start_executable(work, "00");
    return;
  }
  if (row == 0) {
    *status = 1;
    return;
  }
  *status = start_executable(work, table[-row - 1].group);
}

void build_executable_name(char* name, const char* group) {
  const size_t length = std::strlen(name);
  if (std::strcmp(name, product_menu_name) != 0 && length >= 8) {
    name[length - 8] = group[0];
    name[length - 7] = group[1];
  }
  if (length >= 4) std::memcpy(name + length - 4, ".EXE", 4);
}

int16_t start_executable(char* name, const char* group) {
  char program[kProgramNameSize];
  copy_name(program, name);
  build_executable_name(name, group);

  release_station();
  // The launcher and what it starts find the terminal as it was given to
  // us. Keyboard interrupt and terminal stop stay ignored across the change.
  flush_console();
  restore_terminal();

  try_launcher(kLauncherName, name, program);

  char path[kLauncherPathSize];
  const char* directory = env_value("APROGS");
  format_to_buffer(std::span<char>(path), "%s%s", directory ? directory : "", kLauncherName);
  try_launcher(path, name, program);

  setup_station();
  return 1;
}

void return_to_dispatcher(int16_t value) {
  if (g_dispatcher.armed <= 0) fatal_exit(0);
  throw DispatchReturn{value == 0 ? static_cast<int16_t>(1) : value};
}
