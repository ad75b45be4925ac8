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
#include "payroll/program_files.h"

// What the program shows of itself in its header (and --version lists).
inline constexpr PayrollProgram kW2Identity = {"W-2's/1099's", "02.03", 26};

// The entry routine of the program table: no arguments; it leaves through
// the Quit choice of its menu and never returns.
int16_t run_w2_1099();

// Turns a name written "LAST,FIRST" within its width into "FIRST LAST",
// padded with spaces to width. Left as it is when width is above 80 or
// below 3, when no comma lies within the width, or when a space stands
// before the first comma.
void turn_name(char* text, int width);

// ---- What the parts of the program share ----

// The two forms. Each form's menu choice is also its section in the
// program's report layout: section 1 is the W-2, section 2 the 1099.
constexpr int16_t kFormW2 = 1;
constexpr int16_t kForm1099 = 2;
constexpr int kFormsPerSubtotal = 41;

// Payroll file numbers of the program.
namespace w2_files {
constexpr int16_t kEmployees = 1;
constexpr int16_t kByNumber = 2;      // key index 1 of the employees: sequence 1
constexpr int16_t kByName = 3;        // key index 2: sequence 2
constexpr int16_t kByDepartment = 4;  // key index 3: sequence 3
constexpr int16_t kEarningsCodes = 5;
constexpr int16_t kDeductionCodes = 6;
constexpr int16_t kEmployeeDeductions = 16;  // the employees' deduction records
constexpr int16_t kEmployeeEarnings = 17;    // the employees' earnings records
}  // namespace w2_files

constexpr int kW2FileCount = 8;
constexpr int16_t kW2Files[kW2FileCount] = {
    w2_files::kEmployees,     w2_files::kByNumber,       w2_files::kByName,
    w2_files::kByDepartment,  w2_files::kEarningsCodes,  w2_files::kDeductionCodes,
    w2_files::kEmployeeDeductions, w2_files::kEmployeeEarnings};
// File 9 of the receivables module: the receipts of the allocation.
constexpr int16_t kW2ReceivablesFile = 9;

// Field numbers the program uses.
namespace w2_field {
// Payroll defaults (control record of file 1); field 3 is the highest
// record number in the control record of every payroll file.
constexpr uint16_t kHighestRecord = 3;
constexpr uint16_t kDecimals2 = 29;          // decimals_class_2
constexpr uint16_t kHeadingText = 330;       // federal_id, printed on both forms
constexpr uint16_t kReceivablesCompany = 337;
constexpr uint16_t kStateName = 345;         // state_id, printed on the W-2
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

// The program's screens (the screen formats of program 26).
namespace w2_screen {
constexpr int16_t kFrame = 1;           // the labels of the whole dialog
constexpr int16_t kReportList = 2;      // the reports to choose from, one a line
constexpr int16_t kReportChoice = 3;    // the report chosen
constexpr int16_t kSelection = 4;       // sequence, inactive only, reprint, turned names
constexpr int16_t kStateCode = 5;
constexpr int16_t kStateText = 6;
constexpr int16_t kLocalCode = 7;
constexpr int16_t kLocalText = 8;
constexpr int16_t kEmployeesTaken = 9;  // all employees or only those with state or
                                        // local items, and the wage base
constexpr int16_t kAllocation = 10;     // the allocation percent (receivables link on)
constexpr int16_t kStateId = 20;        // the employer's state number printed on the W-2
constexpr int16_t kLabels = 27;         // SDI and SUI labels with their code lists
constexpr int16_t kSuiCodes = 30;       // its area covers both code lists
constexpr int16_t kSdiCodes = 31;
}  // namespace w2_screen

// The variables of the dialog's screens ('S' fields), by screen.
namespace w2_entry {
constexpr uint16_t kFirst = 1;  // the one variable of screens 5 to 8, 10, 27, 30, 31
// Screen 4.
constexpr uint16_t kSequence = 1;
constexpr uint16_t kInactiveOnly = 2;
constexpr uint16_t kReprint = 3;
constexpr uint16_t kTurnNames = 4;
// Screen 20.
constexpr uint16_t kStateId = 6;
// Screen 9.
constexpr uint16_t kAllEmployees = 1;
constexpr uint16_t kWageBase = 2;
}  // namespace w2_entry

// The fields of the printed forms ('R' fields of sections 1 and 2). W-2
// fields 6 to 21 are its boxes; each shows the amount of the same number.
namespace w2_form {
// Both forms: the company's name and the four lines of its address.
constexpr uint16_t kCompanyName = 1;
constexpr uint16_t kFirstAddressLine = 2;
constexpr int kAddressLines = 4;
// The W-2.
constexpr int kFirstBox = 6;
constexpr int kLastBox = 21;
constexpr uint16_t kAllocatedTips = 6;
constexpr uint16_t kFederalId = 7;
constexpr uint16_t kStateId = 8;
constexpr uint16_t kFederalWithheld = 9;
constexpr uint16_t kWages = 10;
constexpr uint16_t kSocialSecurityWithheld = 11;
constexpr uint16_t kSubtotalMark = 12;
constexpr uint16_t kSocialSecurityWages = 13;
constexpr uint16_t kSocialSecurityTips = 14;
constexpr uint16_t kBox15 = 15;  // 401K, or SUI with the labels
constexpr uint16_t kBox16 = 16;  // STATE, or SDI with the labels
constexpr uint16_t kStateTax = 17;
constexpr uint16_t kStateWages = 18;
constexpr uint16_t kStateText = 19;
constexpr uint16_t kLocalTax = 20;
constexpr uint16_t kLocalWages = 21;
constexpr uint16_t kLocalText = 22;
constexpr uint16_t kBenefit2Total = 23;
constexpr uint16_t kPensionPlanMark = 50;
constexpr uint16_t kDeferredPayMark = 51;
constexpr uint16_t kBox15Label = 55;
constexpr uint16_t kBox16Label = 56;
// The 1099.
constexpr uint16_t kPayerFederalId = 6;
constexpr uint16_t kCompensation = 7;
constexpr uint16_t kWithheld1099 = 8;
}  // namespace w2_form

// Earnings codes below this number have what their listed deductions do
// remembered for a run (see earnings_pass).
constexpr int kW2RememberedCodes = 128;

constexpr int kTextBufferCount = 24;
constexpr int kTextBufferSize = 21;
constexpr int kCodeListSize = 16;
constexpr int kBenefit1Entries = 10;
constexpr int kBenefit2Entries = 12;

// The types of the deduction codes (field 333 of file 6) the forms count.
namespace deduction_type {
constexpr double kIncomeTax = 0.0;        // a state or local income tax
constexpr double kFederalWithheld = 1.0;  // federal income tax withheld
constexpr double kSocialSecurity = 2.0;   // social security tax
constexpr double kUnemployment = 4.0;     // state unemployment or disability
}  // namespace deduction_type

// The flags of a benefit list 1 entry: what its deduction is taken out of.
namespace benefit_flag {
constexpr uint8_t kDeferredPay = 0x01;  // counted into the deferred pay (box 15, mark 51)
constexpr uint8_t kWages = 0x02;        // box 10
constexpr uint8_t kTaxableWages = 0x04; // box 13
constexpr uint8_t kStateWages = 0x20;   // box 18 (and box 17)
constexpr uint8_t kLocalWages = 0x40;   // box 21 (and box 20)
constexpr uint8_t kAllWages = 0x80;     // boxes 10, 13, 18 and 21, when no flag but
                                        // kDeferredPay stands beside it
}  // namespace benefit_flag

// The two code lists of the labels: the SUI list (screen 30) fills box 15,
// the SDI list (screen 31) box 16.
constexpr int kSuiList = 0;
constexpr int kSdiList = 1;

// A dialog text: field entry stores up to a field's width (at most 255).
constexpr int kDialogTextSize = 260;

// The amounts of one employee, a subtotal or the grand total: box[f] is
// W-2 box f (6 to 21).
struct FormAmounts {
  double box[w2_form::kLastBox + 1] = {};
  double withholding_1099 = 0.0;
  double benefit2_total = 0.0;
  double benefit_bit0 = 0.0;
  double flagged = 0.0;
  double exempt = 0.0;
  double total_earnings = 0.0;
};

struct W2State {
  ProgramFiles files;
  ProgramFiles receivables_files;
  int16_t receivables_handle = -1;
  bool receivables_link = false;

  int16_t form = kFormW2;
  int16_t position = 0;

  // The 24 text buffers (from the heap): buffer f - 6 shows W-2 box f
  // (6 to 21), 16 the benefit-list-2 total, 17 and 18 the 1099 fields 7
  // and 8.
  char* text[kTextBufferCount] = {};

  // Dialog values.
  double sequence = 1.0;
  alignas(8) char inactive_only[kDialogTextSize] = {};
  alignas(8) char reprint[kDialogTextSize] = {};
  alignas(8) char turn_names[kDialogTextSize] = {};
  alignas(8) char federal_id[kDialogTextSize] = {};  // payroll default 330
  alignas(8) char state_id[kDialogTextSize] = {};    // payroll default 345
  double state_number = 0.0;
  alignas(8) char state_text[kDialogTextSize] = {};
  double local_number = 0.0;
  alignas(8) char local_text[kDialogTextSize] = {};
  alignas(8) char all_employees[kDialogTextSize] = {};
  double wage_base = 0.0;
  double percent = kDefaultAllocationPercent;
  alignas(8) char labels[kDialogTextSize] = {};
  int16_t code_list[2][kCodeListSize] = {};  // kSuiList and kSdiList

  // Payroll defaults.
  uint8_t decimals_class_2 = 2;  // the decimals of the allocation stored back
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
  // A type-4 deduction of the SUI or SDI list was met in the deduction
  // pass: the next type-4 amount goes to box 15 or 16.
  bool sui_listed = false;
  bool sdi_listed = false;
  char subtotal_mark[2] = {};
  char pension_plan_mark[2] = {};
  char deferred_pay_mark[2] = {};
  char box15_label[8] = {};
  char box16_label[8] = {};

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

// Paints the report choice, the frame and the report list, and the
// allocation percent when the receivables link is on.
void paint_w2_screens();

// The handle of payroll file number (-1 when not open).
int16_t w2_file(int16_t file_number);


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
