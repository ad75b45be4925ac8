// Module navigation and chaining. Programs never call each other: a
// program names its successor with goto_program, which turns the name into
// a full program name (with the directory the company's program byte table
// and the path table give), writes it into next_program_name and leaves the
// program through leave_program. leave_program releases what the program
// held (files, region locks, heap, open-file table) and jumps back to the
// dispatch point.
#pragma once

#include <cstdint>
#include <span>

#include "system/process_context.h"

// The application table "UTAPPLTB.DAT" (AUSER directory): a record file of
// 128-byte records, one module per record from record 1.
constexpr uint16_t kApplicationRecordLength = 128;
constexpr char kApplicationTableName[] = "UTAPPLTB.DAT";
namespace application_record {
constexpr int kModuleCode = 0;     // 5: NUL-terminated
constexpr int kCompanyCodes = 5;   // 3 per terminal number t at 5 + 3t, t = 0 to 31
constexpr int kCompanyWidth = 3;
}  // namespace application_record

// The company file "%s%4s%2sDS.DAT": 216-byte records; record 1 is the
// program byte table, byte n for program number n: 0 not available for the
// company, otherwise the path table entry of the program's directory. The
// record length is kCompanyRecordLength of system/process_context.h.
constexpr int32_t kProgramByteRecord = 1;

// Sites of this module's messages.
constexpr int16_t kSiteCompanyFile = 65;
constexpr int16_t kSiteApplicationTable = 91;
constexpr int16_t kSiteUtility = 50;

// Codes of the application table besides the service codes.
constexpr int16_t kModuleNotInTable = -1;
constexpr int16_t kApplicationTableFull = -2;

// Room for a program's directory.
constexpr int kProgramPathSize = 64;

// Goes to the named program: "MAINMENU" the product menu, "Pnn" program nn
// of the current module (P00 its module menu), "Pmmmmnn" program nn of
// module mmmm; upper or lower case. Numbers outside 0 to 99 count as 0.
// Does not return for those forms; a name of any other length names no
// program and returns at once, so a caller goes on with its next choice.
void goto_program(const char* name);

// Program 00 of module, or the product menu when number is 0 (the module
// menu itself is what is missing), when module is "ZALL", or when the module
// menu is not available for the company. Never returns.
[[noreturn]] void goto_module_menu(std::span<char> path, const char* module_code, int16_t number);

[[noreturn]] void goto_product_menu();

// next_program_name = "%s%4s%02d%02d.OVR" (path, module, number, program
// level), then leave_program.
[[noreturn]] void chain_to(const char* path, const char* module_code, int16_t number);

// 1 when program number of module is not available for the station's
// company; otherwise 0 with the program's directory in path (possibly
// empty). A company file that cannot be opened sends a program other than
// the module menu to the module menu instead.
int16_t find_program_path(const char* module_code, int16_t number, std::span<char> path);

// The company code of this station's terminal number for module, into
// company (3 bytes): 0, or the code of application_table_error.
int16_t station_company(const char* module_code, char* company);

// Shows an application-table failure (unless a message is pending) and
// closes handle when it is 0 or more. -2 becomes 66, -1 becomes 25 (shown
// only on the product menu's module or inside a numbered program), any other
// code is shown with "UTAPPLTB.DAT". Returns the code.
int16_t application_table_error(int16_t code, int16_t handle, int16_t site);

// Leaves the running program: cursor to row 23 when the configuration is
// loaded, every file handle closed (0, 1, 2 and 4 stay open), all region
// locks released, the heap reset, the open-file table cleared, and back to
// the dispatcher.
[[noreturn]] void leave_program();

// Shows code (when not 0, site 50, "UTCONFIG.DAT") and chains to Utility
// Program 2, the station set-up.
[[noreturn]] void run_utility_program(int16_t code);
