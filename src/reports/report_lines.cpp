// The sections of a report composed into lines, and the lines sent to the
// destination and counted into the page.
#include "reports/report_lines_internal.h"

#include <algorithm>
#include <cstring>

#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "reports/output_destination.h"
#include "system/format.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

ReportState g_report;

constexpr int kTextLimit = 24;  // characters of a text entry printed
constexpr int kTextBytes = kScreenEntrySize - report_record::kText;
constexpr int kLineEndRoom = 3;
constexpr int kScreenWidth = 80;

int line_width() { return report_line_width(); }

// A station whose screen method is direct: while a report scrolls the
// configuration counts as not loaded, so the station byte itself tells.
bool direct_station() {
  const uint8_t method = station_byte(station::kScreenAccess);
  return method >= 1 && method <= 3;
}

void write_bytes(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) put_char(static_cast<uint8_t>(bytes[i]));
  flush_console();
}

// Places one entry into the line buffer at offset (0 for a normal
// section). Characters after those copied are left as they are.
void place_entry(ScreenEntry& entry, int offset, int16_t mode) {
  const int width = line_width();
  const int column = entry.column();
  // Columns count from 1; an entry at column 0 has no place on the line.
  if (mode == kSectionEmpty || column < 1 || offset + column > width) return;
  const int room = width - offset - column + 1;
  char* target = g_report.line + offset + column - 1;
  const uint8_t* bytes = entry.bytes;
  switch (entry.kind()) {
    case kEntryText: {
      const auto* text = reinterpret_cast<const char*>(bytes + report_record::kText);
      const int n = std::min({static_cast<int>(strnlen(text, kTextBytes)), kTextLimit, room});
      std::memcpy(target, text, static_cast<size_t>(n));
      break;
    }
    case kEntryLine: {
      const int end = std::min<int>(bytes[report_record::kRuleEnd], width);
      if (end < column) break;
      // An across occurrence shifts the rule too; it still ends with the line.
      const int last = std::min(offset + end, width);
      for (int c = offset + column; c <= last; ++c) {
        g_report.line[c - 1] = static_cast<char>(bytes[report_record::kRuleCharacter]);
      }
      break;
    }
    case kEntryField: {
      const auto code = static_cast<int16_t>(mode == kSectionPattern ? kDisplayPattern : -(mode + 3));
      if (display_field(&entry, code, code) != 0) break;
      const char* text = format_state().field_text;
      const int n = std::min({static_cast<int>(bytes[screen_entry::kWidth]), room,
                              static_cast<int>(strnlen(text, kFieldTextSize))});
      std::memcpy(target, text, static_cast<size_t>(n));
      break;
    }
    default:
      break;
  }
}

// The entries come in row order; an entry out of order holds back those
// after it, as when they are read one by one. kept is the section as found
// in the table, or nullptr: its entries are read one by one.
void print_normal_section(const TableSection* kept, int16_t section, int lines, int16_t mode) {
  ScreenEntry entry;
  if (kept != nullptr) {
    // A section without entries prints nothing, not even blank lines.
    if (kept->count == 0) return;
    int next = 0;
    blank_line();
    for (int l = 1; l <= lines; ++l) {
      while (next < kept->count && kept->entries[next].row() == l) {
        entry = kept->entries[next++];
        place_entry(entry, 0, mode);
      }
      output_line(g_report.line);
    }
    return;
  }
  if (read_report_entry(kReadNextEntry, section, &entry) != 0) return;
  bool more = true;
  blank_line();
  for (int l = 1; l <= lines; ++l) {
    while (more && entry.row() == l) {
      place_entry(entry, 0, mode);
      more = read_report_entry(kReadNextEntry, section, &entry) == 0;
    }
    output_line(g_report.line);
  }
}

// The across entry's count and this occurrence's offset.
void across_place(const ScreenEntry& across, int* count, int* offset) {
  *count = std::clamp<int>(across.bytes[report_record::kAcrossCount], 1, kReportAcrossLimit);
  *offset = across.bytes[report_record::kAcrossOffsets + g_report.across_counter];
}

void end_across_occurrence(int count) {
  ++g_report.across_counter;
  if (g_report.across_counter >= count) {
    output_line(g_report.line);
    g_report.across_counter = 0;
  }
}

void print_across_section(const TableSection* kept, int16_t section, int16_t line, int16_t mode) {
  if (g_report.across_counter == 0) blank_line();
  int count = 1;
  int offset = 0;
  ScreenEntry entry;
  if (kept != nullptr) {
    if (kept->across != nullptr) across_place(*kept->across, &count, &offset);
    // The entries before the line's start lie on rows above it.
    const int from = line < 0 ? 0 : kept->from_row[std::min<int>(line, 255)];
    for (int e = from; e < kept->count && kept->entries[e].row() <= line; ++e) {
      if (kept->entries[e].row() != line) continue;
      entry = kept->entries[e];
      place_entry(entry, offset, mode);
    }
    end_across_occurrence(count);
    return;
  }
  ScreenEntry across;
  if (read_report_entry(kReadAcrossEntry, section, &across) == 0) across_place(across, &count, &offset);
  while (read_report_entry(kReadNextEntry, section, &entry) == 0) {
    if (entry.row() > line) break;
    if (entry.row() == line) place_entry(entry, offset, mode);
  }
  end_across_occurrence(count);
}

}  // namespace

ReportState& report_state() { return g_report; }

void blank_line() {
  const int width = line_width();
  std::memset(g_report.line, ' ', static_cast<size_t>(width));
  g_report.line[width] = 0;
}

void write_report_file() {
  ReportState& report = g_report;
  if (report.file_block_used == 0) return;
  const int16_t result =
      sys_write(report.file_block, -1, report.file_block_used, output_file_handle());
  if (result != status::kOk) report_message(kSiteReportLines, result, output_file_name());
  report.file_block_used = 0;
  report.keyboard_due = 1;
}

int16_t print_section(int16_t section, int16_t line, int16_t mode) {
  if (mode == kSectionBlankLine) {
    blank_line();
    output_line(g_report.line);
    return 0;
  }
  g_report.check_flag = section < 0 ? 0 : 1;
  if (section < 0) section = static_cast<int16_t>(-section);

  // Looked up once: the section printers below walk what is kept.
  ScreenEntry& header = g_report.work_entry;
  const TableSection* kept = table_section(section);
  if (kept != nullptr) {
    header = kept->header;
  } else if (read_report_entry(kReadSectionHeader, section, &header) != 0) {
    return 0;
  }
  const char type = static_cast<char>(header.bytes[report_record::kSectionType]);
  const int lines = header.bytes[report_record::kSectionLines];
  if (type == kSectionNormal) {
    print_normal_section(kept, section, lines, mode);
  } else if (type == kSectionAcross) {
    print_across_section(kept, section, line, mode);
  }
  return 0;
}

void output_line(const char* line) {
  const char destination = output_destination();
  char text[kMaxLineWidth + kLineEndRoom];
  size_t length = strnlen(line, kMaxLineWidth);
  std::memcpy(text, line, length);

  if (destination != kDestinationFile && destination != kDestinationScreen &&
      std::all_of(text, text + length, [](char c) { return c == ' '; })) {
    length = 0;
  }
  if (destination != kDestinationScreen) {
    text[length++] = '\r';
    text[length++] = '\n';
  } else if (!(length == kScreenWidth && direct_station())) {
    // The screen wraps a full line by itself.
    text[length++] = '\n';
  }
  text[length] = 0;

  switch (destination) {
    case kDestinationAux:
      write_bytes(text, length);
      break;
    case kDestinationPrinter:
    case kDestinationMode:
      sys_print(text, static_cast<uint16_t>(length));
      break;
    case kDestinationFile:
      if (g_report.file_block_used + length > kFileBlockSize) write_report_file();
      std::memcpy(g_report.file_block + g_report.file_block_used, text, length);
      g_report.file_block_used = static_cast<uint16_t>(g_report.file_block_used + length);
      break;
    case kDestinationScreen:
      if (output_lines_on_page() != 0 && output_lines_on_page() % kScreenPageLines == 0) {
        format_to_console("%-79.79s", kReturnPrompt);
        wait_for_report_key();
        format_to_console("\r%40s\r", " ");
      }
      format_to_console("%s", text);
      break;
    default:
      break;
  }

  count_line_on_page();
  blank_line();
  if (!g_report.check_flag) return;
  if (destination == kDestinationFile) {
    if (!g_report.keyboard_due) return;
    g_report.keyboard_due = 0;
  }
  check_report_keyboard();
}
