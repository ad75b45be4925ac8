// The kit's writer of a module's report formats file "%4s%2sPL.DAT": the
// layouts of the printed reports of every program of the module, 36-byte
// records sorted by their first five bytes (program, report, section, row,
// entry kind). Each report begins with its header record (program, report,
// 0, 0, 0), which holds the report's record and 'V' field counts, page
// length, line width, title and bottom lines; its sections follow, each
// with its own header (row 0, kind 0) and, for an across section, its
// across-positions record (row 0, kind 5).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One entry of a report: section, row (line within the section, from 1;
// 0 for the section's own records), kind, column (from 1), and the kind's
// bytes 8-35 of the record.
struct ReportRecord {
  uint8_t section = 0;
  uint8_t row = 0;
  uint8_t kind = 0;
  uint8_t column = 0;
  std::array<uint8_t, 28> data{};  // record bytes 8 to 35

  // Record byte offset (8 to 35) of the kind's bytes.
  uint8_t& at(int offset) { return data[static_cast<size_t>(offset - 8)]; }
};

// Kind 0 of a section: its type ('N' normal, 'R' across) and its lines.
ReportRecord report_section_record(uint8_t section, char type, uint8_t lines);
// Kind 5: the column offsets of the occurrences of an across section
// (occurrence 1 first); their number is the occurrences per line.
ReportRecord report_across_record(uint8_t section, const std::vector<uint8_t>& offsets);
// Kind 1: a text (the record holds up to 25 characters).
ReportRecord report_text_record(uint8_t section, uint8_t row, uint8_t column,
                                const std::string& text);
// Kind 2: the character repeated from column to end_column.
ReportRecord report_rule_record(uint8_t section, uint8_t row, uint8_t column, uint8_t end_column,
                                char character);

// Kind 3: a field, bytes as in a screen field; flag is the report's sign
// style letter (byte 22: 'D' or 'F' give 'D' and 'F' values a sign style).
struct ReportField {
  uint8_t section = 1;
  uint8_t row = 1;
  uint8_t column = 1;
  uint16_t number = 0;        // variable number of a 'V' field, or the file's field number
  std::string module = "QXPR";
  uint8_t file_number = 0;
  uint8_t record_type = 2;
  char source = 'V';          // 'V' variable, 'D' file field
  uint8_t width = 0;
  char type = 'T';            // 'D', 'F', 'I', 'L', 'J', 'T', 'Y'
  uint8_t decimals = 0;       // bit 7: no sign column
  char rounding = 'N';
  char flag = 'D';
  uint8_t decimals_class = 0; // 1 to 5: decimals taken from the module's decimals string
};
ReportRecord report_field_record(const ReportField& field);

struct ReportLayout {
  uint8_t program = 0;
  uint8_t report = 1;
  std::string title;          // at most 15 characters are kept
  uint8_t page_length = 66;
  uint8_t line_width = 80;
  uint8_t bottom_lines = 0;
  // The entries of the report's sections; sorted by (section, row, kind)
  // on writing, the order given kept among equals.
  std::vector<ReportRecord> records;
};

// The records of the file (without its record header), sorted: the reports
// in order of (program, report), each with its header record first.
std::vector<std::vector<uint8_t>> report_formats_records(const std::vector<ReportLayout>& reports);

// The whole file image with its record header.
std::vector<uint8_t> report_formats_image(const std::vector<ReportLayout>& reports);

// Writes "<MODULE><COMPANY>PL.DAT" into directory. Returns 0, or 1 with the
// reason in *error.
int write_report_formats(const std::string& directory, const std::string& module,
                         const std::string& company, const std::vector<ReportLayout>& reports,
                         std::string* error = nullptr);
