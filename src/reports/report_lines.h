// Report lines and pages. A report is a set of numbered sections of the
// loaded report format (forms/report_formats_file.h): headings, detail
// lines, totals, labels, each a few lines of texts, ruled lines and fields
// at row and column. A program binds its variables to the report's fields
// (bind_variable kind 'R') and calls print_section for each section in
// turn; the section's lines are composed here, sent to the destination
// chosen with select_output (reports/output_destination.h), counted into
// pages, and the keyboard is watched so that the operator can pause or
// abort a long print: S pauses, '!' twice stops the watching.
//
// The routines live by concern: report_lines.cpp composes sections and
// sends lines, report_entries.cpp reads a section's entries, report_pages.cpp
// ends pages and the report, report_keyboard_watch.cpp watches the keyboard.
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

// Lines for an output file are written in blocks of up to this many bytes:
// a printed form is some 4 KB, and a block of four forms makes one write
// (and one look at the keyboard) serve several employees.
constexpr int kFileBlockSize = 16384;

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
