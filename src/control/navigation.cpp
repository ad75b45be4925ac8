/*
 * Turns a request for a successor into a file name in next_program_name, then ends the running
 * program by an exception that run_program catches, so that main's loop starts the name. The
 * directory comes from a chain of lookups: station_company finds this terminal's company, the
 * company file holds a byte for the program number, and find_path turns that byte into a
 * directory. A refused program falls back to its module menu, a refused module menu to the product
 * menu.
 */
#include "control/navigation.h"

#include <cctype>
#include <cstring>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "control/startup.h"
#include "datafiles/path_table.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

constexpr char kProductMenuModule[] = "ZALL";
constexpr char kMainMenuName[] = "MAINMENU";
constexpr char kConfigurationName[] = "UTCONFIG.DAT";
constexpr int kFileNameSize = 160;
constexpr int kTerminalCount = 32;

// Message numbers of the application table.
constexpr int16_t kMessageNoCompanyFile = 66;
constexpr int16_t kMessageModuleNotSetUp = 25;

// Other modules, such as UTIL, skip the directory lookup in goto_program and keep an empty path.
bool is_own_module(const char* module_code) { return module_code[0] == 'Q'; }

bool is_product_menu_module(const char* module_code) {
  return std::strncmp(module_code, kProductMenuModule, 4) == 0;
}

void set_text(std::span<char> target, const char* text) {
  format_to_buffer(target, "%s", text ? text : "");
}

// "%s%s" with the AUSER directory in front of name.
void user_file_name(std::span<char> target, const char* name) {
  const char* directory = env_value("AUSER");
  format_to_buffer(target, "%s%s", directory ? directory : "", name);
}

// The decimal value of a two-character program number, read as atoi does.
int16_t program_number_value(const char* digits) {
  char text[3] = {digits[0], digits[1], 0};
  const int32_t value = decimal_value(text);
  // Keeps the number within the two digits chain_to prints; a negative value such as "-5" becomes
  // 0, the module menu.
  return value < 0 || value > 99 ? static_cast<int16_t>(0) : static_cast<int16_t>(value);
}

}  // namespace

void goto_program(const char* name) {
  const size_t length = std::strlen(name);
  // Must come before the copy: upper holds eight characters and the terminator, which the loop
  // copies too.
  if (length > 8) return;
  char upper[9];
  for (size_t i = 0; i <= length; ++i) {
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }

  if (std::strcmp(upper, kMainMenuName) == 0) goto_product_menu();

  char module[5];
  int16_t number = 0;
  if (length == 3) {
    set_text(module, program_identity().module_code);
    number = program_number_value(upper + 1);
  } else if (length == 7) {
    // "PUTIL02" gives module "UTIL" and number 2; at program level 2 chain_to then writes
    // "UTIL0202.OVR".
    std::memcpy(module, upper + 1, 4);
    module[4] = 0;
    number = program_number_value(upper + 5);
  } else {
    // No module and no number: nothing to go to.
    return;
  }

  char path[kProgramPathSize] = "";
  if (is_own_module(module) && find_program_path(module, number, path) == 1) {
    goto_module_menu(path, module, number);
  }
  chain_to(path, module, number);
}

void goto_module_menu(std::span<char> path, const char* module_code, int16_t number) {
  // number is the program that was refused, not the one to start, so 0 means the module menu
  // itself has failed.
  if (number == 0 || is_product_menu_module(module_code)) goto_product_menu();
  set_text(path, "");
  if (is_own_module(module_code) && find_program_path(module_code, 0, path) == 1) {
    goto_product_menu();
  }
  chain_to(path.data(), module_code, 0);
}

void goto_product_menu() {
  set_text(std::span<char>(next_program_name(), kProgramNameSize), product_menu_name);
  leave_program();
}

void chain_to(const char* path, const char* module_code, int16_t number) {
  // The part after the path has fixed widths because build_executable_name overwrites the program
  // number eight characters from the end. A path of 63 characters gives 63 + 12 = 75, within the
  // 79 that fit.
  format_to_buffer(std::span<char>(next_program_name(), kProgramNameSize), "%s%4s%02d%02d.OVR",
                   path, module_code, number, program_level());
  leave_program();
}

int16_t find_program_path(const char* module_code, int16_t number, std::span<char> path) {
  set_text(path, "");
  char company[3];
  // Without a company code the answer is still 0, and the program is tried by its bare name.
  if (station_company(module_code, company) != 0) return 0;

  char short_name[16];
  format_to_buffer(std::span<char>(short_name), "%4s%2sDS.DAT", module_code, company);
  char name[kFileNameSize];
  user_file_name(name, short_name);

  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenShared, &handle);
  if (result != 0) {
    report_message(kSiteCompanyFile, result, short_name);
    // Ends the recursion: goto_module_menu calls back here with number 0, and a file that still
    // does not open must not lead there again.
    if (number == 0) return 0;
    // Without its company file a program cannot be placed; its module
    // menu can (as program 0 it starts without a directory).
    goto_module_menu(path, module_code, number);
  }

  uint8_t table[kCompanyRecordLength];
  result = sys_read(table, kProgramByteRecord, kCompanyRecordLength, handle);
  sys_close(handle);
  if (result != 0) {
    report_message(kSiteCompanyFile, result, short_name);
    return 0;
  }

  // A number beyond the record counts as byte 0, not available; a byte of 7 picks path table entry
  // 7.
  const uint8_t path_index = number >= 0 && number < kCompanyRecordLength ? table[number] : 0;
  if (path_index == 0) return 1;

  char directory[kPathRecordLength];
  if (find_path(path_index, directory) == 0) {
    set_text(path, directory);
  } else {
    set_text(path, env_value("APROGS"));
  }
  return 0;
}

int16_t station_company(const char* module_code, char* company) {
  char name[kFileNameSize];
  user_file_name(name, kApplicationTableName);

  int16_t handle = -1;
  int16_t result = sys_open(name, kOpenShared, &handle);
  if (result == status::kNotFound) {
    return application_table_error(kModuleNotInTable, -1, kSiteApplicationTable);
  }
  if (result != 0) return application_table_error(result, -1, kSiteApplicationTable);

  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != 0) return application_table_error(result, handle, kSiteApplicationTable);
  const RecordHeader header = decode_record_header(header_bytes);

  uint8_t record[kApplicationRecordLength];
  bool found = false;
  // Record 0 is the header. The matching record stays in the buffer for the company code below.
  for (int32_t r = 1; r <= header.highest_in_use; ++r) {
    result = sys_read(record, r, kApplicationRecordLength, handle);
    if (result != 0) return application_table_error(result, handle, kSiteApplicationTable);
    char code[6];
    std::memcpy(code, record + application_record::kModuleCode, 5);
    code[5] = 0;
    if (std::strcmp(code, module_code) == 0) {
      found = true;
      break;
    }
  }
  const int16_t terminal = terminal_number();
  if (!found || terminal < 0 || terminal >= kTerminalCount) {
    return application_table_error(kModuleNotInTable, handle, kSiteApplicationTable);
  }

  // Terminal 2 reads at 5 + 3 * 2 = 11; terminal 31 ends at byte 100, inside the 128-byte record.
  const uint8_t* code =
      record + application_record::kCompanyCodes + application_record::kCompanyWidth * terminal;
  company[0] = static_cast<char>(code[0]);
  company[1] = static_cast<char>(code[1]);
  company[2] = 0;
  sys_close(handle);
  return 0;
}

int16_t application_table_error(int16_t code, int16_t handle, int16_t site) {
  // report_message shows nothing while a message is pending, and gives
  // back the number all the same.
  if (code == kApplicationTableFull) {
    code = report_message(site, kMessageNoCompanyFile, "");
  } else if (code == kModuleNotInTable) {
    const ProgramIdentity& identity = program_identity();
    // Program 0 of a module other than ZALL gets the code back without a message on the screen.
    if (is_product_menu_module(identity.module_code) || identity.program_number != 0) {
      code = report_message(site, kMessageModuleNotSetUp, "");
    } else {
      code = kMessageModuleNotSetUp;
    }
  } else {
    report_message(site, code, kApplicationTableName);
  }
  // Callers pass -1 when the open failed; any other handle is closed here, so they must not close
  // it again.
  if (handle >= 0) sys_close(handle);
  return code;
}

void leave_program() {
  // load_station_configuration can chain to the set-up program before the station screen is
  // started.
  if (station_loaded()) move_cursor(kMessageRow, 0);
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    // The console and the printer stay with the station.
    if (handle == 0 || handle == 1 || handle == 2 || handle == kPrinterHandle) continue;
    sys_close(handle);
  }
  release_all_locks();
  heap_reset();
  clear_open_file_table();
  // Throws, so destructors up to run_program run after the files are closed and the heap is reset.
  // run_program drops the value; an unchanged next_program_name would start the same program
  // again.
  return_to_dispatcher(0);
}

void run_utility_program(int16_t code) {
  if (code != 0) report_message(kSiteUtility, code, kConfigurationName);
  // Written here rather than through goto_program, which would look QBXU up in the application
  // table because it begins with Q.
  const char* pattern =
      std::strncmp(product_menu_name, "QXALL", 5) == 0 ? "UTIL02%02d.OVR" : "QBXU02%02d.OVR";
  format_to_buffer(std::span<char>(next_program_name(), kProgramNameSize), pattern,
                   program_level());
  leave_program();
}
