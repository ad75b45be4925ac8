// W-2's/1099's (program 26 of the payroll module): the year-end wage
// statements printed on pre-printed forms, a W-2 for every selected
// employee or a 1099 for every selected contractor (status 'C'), from the
// year-to-date amounts of the employees' earnings and deduction records.
// A W-2 run prints a subtotal form after every 41 forms and a grand-total
// form at the end; every printed employee is marked as printed.
//
// The parts: the entry routine and the files in w2_1099.cpp, the dialog and
// the code lists in w2_1099_dialog.cpp, the selection and the figures of one
// employee in w2_1099_figures.cpp, the form run with its totals and the
// printed mark in w2_1099_print.cpp.
#pragma once

#include <cstdint>

#include "datafiles/definitions.h"

// The entry routine of the program table: no arguments; it leaves through
// the Quit choice of its menu and never returns.
int16_t run_w2_1099();

// Turns a name written "LAST,FIRST" within its width into "FIRST LAST",
// padded with spaces to width. Left as it is when width is above 80 or
// below 3, when no comma lies within the width, or when a space stands
// before the first comma.
void turn_name(char* text, int width);

// ---- What the parts of the program share ----

constexpr int16_t kFormW2 = 1;
constexpr int16_t kForm1099 = 2;
constexpr int kFormsPerSubtotal = 41;

// Files: employees, its three key indexes, earnings and deduction codes,
// the employees' deduction and earnings records.
constexpr int kW2FileCount = 8;
constexpr int16_t kW2Files[kW2FileCount] = {1, 2, 3, 4, 5, 6, 16, 17};
// File 9 of the receivables module: the receipts of the allocation.
constexpr int16_t kW2ReceivablesFile = 9;

// Field numbers the program uses.
namespace w2_field {
// Payroll defaults (control record of file 1); field 3 is the highest
// record number in the control record of every payroll file.
constexpr uint16_t kHighestRecord = 3;
constexpr uint16_t kDecimals2 = 29;
constexpr uint16_t kHeadingText = 330;       // form field 7
constexpr uint16_t kReceivablesCompany = 337;
constexpr uint16_t kStateName = 345;         // form field 8
constexpr uint16_t kList1InUse = 370;
constexpr uint16_t kList1First = 371;        // entry i: code 371 + 2i, flags 372 + 2i
constexpr uint16_t kList2InUse = 391;
constexpr uint16_t kList2First = 392;        // entry i: code 392 + i
// Employees (file 1, data record).
constexpr uint16_t kFirstDeduction = 8;
constexpr uint16_t kFirstEarnings = 10;
constexpr uint16_t kEmployeeName = 17;
constexpr uint16_t kPensionMark = 39;
constexpr uint16_t kReceivablesRecord = 42;
constexpr uint16_t kStatus = 43;
constexpr uint16_t kSupplementaryYear = 106;
inline constexpr uint16_t kAllocationFields[] = {108, 109, 110};
constexpr uint16_t kAllocationYear = 110;
constexpr uint16_t kPrintedMark = 336;
// Chained records (files 16 and 17).
constexpr uint16_t kNextRecord = 6;
constexpr uint16_t kDeductionCode = 294;
constexpr uint16_t kDeductionYear = 299;
constexpr uint16_t kEarningsCode = 309;
constexpr uint16_t kEarningsYear = 323;
// Codes (files 5 and 6).
constexpr uint16_t kFlaggedEarnings = 116;
constexpr uint16_t kFirstExemptCode = 121;
constexpr uint16_t kLastExemptCode = 130;
constexpr uint16_t kStateCode = 331;
constexpr uint16_t kLocalCode = 332;
constexpr uint16_t kDeductionType = 333;
// Receivables file 9.
constexpr uint16_t kReceiptsYear = 33;
}  // namespace w2_field

// Earnings codes below this number have what their listed deductions do
// remembered for a run (see earnings_pass).
constexpr int kW2RememberedCodes = 128;

constexpr int kTextBufferCount = 24;
constexpr int kTextBufferSize = 21;
constexpr int kCodeListSize = 16;
constexpr int kAmountCount = 22;  // W-2 form fields 6 to 21, then the extras
constexpr int kBenefit1Entries = 10;
constexpr int kBenefit2Entries = 12;

// A dialog text: field entry stores up to a field's width (at most 255).
constexpr int kDialogTextSize = 260;

// The amounts of one employee, a subtotal or the grand total: box[f] is
// W-2 form field f (6 to 21).
struct FormAmounts {
  double box[22] = {};
  double withholding_1099 = 0.0;
  double benefit2_total = 0.0;
  double benefit_bit0 = 0.0;
  double flagged = 0.0;
  double exempt = 0.0;
  double total_earnings = 0.0;
};

struct W2State {
  FileListEntry files[kW2FileCount + 1] = {};
  int16_t handles[kW2FileCount] = {};
  FileListEntry receivables_files[2] = {};
  int16_t receivables_handle = -1;
  bool receivables_link = false;

  int16_t form = kFormW2;
  int16_t position = 0;

  // The 24 text buffers (from the heap): buffer f - 6 shows W-2 field f
  // (6 to 21), 16 the benefit-list-2 total, 17 and 18 the 1099 fields 7
  // and 8.
  char* text[kTextBufferCount] = {};

  // Dialog values.
  double sequence = 1.0;
  alignas(8) char inactive_only[kDialogTextSize] = {};
  alignas(8) char reprint[kDialogTextSize] = {};
  alignas(8) char turn_names[kDialogTextSize] = {};
  alignas(8) char text_330[kDialogTextSize] = {};
  alignas(8) char text_345[kDialogTextSize] = {};
  double state_number = 0.0;
  alignas(8) char state_text[kDialogTextSize] = {};
  double local_number = 0.0;
  alignas(8) char local_text[kDialogTextSize] = {};
  alignas(8) char all_employees[kDialogTextSize] = {};
  double wage_base = 0.0;
  double percent = 8.0;
  alignas(8) char labels[kDialogTextSize] = {};
  int16_t code_list[2][kCodeListSize] = {};

  // Payroll defaults.
  uint8_t decimals_29 = 2;
  bool list1_in_use = false;
  bool list2_in_use = false;
  int16_t list1_code[kBenefit1Entries] = {};
  uint8_t list1_flags[kBenefit1Entries] = {};
  int16_t list2_code[kBenefit2Entries] = {};

  // The form layout: lines on the page, the form's lines, across.
  int16_t usable_lines = 0;
  int16_t lines_on_page = 0;
  int16_t form_lines = 0;
  int16_t across = 0;

  // One employee and the totals.
  FormAmounts amounts;
  FormAmounts subtotal;
  FormAmounts grand_total;
  bool mark_15 = false;
  bool mark_16 = false;
  char mark_12[2] = {};
  char mark_50[2] = {};
  char mark_51[2] = {};
  char label_15[8] = {};
  char label_16[8] = {};

  // The bounds of the chain walks (the chained files' highest records).
  int32_t deduction_chain_limit = 1;
  int32_t earnings_chain_limit = 1;
  // For each earnings code, how many of the deduction codes it lists are
  // of type 2 and of type 1 (-1: not known yet in this run).
  int8_t untaxed_listed[kW2RememberedCodes] = {};
  int8_t withheld_listed[kW2RememberedCodes] = {};

  // The allocation.
  double total_receipts = 0.0;
  double total_supplementary = 0.0;
  double allocation_base = 0.0;
  double allocation = 0.0;
};

W2State& w2_state();

// The handle of payroll file number (-1 when not open).
int16_t w2_file(int16_t file_number);

// Any numeric field of the current record as a double (0 when missing);
// the first byte of a field (0 when it has none); a text field.
double field_number(int16_t record_type, uint16_t field, int16_t handle);
uint8_t field_byte(int16_t record_type, uint16_t field, int16_t handle);
void field_text(int16_t record_type, uint16_t field, int16_t handle, char* text, int size);

// The control record of file 1 and the defaults read from it at each run.
int16_t read_w2_defaults();

// The dialog of a form run: true when the operator went through to the
// printing (output selected, alignment done, report formats loaded).
bool form_dialog();

// The selection and the figures of the employee in the record buffer. A
// run starts with start_figures (a fresh snapshot of the files, the bounds
// of the chain walks) and lets the snapshot of each employee go before the
// next one is selected (snapshot_next_employee).
void start_figures();
bool employee_selected();
void figure_employee();
void start_allocation(int16_t index_handle);

// The form run.
void form_run(int16_t form);
