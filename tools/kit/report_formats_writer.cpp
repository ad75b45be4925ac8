/*
 * Turns report layouts into the bytes of a formats file and writes them in one go. The public
 * record functions each fill one entry's kind bytes by their offset in the finished record, and
 * the caller gathers the entries in a ReportLayout. report_formats_records sorts the layouts and
 * their entries, puts a counted header before each report and adds the program and report numbers,
 * which the entries themselves do not carry. report_formats_image wraps the result with the file's
 * record header, and write_report_formats chooses the name.
 */
#include "report_formats_writer.h"

#include <algorithm>
#include <cstring>

#include "forms/report_formats_file.h"
#include "forms/screen_formats.h"
#include "record_image.h"
#include "system/bytes.h"

namespace {

// Copies at most size - 1 bytes, so the last byte of the area stays zero; that and the unused
// bytes rely on data starting out as zeros. With size 5 a four-letter module code is kept whole
// and a fifth letter is dropped.
void put_text(ReportRecord& record, int offset, int size, const std::string& text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  for (size_t i = 0; i < n; ++i) record.at(offset + static_cast<int>(i)) = static_cast<uint8_t>(text[i]);
}

ReportRecord entry(uint8_t section, uint8_t row, uint8_t kind, uint8_t column) {
  ReportRecord record;
  record.section = section;
  record.row = row;
  record.kind = kind;
  record.column = column;
  return record;
}

// The offset counts from the start of the record while data begins at record byte 8, hence the -
// 8. at() does the same sum but cannot be called on a const record.
bool is_variable_field(const ReportRecord& r) {
  return r.kind == kEntryField && r.data[screen_entry::kSource - 8] == kSourceVariable;
}

RecordBytes record_bytes(uint8_t program, uint8_t report, const ReportRecord& r) {
  RecordBytes bytes(kReportRecordLength, 0);
  bytes[report_record::kProgram] = program;
  bytes[report_record::kReport] = report;
  bytes[report_record::kSection] = r.section;
  bytes[report_record::kRow] = r.row;
  bytes[report_record::kKind] = r.kind;
  bytes[report_record::kColumn] = r.column;
  // The 28 kind bytes start at 8 and end exactly at the 36-byte record length.
  std::memcpy(bytes.data() + 8, r.data.data(), r.data.size());
  return bytes;
}

}  // namespace

ReportRecord report_section_record(uint8_t section, char type, uint8_t lines) {
  ReportRecord record = entry(section, 0, kEntryHeader, 0);
  record.at(report_record::kSectionType) = static_cast<uint8_t>(type);
  record.at(report_record::kSectionLines) = lines;
  return record;
}

ReportRecord report_across_record(uint8_t section, const std::vector<uint8_t>& offsets) {
  ReportRecord record = entry(section, 0, kEntryRepeat, 0);
  // Offsets beyond the limit are dropped from the end, and the count byte is taken from the
  // clipped number, so it agrees with the offsets stored.
  const size_t n = std::min<size_t>(offsets.size(), kReportAcrossLimit);
  record.at(report_record::kAcrossCount) = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) record.at(report_record::kAcrossOffsets + static_cast<int>(i)) = offsets[i];
  return record;
}

ReportRecord report_text_record(uint8_t section, uint8_t row, uint8_t column,
                                const std::string& text) {
  ReportRecord record = entry(section, row, kEntryText, column);
  put_text(record, report_record::kText, kScreenEntrySize - report_record::kText, text);
  return record;
}

ReportRecord report_rule_record(uint8_t section, uint8_t row, uint8_t column, uint8_t end_column,
                                char character) {
  ReportRecord record = entry(section, row, kEntryLine, column);
  record.at(report_record::kRuleEnd) = end_column;
  record.at(report_record::kRuleCharacter) = static_cast<uint8_t>(character);
  return record;
}

ReportRecord report_field_record(const ReportField& field) {
  // Apart from the decimals class, the field's bytes use the screen field's offsets, so moving one
  // in screen_entry moves it in reports too.
  ReportRecord record = entry(field.section, field.row, kEntryField, field.column);
  put_be16(&record.at(screen_entry::kFieldNumber), field.number);
  put_text(record, screen_entry::kModuleCode, 5, field.module);
  record.at(screen_entry::kFileNumber) = field.file_number;
  record.at(screen_entry::kRecordType) = field.record_type;
  record.at(screen_entry::kSource) = static_cast<uint8_t>(field.source);
  record.at(screen_entry::kWidth) = field.width;
  record.at(screen_entry::kValueType) = static_cast<uint8_t>(field.type);
  record.at(screen_entry::kDecimals) = field.decimals;
  record.at(screen_entry::kRounding) = static_cast<uint8_t>(field.rounding);
  record.at(screen_entry::kFieldAttribute) = static_cast<uint8_t>(field.flag);
  record.at(report_record::kDecimalsClass) = field.decimals_class;
  return record;
}

std::vector<std::vector<uint8_t>> report_formats_records(const std::vector<ReportLayout>& reports) {
  std::vector<const ReportLayout*> sorted;
  for (const ReportLayout& report : reports) sorted.push_back(&report);
  // Pointers are sorted, so the caller's layouts are neither copied nor reordered.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ReportLayout* a, const ReportLayout* b) {
    return a->program != b->program ? a->program < b->program : a->report < b->report;
  });

  std::vector<RecordBytes> records;
  for (const ReportLayout* report : sorted) {
    std::vector<ReportRecord> body = report->records;
    // Row 0 brings a section's own records before its lines: (1,2,1), (1,0,5), (1,0,0) come out as
    // (1,0,0), (1,0,5), (1,2,1). Column is not compared, so entries of the same row and kind keep
    // the order given.
    std::stable_sort(body.begin(), body.end(), [](const ReportRecord& a, const ReportRecord& b) {
      if (a.section != b.section) return a.section < b.section;
      if (a.row != b.row) return a.row < b.row;
      return a.kind < b.kind;
    });

    ReportRecord header = entry(0, 0, kEntryHeader, 0);
    uint16_t variables = 0;
    for (const ReportRecord& r : body) {
      if (is_variable_field(r)) ++variables;
    }
    // The header counts itself: 12 entries give 13.
    put_be16(&header.at(report_record::kRecordCount), static_cast<uint16_t>(body.size() + 1));
    put_be16(&header.at(report_record::kVariableCount), variables);
    header.at(report_record::kPageLength) = report->page_length;
    header.at(report_record::kLineWidth) = report->line_width;
    put_text(header, report_record::kTitle, report_record::kTitleSize, report->title);
    header.at(report_record::kBottomLines) = report->bottom_lines;

    records.push_back(record_bytes(report->program, report->report, header));
    for (const ReportRecord& r : body) records.push_back(record_bytes(report->program, report->report, r));
  }
  return records;
}

std::vector<uint8_t> report_formats_image(const std::vector<ReportLayout>& reports) {
  return record_file_image(kReportRecordLength, report_formats_records(reports));
}

// directory is joined as it stands, so it must end with its separator, and its case is kept.
// Module "qxpr" with company "01" gives QXPR01PL.DAT.
int write_report_formats(const std::string& directory, const std::string& module,
                         const std::string& company, const std::vector<ReportLayout>& reports,
                         std::string* error) {
  return write_file_bytes(directory + capital_file_name(module + company + "PL.DAT"),
                          report_formats_image(reports), error);
}
