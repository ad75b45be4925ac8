// The report formats file of a module: the layouts of its printed reports.
// "%s%s%sPL.DAT" (AUSER directory, module code, company code) or, when the
// company has none, the shared "%s%4s00PL.DAT" (AFILES directory). A record
// file of 36-byte records in ascending order of their first five bytes:
// program number, report number, section, row, entry kind. A report's
// records are consecutive and begin with its header record (program,
// report, 0, 0, 0).
//
// load_report_formats reads the current report's layout into the report
// format table (forms/screen_formats.h) for the report lines; when the
// table does not fit into the heap the file stays open and the report is
// read from it record by record, its variables kept in the report variable
// bindings instead. report_title lists a program's reports (the chooser of
// forms/report_chooser.h asks for one); apply_report_decimals
// (forms/decimals.h) rewrites the decimals of report fields.
//
// The file lives with the forms because its layouts are screen table
// entries: the loader fills the report format table and its control block,
// which this layer keeps with the screen table (forms/screen_formats.h).
// Failures are shown through report_message.
#pragma once

#include <cstdint>
#include <span>

#include "forms/decimals.h"
#include "forms/screen_formats.h"

constexpr uint16_t kReportRecordLength = 36;
// Report numbers run from 1 to this.
constexpr uint8_t kHighestReportNumber = 255;
// The sort key: program, report, section, row, kind.
constexpr int16_t kReportKeyLength = 5;

// Record bytes. Bytes 0 to 5 are those of the file; in memory an entry
// has the screen-entry form (section, kind, row, column, value slot) and
// bytes 8-35 unchanged, so the kind-specific offsets hold for both.
namespace report_record {
constexpr int kProgram = 0;
constexpr int kReport = 1;
constexpr int kSection = 2;
constexpr int kRow = 3;
constexpr int kKind = 4;
constexpr int kColumn = 5;
// The report's header record.
constexpr int kRecordCount = 8;    // 2: records of the report, the header included
constexpr int kVariableCount = 10; // 2: 'V' fields of the report
constexpr int kPageLength = 13;
constexpr int kLineWidth = 14;
constexpr int kTitle = 15;         // 16, NUL-terminated
constexpr int kTitleSize = 16;
constexpr int kBottomLines = 31;   // lines kept free at the bottom of a page
// A section's header (row 0, kind 0).
constexpr int kSectionType = 12;   // 'N' normal, 'R' across
constexpr int kSectionLines = 13;
// Across positions (row 0, kind 5).
constexpr int kAcrossCount = 8;    // occurrences per line
constexpr int kAcrossOffsets = 9;  // column offset of each occurrence, occurrence 1 first
// Text (kind 1) and ruled line (kind 2).
constexpr int kText = 10;          // NUL-terminated, at most 24 characters printed
constexpr int kRuleEnd = 11;
constexpr int kRuleCharacter = 12;
// Field (kind 3): the screen-field bytes, and the decimals class.
constexpr int kDecimalsClass = 26; // 1 to 5: byte 20 follows the module's decimals string
}  // namespace report_record

constexpr char kSectionNormal = 'N';
constexpr char kSectionAcross = 'R';
// The across-positions record holds offsets in bytes 9 to 35.
constexpr int kReportAcrossLimit = kScreenEntrySize - report_record::kAcrossOffsets;

// Sites and messages.
constexpr int16_t kSiteLoadReport = 62;
constexpr int16_t kSiteReportTitle = 52;
constexpr int16_t kSiteReportChoice = 82;
constexpr int16_t kSiteReportDecimals = 0;
constexpr int16_t kMessageNoReport = 55;
constexpr int16_t kMessageBadAnswer = 62;

// The report the loader and the report lines work on, with the current
// program's number; 0 when none is chosen (choose_report sets it).
uint8_t chosen_report();
void set_chosen_report(uint8_t report);
// From the loaded report's header: lines a page, characters a line, and
// the lines kept free at the bottom of a page.
uint8_t report_page_length();
uint8_t report_line_width();
uint8_t report_bottom_lines();

// A file record in the in-memory entry form: section, kind, row, column,
// no value slot, bytes 8-35 unchanged.
void report_entry_from_record(const uint8_t* record, ScreenEntry* entry);

// Opens the report formats file of module and company: the company's file
// in the AUSER directory, or when it does not exist the shared one of
// company "00" in the AFILES directory. name receives the short name of
// the file last tried (for messages). Returns the open status.
int16_t open_report_formats_file(const char* module_code, const char* company_code, int16_t mode,
                                 int16_t* handle, std::span<char> name);

// Loads the current report (report number above, program number of the
// program identity) for printing. Returns 0, or a code shown with site 62:
// the open error, 55 when no report is chosen or the program has none of
// that number, a read error. A failure leaves the report block unused and
// the file closed. Exhausted memory for the cells ends the program.
int16_t load_report_formats();

// Copies the title of report number of the current program into
// destination (at most 16 characters and the terminator). Uses the report
// formats file open in the report block, or opens it for the lookup (an
// open error is shown with site 52). Returns 0, 55 (not shown) when there
// is no such report, or the error.
int16_t report_title(const char* module_code, const char* company_code, int16_t report_number,
                     std::span<char> destination);
