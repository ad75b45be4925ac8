/*
 * Brings a payroll program up and gives it access to its files and fields. The identity goes into
 * a shared structure first, and open_listed_files later falls back on that structure for module
 * and company. A ProgramFiles is filled by list_files, then opened, searched by file number and
 * closed through the same entries. Field values pass through zeroed local work areas, so the
 * caller's size, not the field's width, limits what reaches its variable.
 */
#include "payroll/program_files.h"

#include <cstring>

#include "forms/decimals.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/screen_formats.h"
#include "payroll/program_start.h"
#include "system/format.h"
#include "system/process_context.h"

void set_program_identity(const PayrollProgram& program) {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.title), "%s", program.title);
  format_to_buffer(std::span<char>(identity.module_code), "%s", kPayrollModule);
  format_to_buffer(std::span<char>(identity.version), "%s", program.version);
  identity.program_number = program.number;
}

void bring_up_program() {
  start_program();
  load_screen_formats();
  draw_header(kHeaderFull);
}

void begin_program(const PayrollProgram& program) {
  set_program_identity(program);
  bring_up_program();
}

void list_files(ProgramFiles* files, std::span<const int16_t> numbers, uint8_t reference_flag,
                uint8_t open_mode) {
  int count = 0;
  for (const int16_t number : numbers) {
    // Stopping here keeps the last element of list free for the end entry: of 14 numbers, 12 are
    // listed and the end goes to list[12].
    if (count == kMostProgramFiles) break;
    // The entry points into this same ProgramFiles, so a copy of the structure would still refer
    // to the handles of the original.
    files->list[count] = FileListEntry{number, reference_flag, open_mode, &files->handles[count]};
    ++count;
  }
  files->list[count] = FileListEntry{};
  files->count = count;
}

int16_t open_listed_files(ProgramFiles* files, const char* module_code, const char* company_code) {
  if (module_code == nullptr) module_code = program_identity().module_code;
  if (company_code == nullptr) company_code = program_identity().company_code;
  return open_files(module_code, company_code, files->list);
}

int16_t close_listed_files(ProgramFiles* files) { return close_files(files->list); }

int16_t listed_file(const ProgramFiles& files, int16_t file_number) {
  for (int i = 0; i < files.count; ++i) {
    // The handle is returned as it stands: 0 before the list is opened, -1 for a file that did not
    // open.
    if (files.list[i].file_number == file_number) return files.handles[i];
  }
  return -1;
}

bool is_well_formed_code(const char* code) {
  const auto letter_or_digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  return letter_or_digit(code[0]) && letter_or_digit(code[1]);
}

bool is_company_code(const char* code) {
  return is_well_formed_code(code) && !(code[0] == '0' && code[1] == '0');
}

int16_t open_company_file(ProgramFiles* files, const char* module_code, const char* code,
                          int16_t file_number) {
  if (!is_company_code(code)) return -1;
  // Only two characters are taken, so code may be the start of a longer field without a
  // terminator.
  const char company[3] = {code[0], code[1], 0};
  const int16_t numbers[] = {file_number};
  list_files(files, numbers, 1, 0);
  if (open_listed_files(files, module_code, company) != 0) return -1;
  return files->handles[0] >= 0 ? files->handles[0] : -1;
}

int16_t fetch_value(int16_t record_type, uint16_t field, void* value, size_t size,
                    int16_t handle) {
  alignas(8) uint8_t work[kFieldValueRoom] = {};
  const int16_t result = fetch_field(record_type, field, work, handle);
  if (size > sizeof work) size = sizeof work;
  // The copy is made even when the fetch failed, so callers must check the result before using
  // value.
  std::memcpy(value, work, size);
  return result;
}

int16_t store_value(int16_t record_type, uint16_t field, const void* value, size_t size,
                    int16_t handle) {
  alignas(8) uint8_t work[kFieldValueRoom] = {};
  // One byte is held back so that the work area always ends in a zero: at most 263 bytes of value
  // are taken.
  if (size > sizeof work - 1) size = sizeof work - 1;
  std::memcpy(work, value, size);
  return store_field(record_type, field, work, handle);
}

void fetch_text_value(int16_t record_type, uint16_t field, int16_t handle, char* text,
                      size_t size) {
  if (size == 0) return;
  alignas(8) char work[kFieldValueRoom] = {};
  // Emptied before the fetch, so that a failure leaves "" and not the caller's old text.
  text[0] = 0;
  if (fetch_field(record_type, field, work, handle) != 0) return;
  work[kFieldValueRoom - 1] = 0;
  format_to_buffer(std::span<char>(text, size), "%s", work);
}

uint8_t fetch_byte_value(int16_t record_type, uint16_t field, int16_t handle) {
  alignas(8) uint8_t work[kFieldValueRoom] = {};
  if (fetch_field(record_type, field, work, handle) != 0) return 0;
  return work[0];
}

bool enter_screen(int16_t screen, int16_t* position) {
  for (;;) {
    const int16_t result = enter_fields(screen, 0, position);
    if (result == 0) return true;
    if (result == kBackedOut) return false;
    *position = kPositionFirst;
  }
}

void read_payroll_decimals(int16_t handle, uint8_t* decimals, bool all_classes) {
  // The control record's decimals fields (by the class whose places they
  // give) and where each goes in the string.
  constexpr uint16_t kClass1Field = 18;
  constexpr uint16_t kClass3Field = 19;
  constexpr uint16_t kClass5Field = 20;
  constexpr uint16_t kClass2Field = 29;
  static constexpr DecimalsPart kDecimalsParts[] = {
      {kClass1Field, 0},
      {kClass3Field, 2},
      {kClass5Field, 4},
      {kClass2Field, 1},
  };
  for (const DecimalsPart& part : kDecimalsParts) {
    copy_decimals_part(part, handle, decimals);
    // Field 18 must stay first in the table, since without all_classes the loop ends after one
    // part.
    if (!all_classes) break;
  }
}
