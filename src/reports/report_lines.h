// Report lines and pages. A report is a set of numbered sections of the
// loaded report format (forms/report_formats_file.h): headings, detail
// lines, totals, labels, each a few lines of texts, ruled lines and fields
// at row and column. A program binds its variables to the report's fields
// (bind_variable kind 'R') and calls print_section for each section in
// turn; the section's lines are composed here, sent to the destination
// chosen with select_output (reports/output_destination.h), counted into
// pages, and the keyboard is watched so that the operator can pause or
// abort a long print: S pauses, '!' twice stops the watching.
#pragma once

#include <cstdint>

#include "forms/screen_formats.h"

constexpr int kMaxLineWidth = 255;

// print_section modes besides a sign style letter ('N' is the usual one:
// fields are placed with display_field at row and column -(mode + 3)).
constexpr char kSectionBlankLine = 'A';  // one blank line; the section is not read
constexpr char kSectionEmpty = 'Y';      // the section's lines, nothing placed
constexpr char kSectionPattern = 'X';    // fields as runs of 'X' (form alignment)
constexpr char kSectionNormalStyle = 'N';

// read_report_entry's what.
constexpr int16_t kReadSectionHeader = 0;
constexpr int16_t kReadNextEntry = 1;
constexpr int16_t kReadAcrossEntry = 2;

// Sites and codes.
constexpr int16_t kSiteReportLayout = 67;
constexpr int16_t kSiteReportLines = 66;
constexpr int16_t kNoMoreEntries = 5;
constexpr int16_t kMessageNoSectionHeader = 52;
constexpr int16_t kMessageSectionNotFound = 42;

// Lines on the screen between two RTN prompts.
constexpr int kScreenPageLines = 20;

// Lines for an output file are written in blocks of up to this many bytes.
constexpr int kFileBlockSize = 4096;

struct ReportState {
  // The line being composed: line width characters, column c at index
  // c - 1, and room for the line end.
  char line[kMaxLineWidth + 3] = {};
  uint8_t across_counter = 0;  // occurrences already placed in an across line
  uint8_t check_flag = 1;      // the keyboard is checked after the lines of print_section
  uint8_t watch_enabled = 0;   // the keyboard is watched during this report
  uint8_t bang_count = 0;      // '!' typed in a row
  ScreenEntry work_entry = {};
  // Where read_report_entry stands: an entry of the report table, or a
  // record of the report formats file.
  int32_t table_position = -1;
  int32_t file_position = 0;
  // The keyboard is looked at after the next line: on a file, after the
  // first line of each stretch of output and after each block written.
  uint8_t keyboard_due = 1;
  // The output file's lines not yet written.
  uint16_t file_block_used = 0;
  char file_block[kFileBlockSize] = {};
};

ReportState& report_state();

// Composes the lines of a section and sends them (see the modes above). A
// negative section number prints without keyboard checks. line is used by
// across sections only: the line of the section to place. Returns 0; a
// section that cannot be read prints nothing.
int16_t print_section(int16_t section, int16_t line, int16_t mode);

// Sends a composed line to the destination, counts it, blanks the line
// buffer and checks the keyboard (when the check flag is set). Lines for a
// file are gathered into blocks (kFileBlockSize), and there the keyboard is
// checked after the first line and after each block written, not after
// every line: a look at the keyboard is a call into the system, and a file
// takes hundreds of lines in the time a person takes to press a key.
void output_line(const char* line);

// Writes the output file's lines held back (a shown write error as for a
// line). finish_report and the pause do it before the file is closed.
void write_report_file();

// For a program deciding whether a section still fits on the page: usable
// lines (page length - bottom lines), the lines on the page so far, the
// section's lines and its occurrences across (0 for a normal section).
// Returns 0, or 52 (shown, site 67) when the section has no header.
int16_t report_layout(int16_t section, int16_t* usable_lines, int16_t* lines_on_page,
                      int16_t* section_lines, int16_t* occurrences_across);

// Ends the report on its destination: the RTN prompt after what the screen
// showed, the last page and the close of an output file, the auxiliary
// port switched off. Returns 0.
int16_t finish_report();

// Ends the current page: the RTN prompt on the screen; elsewhere blank
// lines to the page length, or a form feed when no report format is in use.
// Returns 0.
int16_t new_page();

// One entry of the current report's section into *entry (what 0 its
// header, 1 its next entry, 2 its across-positions entry). Returns 0, 5
// when the section has no more (or no across entry), 52 (in memory) or 42
// (from the file, shown) when the section has no header, or a read error
// (shown, site 66).
int16_t read_report_entry(int16_t what, int16_t section, ScreenEntry* entry);

// Looks at the keys typed so far (never waits) while the keyboard is
// watched: S pauses the print (Continue, Abort print, Module menu), '!'
// twice stops the watching for the rest of the report.
void check_report_keyboard();

// The keyboard watch on for a new stretch of output (begin_output); the
// keyboard is looked at after its first line. A file opened afresh starts
// with no lines held back.
void start_report_watch();
