// What the parts of System Defaults share: the program's state for one run
// and the small helpers around the control record of payroll file 1. The
// entry routine and the menu live in system_defaults.cpp, the files and the
// control record in system_defaults_files.cpp, the decimals in
// system_defaults_decimals.cpp, the Change dialog in
// system_defaults_change.cpp, the conversion of hours in
// hours_conversion.cpp and the benefit lists in benefit_lists.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datafiles/definitions.h"
#include "forms/decimals.h"
#include "forms/entry_codes.h"
#include "forms/screen_formats.h"
#include "payroll/program_files.h"
#include "payroll/system_defaults.h"
#include "system/process_context.h"

// The payroll files the program opens: all exclusively, with old values kept.
constexpr int kProgramFileCount = 10;
constexpr int16_t kProgramFiles[kProgramFileCount] = {1, 5, 6, 9, 11, 13, 14, 16, 17, 18};
static_assert(kProgramFileCount <= kMostProgramFiles);

// The screens of the program (screen formats file, program 50).
namespace defaults_screen {
constexpr int16_t kDefaults = 1;  // the defaults of the first page; the whole form
constexpr int16_t kLedgerCode = 2;
constexpr int16_t kLedgerName = 3;
constexpr int16_t kAccount = 4;
constexpr int16_t kPay = 5;  // hours format, standard hours, rates
constexpr int16_t kDecimals = 6;
constexpr int16_t kReceivablesCode = 7;
constexpr int16_t kReceivablesName = 8;
constexpr int16_t kConverting = 9;  // the file whose hours are converted
constexpr int16_t kBenefits = 10;   // list 1 in use; the benefits form
constexpr int16_t kList1 = 11;      // a deduction code and its description
constexpr int16_t kFlags = 12;      // its eight flags
constexpr int16_t kList2InUse = 13;
constexpr int16_t kList2 = 14;      // an earnings code
constexpr int16_t kList2Name = 15;  //   and its description
}  // namespace defaults_screen

// The variable every screen of the program binds first (code, name,
// account, in-use answer, record number, the file shown), and the first
// of the eight flags of screen 12.
constexpr uint16_t kFirstVariable = 1;

// The hours amounts of the data records, file by file, in the order the
// conversion of hours takes them.
constexpr int kMostHoursFields = 18;
struct HoursFile {
  int16_t file_number;
  int count;
  uint16_t fields[kMostHoursFields];
};
inline constexpr HoursFile kHoursFiles[] = {
    {1, 18, {53, 54, 55, 56, 58, 59, 60, 61, 63, 64, 65, 66, 87, 94, 101, 76, 79, 82}},
    {5, 3, {131, 136, 141}},
    {9, 3, {247, 251, 255}},
    {13, 3, {264, 265, 266}},
    {14, 3, {283, 284, 285}},
    {17, 3, {310, 315, 320}},
};

// The general-ledger company's key index of accounts (its file 3), searched
// by the account's seven characters.
constexpr int16_t kAccountIndexFile = 3;
constexpr int kAccountLength = 7;


// A text variable bound to a screen field: field entry stores up to the
// field's width and a terminator, and widths come from the screen formats
// file (at most 255), so every bound text has room for the widest field.
constexpr int kBoundTextSize = kFieldTextSize;

// A company record of another module, and a terminator after it so that the
// name shown from it always ends inside the buffer.
constexpr int kCompanyBufferSize = kCompanyRecordLength + 1;

// A benefit list: record numbers (0 = empty) and, for list 1, the flags.
struct BenefitList {
  int16_t record[kBenefitList2Entries] = {};
  uint8_t flags[kBenefitList2Entries] = {};
};

struct SystemDefaultsState {
  ProgramFiles files;
  // The entry position every enter_fields call of the program shares, so
  // that going back into a screen starts at its last field.
  int16_t position = 0;
  // Byte c - 1: the decimal places of decimals class c.
  uint8_t decimals[kDecimalsClasses] = {};

  // Change.
  alignas(8) char ledger_code[kBoundTextSize] = {};
  alignas(8) char account[kBoundTextSize] = {};
  alignas(8) char receivables_code[kBoundTextSize] = {};
  alignas(8) uint8_t ledger_company[kCompanyBufferSize] = {};
  alignas(8) uint8_t receivables_company[kCompanyBufferSize] = {};
  bool ledger_link = false;

  // The conversion of hours: the number of the file being converted.
  double file_shown = 0.0;

  // Benefits.
  alignas(8) char list1_in_use[kBoundTextSize] = {};
  alignas(8) char list2_in_use[kBoundTextSize] = {};
  BenefitList list1;
  BenefitList list2;
  alignas(8) char flag_texts[kBenefitFlags][kBoundTextSize] = {};
  alignas(8) char number_text[kBoundTextSize] = {};
};

SystemDefaultsState& system_defaults_state();

// The handle of payroll file number in the program's file list (-1 when
// it is not open).
int16_t program_file(int16_t file_number);
int16_t open_program_files();
int16_t close_program_files();

// The control record of payroll file 1, read ('G') or written ('P').
int16_t read_defaults();
int16_t write_defaults();

// Field values go through fetch_value and store_value
// (payroll/program_files.h), so that a field wider than a variable never
// writes past it.

// A field of the payroll defaults as text, into a bound text variable.
void fetch_defaults_text(uint16_t field, char* text);
// The first byte of a field of the payroll defaults (0 when it has none).
uint8_t defaults_byte(uint16_t field);
// The highest record number of an open payroll file, from field 3 of its
// control record (already read).
int32_t highest_record(int16_t handle);

// The decimals string from the payroll defaults: field 18 at offset 0,
// then, with all_classes, fields 19, 20 and 29 at offsets 2, 4 and 1.
// With clear the five bytes are zeroed first.
void load_decimals(bool clear, bool all_classes);

// enter_screen with the program's entry position: true when the screen
// was left forward, false when the operator backed out of it.
bool enter_defaults_screen(int16_t screen);

// The menu actions.
void enter_decimals();
void change_defaults();
void convert_hours();
void edit_benefits();
