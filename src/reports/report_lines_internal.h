// The state of the report lines and pages, and the pieces their files share
// (report_lines.cpp the sections and lines, report_entries.cpp the reading
// of a section's entries, report_pages.cpp the pages and the report's end,
// report_keyboard_watch.cpp the watch of the keyboard during a print). Not
// for use outside src/reports/; tests reset and look at the state.
#pragma once

#include <cstdint>

#include "reports/report_lines.h"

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

// A section of the report table in memory, found once per report instead
// of once per line: a form of many lines across would otherwise search the
// table for its header, and walk its entries from the first, for every
// line it prints.
struct TableSection {
  const ScreenEntry* table = nullptr;   // the table it was found in
  int16_t section = -1;
  ScreenEntry header = {};              // as it stood when found
  const ScreenEntry* entries = nullptr; // the entries after the header
  int count = 0;
  const ScreenEntry* across = nullptr;  // the across-positions entry, or nullptr
  // from_row[r]: the first entry at or after which some entry's row is r or
  // more; every entry before it lies on a row above r.
  uint16_t from_row[256] = {};
};

// The section in the report table in memory; nullptr when the report is
// read from its file or the table has no entry of the section. A section
// is found once in a report (from begin_output to finish_report, while the
// report's formats stay loaded); it is found afresh when its header no
// longer stands where it was found, or the table is another.
const TableSection* table_section(int16_t section);
// The sections found are forgotten: a report begins or ends.
void forget_table_sections();

// The prompt that ends a screenful of a scrolling report.
constexpr const char* kReturnPrompt = "Please Enter RTN To Continue:";

// The line buffer blanked to the report's line width.
void blank_line();
// Keys typed and not yet read are thrown away.
void discard_typed_keys();
// The wait of a scrolling report: any key, Ctrl-Z the navigation prompt as
// a plain line; keys typed after it are thrown away.
void wait_for_report_key();
