// Start-up checks, the station set-up and the orderly end of a station.
#include "system/station_startup.h"
#include "system/station_startup_internal.h"

#include <cstring>
#include <span>
#include <string>

#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"
#include "system/terminal.h"

namespace {

StartupState g_startup;

// The version this platform reports: it has no old DOS to refuse.
constexpr int kPlatformMajorVersion = 5;
constexpr int kPlatformMinorVersion = 0;

constexpr int kDirectoryTextSize = 80;  // up to 79 characters of the variable
constexpr int16_t kStations = 32;       // terminal numbers 0 to 31
constexpr int kProbeNameSize = kDirectoryTextSize + 16;

int16_t terminal_number_for(int16_t os_type) {
  int32_t number = 0;
  // No network shell, multi-user console or console number call here:
  // stations tell their number through TERMNO. Under 9 the machine name's
  // first byte stands for the station.
  if (os_type == 9) number = machine_name_first_byte();
  if (const char* forced = env_value("TERMNO")) number = decimal_value(forced);
  // The remainder of the division by 32 folds any number into the 32
  // stations, 33 into 1; a negative number folds the same way, -1 into 31,
  // as a negative station would name probe files and station records that
  // are no station's.
  int16_t folded = static_cast<int16_t>(static_cast<int16_t>(number) % kStations);
  if (folded < 0) folded = static_cast<int16_t>(folded + kStations);
  return folded;
}

// A directory named without its closing separator ("/data" for "/data/"):
// file names are built by putting a name right after the directory, so the
// separator is added to the variable itself, for every reader of it.
void add_directory_separator(const char* name) {
  const char* value = env_value(name);
  if (value == nullptr) return;
  const size_t length = std::strlen(value);
  // Empty: the current directory.
  if (length == 0 || value[length - 1] == '/') return;
  std::string directory(value);
  directory += '/';
  set_env_value(name, directory.c_str());
}

}  // namespace

StartupState& startup_state() { return g_startup; }

int16_t os_type() { return g_startup.os_type; }
int16_t printer_limit() { return g_startup.printer_limit; }
int16_t terminal_number() { return g_startup.terminal_number; }
bool system_check_done() { return g_startup.system_checked != 0; }
bool station_is_set_up() { return g_startup.station_set_up != 0; }

void set_os_type(int16_t os_type) { g_startup.os_type = os_type; }
void set_terminal_number(int16_t number) { g_startup.terminal_number = number; }

void set_startup_done(bool system_checked, bool station_set_up) {
  g_startup.system_checked = system_checked ? 1 : 0;
  g_startup.station_set_up = station_set_up ? 1 : 0;
}

void skip_system_check() { g_startup.system_checked = 1; }

bool dos_version_acceptable(int major, int minor) {
  return !(major < 3 || (major == 3 && minor < 10));
}

int16_t detect_os_type() {
  // None of the network-shell probes, the interrupt-7Fh system or the
  // Concurrent DOS version call exist on this platform: plain DOS.
  return 5;
}

void check_system() {
  g_startup.system_checked = 1;
  if (!dos_version_acceptable(kPlatformMajorVersion, kPlatformMinorVersion)) {
    format_to_console("\nMSDOS Version must be 3.10 or greater.\n");
    format_to_console("Exiting to Operating System.\n");
    fatal_end(0);
  }
  clear_full_screen_save();
  clear_lock_table();

  g_startup.os_type = detect_os_type();
  if (const char* forced = env_value("OSTYPE")) {
    g_startup.os_type = static_cast<int16_t>(decimal_value(forced));
  }

  sys_close(3);  // the auxiliary device: its handle is reused for files

  g_startup.printer_limit = 5;
  if (g_startup.os_type == 6) g_startup.printer_limit = 3;
  if (g_startup.os_type == 7) g_startup.printer_limit = 7;

  // The probe files carry the terminal number: work it out now, as the
  // set-up will, so that stations starting together probe different names
  // and none is refused a good directory because another holds the probe.
  g_startup.terminal_number = terminal_number_for(g_startup.os_type);

  check_directory_variable("AUSER");
  check_directory_variable("APROGS");
  check_directory_variable("AFILES");
}

void check_directory_variable(const char* name) {
  add_directory_separator(name);
  const char* value = env_value(name);
  if (value == nullptr) return;  // files are looked for in the current directory
  char directory[kDirectoryTextSize];
  format_to_buffer(std::span<char>(directory), "%s", value);
  if (probe_directory(directory) == 0) return;
  format_to_console("\n\nInvalid Environment Variable \"%s\".", name);
  format_to_console("\nPlease correct and re-try.");
  format_to_console("\nExiting to Operating System.\n");
  fatal_end(0);
}

int16_t probe_directory(const char* directory) {
  char name[kProbeNameSize];
  format_to_buffer(std::span<char>(name), "%sQ2YXTF%2d.TMP", directory, g_startup.terminal_number);
  int16_t handle = -1;
  if (sys_create(name, kOpenExclusive, &handle) != status::kOk) {
    sys_delete(name);
    return -1;
  }
  sys_close(handle);
  sys_delete(name);
  return 0;
}

int16_t setup_station() {
  if (g_startup.system_checked == 0) check_system();
  if (g_startup.station_set_up != 0) return g_startup.terminal_number;
  g_startup.station_set_up = 1;

  reset_window_stack();

  g_startup.terminal_number = terminal_number_for(g_startup.os_type);

  discard_console_output();  // nothing of an earlier set-up is sent

  route_station_signals(fatal_end);
  return g_startup.terminal_number;
}

int16_t release_station() {
  if (g_startup.station_set_up != 0) {
    free_upper_windows();
  }
  g_startup.station_set_up = 0;

  // A direct screen writer is chosen again, with the configuration, before
  // the next screen output.
  if (station_loaded() && station_byte(station::kScreenAccess) != 0) {
    set_station_loaded(false);
  }
  return 0;
}

void end_station(int signal_number) {
  const int status = signal_number == 0 ? 0 : 255;
  // A signal that arrives while the orderly end runs only ends the process.
  if (g_startup.exit_in_progress != 0) {
    restore_terminal();
    end_process_at_once(status);
  }
  g_startup.exit_in_progress = 1;

  sys_close_printer();
  release_all_locks();
  if (signal_number != 0) format_to_console("\r\n  SIGNAL %d CAUGHT!\r\n", signal_number);
  flush_console();
  for (int16_t handle = 0; handle < g_startup.open_handle_limit; ++handle) sys_close(handle);
  release_station();
  restore_default_signals();
  restore_terminal();
  // Called as a signal handler, the end must not run exit handlers or
  // destructors: the signal may have come in the middle of the allocator
  // they use, and the station would hang there with its files held.
  if (signal_number != 0) end_process_at_once(status);
  end_process(status);
}

void set_fatal_handler(FatalHandler handler) { g_startup.fatal_handler = handler; }

void fatal_end(int signal_number) {
  if (g_startup.fatal_handler != nullptr) g_startup.fatal_handler(signal_number);
  end_station(signal_number);
}
