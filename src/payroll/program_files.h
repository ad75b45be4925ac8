// What every payroll program does the same way to come up and to reach its
// data: its identity in the header, the start-up sequence up to the first
// screen, the list of payroll files it hands to open_files with the handle
// of each, the file of another module's company (the receivables link),
// and field values read and written through a work area.
//
// A program keeps one ProgramFiles per list it opens; the list and the
// handles live there, so that open_files, close_files and the look-up of
// a handle by file number all see the same entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "datafiles/definitions.h"

// The module code of the payroll programs, and that of the receivables
// module whose company the Tax Returns and W-2's read receipts from.
inline constexpr const char* kPayrollModule = "QXPR";
inline constexpr const char* kReceivablesModule = "QXAR";

// What a payroll program shows of itself in the header.
struct PayrollProgram {
  const char* title = "";    // up to 23 characters
  const char* version = "";  // five characters, "02.02"
  uint8_t number = 0;        // the program number in the module
};

// Fills ProgramIdentity with the program, module "QXPR".
void set_program_identity(const PayrollProgram& program);

// The start-up sequence after the identity: the station and company context
// (start_program), the screen formats and the full header. The program
// paints its own screens and opens its files next.
void bring_up_program();

// set_program_identity, then bring_up_program.
void begin_program(const PayrollProgram& program);

// The percent of the receipts that the allocation of Tax Returns and of the
// W-2's starts with.
constexpr double kDefaultAllocationPercent = 8.0;

// The most files one list may hold (System Defaults lists ten).
constexpr int kMostProgramFiles = 12;

// One list of files for open_files: the entries, ended by an entry of file
// number 0, and the handle each receives. Handles are 0 until the list is
// opened; open_files sets each to the file's handle or -1.
struct ProgramFiles {
  FileListEntry list[kMostProgramFiles + 1] = {};
  int16_t handles[kMostProgramFiles] = {};
  int count = 0;
};

// Sets files up for the file numbers (ascending; at most kMostProgramFiles,
// any more are left out), each with the same reference flag (1: keep no old
// values) and open mode (kOpenShared or kOpenExclusive). A caller whose
// files differ may change an entry of files->list before opening it.
void list_files(ProgramFiles* files, std::span<const int16_t> numbers, uint8_t reference_flag,
                uint8_t open_mode);

// open_files of the list for module_code and company_code; the running
// program's module and company when they are nullptr. Returns open_files'
// result.
int16_t open_listed_files(ProgramFiles* files, const char* module_code = nullptr,
                          const char* company_code = nullptr);

// close_files of the list. Returns 0.
int16_t close_listed_files(ProgramFiles* files);

// The handle of file_number in the list (-1 when the list does not hold it).
int16_t listed_file(const ProgramFiles& files, int16_t file_number);

// A code of two letters or digits at the start of code.
bool is_well_formed_code(const char* code);
// A company code of another module: well formed and not "00", which names
// none.
bool is_company_code(const char* code);

// Opens file_number of module_code's company code (shared, no old values)
// as the one file of files. Returns its handle, or -1 when code names no
// company or the file could not be opened (open_files has shown why).
int16_t open_company_file(ProgramFiles* files, const char* module_code, const char* code,
                          int16_t file_number);

// Room for any field's value in its variable form (a 'T' field of 255
// characters and its terminator is the widest).
constexpr int kFieldValueRoom = 264;

// Field values of the current record of a file through a work area, so that
// a field wider than the caller's variable never writes past it:
// fetch_value copies the first size bytes of the variable form, store_value
// stores size bytes followed by zeros. Return fetch_field's or store_field's
// result.
int16_t fetch_value(int16_t record_type, uint16_t field, void* value, size_t size,
                    int16_t handle);
int16_t store_value(int16_t record_type, uint16_t field, const void* value, size_t size,
                    int16_t handle);

// A field as text into text of size bytes, cut to size - 1 characters and
// always terminated; "" when the field cannot be fetched.
void fetch_text_value(int16_t record_type, uint16_t field, int16_t handle, char* text,
                      size_t size);

// The first byte of a field's variable form (0 when it cannot be fetched).
uint8_t fetch_byte_value(int16_t record_type, uint16_t field, int16_t handle);

// enter_fields on screen until the operator leaves it forward (true) or
// backs out of it (false). A value that could not be stored (shown) keeps
// the operator on the screen: it is entered again from its first field.
// *position is the program's entry position, which enter_fields moves.
bool enter_screen(int16_t screen, int16_t* position);

// The payroll decimals string from the control record in the record buffer
// of the employee file at handle: field 18 at offset 0, then, with
// all_classes, fields 19, 20 and 29 at offsets 2, 4 and 1 (copy_decimals_
// part). Field 18 alone may carry the whole string. Bytes no field gives
// keep what they held.
void read_payroll_decimals(int16_t handle, uint8_t* decimals, bool all_classes);
