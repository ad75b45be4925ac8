// System Defaults (program 50 of the payroll module): the payroll settings
// kept in the control record (record 0) of payroll file 1. The decimal
// places of amounts by class, the links to a general-ledger company (with
// its payroll account) and to a receivables company, the way hours are
// recorded (decimal hours, or hours and minutes, with the conversion of
// every stored hours amount when that choice changes), and the two benefit
// lists that the tax programs read.
//
// The program holds every payroll file it touches exclusively while it runs,
// so the defaults and the conversion of hours never meet another station.
#pragma once

#include <cstdint>

#include "payroll/program_files.h"

// What the program shows of itself in its header (and --version lists).
inline constexpr PayrollProgram kSystemDefaultsIdentity = {"System Defaults", "02.02", 50};

// The entry routine of the program table: no arguments; it leaves through
// the Quit choice of its menu and never returns.
int16_t run_system_defaults();

// Sets byte 20 (decimals and sign) of every field of the loaded screen
// table whose decimals class (byte 32) is 1 to 5 to byte class - 1 of
// decimals. Fields without a class keep their decimals; the screen formats
// file is not written. Returns 0.
int16_t apply_decimals(const uint8_t* decimals);

// Hours formats: the first byte of field 26 of the payroll defaults.
constexpr uint8_t kDecimalHours = 0;  // any other value: hours and minutes

// One hours amount in the other format: to hours and minutes (new format
// not 0) 7.50 becomes 7.30, to decimal hours 7.30 becomes 7.5.
double convert_hours_amount(double amount, uint8_t new_format);

// Field numbers of the payroll defaults (record type 1 of payroll file 1).
namespace defaults_field {
constexpr uint16_t kHighestRecord = 3;  // in the control record of every payroll file
constexpr uint16_t kPayrollAccount = 15;
constexpr uint16_t kDecimals1 = 18;     // also the whole decimals string at start-up
constexpr uint16_t kDecimals3 = 19;
constexpr uint16_t kDecimals5 = 20;
constexpr uint16_t kHoursFormat = 26;
constexpr uint16_t kDecimals2 = 29;
constexpr uint16_t kSetUpMark = 30;
constexpr uint16_t kNoticeFlag = 32;    // tested with field 338 after screen 1
constexpr uint16_t kLedgerCompany = 336;
constexpr uint16_t kReceivablesCompany = 337;
constexpr uint16_t kNoticeSwitch = 338;
constexpr uint16_t kList1InUse = 370;
constexpr uint16_t kList1First = 371;   // entry i: code 371 + 2i, flags 372 + 2i
constexpr uint16_t kList2InUse = 391;
constexpr uint16_t kList2First = 392;   // entry i: code 392 + i
}  // namespace defaults_field

// Payroll files whose handles the program's own steps use.
constexpr int16_t kEmployeeFile = 1;
constexpr int16_t kEarningsFile = 5;
constexpr int16_t kDeductionsFile = 6;

constexpr int kBenefitList1Entries = 10;
constexpr int kBenefitList2Entries = 12;
constexpr int kBenefitFlags = 8;

// Messages of the program.
constexpr int16_t kMessageInvalid = 62;         // code, record number or duplicate
constexpr int16_t kMessageFreeRecord = 33;      // a list entry names a free record
constexpr int16_t kMessageNoCompany = 66;       // a company record file is missing
constexpr int16_t kMessageNoAccount = 175;      // account not in the ledger's index
constexpr int16_t kMessageNotice = 209;         // field 338 'Y' and field 32 not 'N'
constexpr int16_t kSiteSystemDefaults = 0;
