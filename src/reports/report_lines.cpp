#include "reports/report_lines.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "datafiles/key_index.h"
#include "datafiles/work_files.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "forms/report_formats_file.h"
#include "reports/output_destination.h"
#include "system/format.h"
#include "system/process_context.h"
#include "system/program_navigator.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

ReportState g_report;

constexpr int kTextLimit = 24;  // characters of a text entry printed
constexpr int kTextBytes = kScreenEntrySize - report_record::kText;
constexpr int kLineEndRoom = 3;
constexpr const char* kReturnPrompt = "Please Enter RTN To Continue:";
constexpr int16_t kCtrlZ = 26;
constexpr int kScreenWidth = 80;
constexpr const char* kUtilityModule = "UTIL";

int line_width() { return report_formats_state().line_width; }

void blank_line() {
  const int width = line_width();
  std::memset(g_report.line, ' ', static_cast<size_t>(width));
  g_report.line[width] = 0;
}

bool report_format_in_use() { return report_table() != nullptr || report_read_from_file(); }

// A station whose screen method is direct: while a report scrolls the
// configuration counts as not loaded, so the station byte itself tells.
bool direct_station() {
  const uint8_t method = station_byte(station::kScreenAccess);
  return method >= 1 && method <= 3;
}

void discard_typed_keys() {
  while (get_key(-1) != 0) get_key(0);
}

// The wait of a scrolling report: any key, Ctrl-Z the navigation prompt
// as a plain line; keys typed after it are thrown away.
void wait_for_key() {
  if (get_key(0) == kCtrlZ) navigation_prompt(0);
  discard_typed_keys();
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

void print_normal_section(int16_t section, int lines, int16_t mode) {
  ScreenEntry entry;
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

void print_across_section(int16_t section, int16_t line, int16_t mode) {
  if (g_report.across_counter == 0) blank_line();
  int count = 1;
  int offset = 0;
  ScreenEntry across;
  if (read_report_entry(kReadAcrossEntry, section, &across) == 0) {
    count = std::clamp<int>(across.bytes[report_record::kAcrossCount], 1, kReportAcrossLimit);
    offset = across.bytes[report_record::kAcrossOffsets + g_report.across_counter];
  }
  ScreenEntry entry;
  while (read_report_entry(kReadNextEntry, section, &entry) == 0) {
    if (entry.row() > line) break;
    if (entry.row() == line) place_entry(entry, offset, mode);
  }
  ++g_report.across_counter;
  if (g_report.across_counter >= count) {
    output_line(g_report.line);
    g_report.across_counter = 0;
  }
}

// Abort or module menu from the pause: the report ends, the program's
// files are closed and another program runs.
void abandon_report(bool module_menu) {
  finish_report();
  release_output();
  g_report.across_counter = 0;
  for (int16_t handle = 0; handle < kHandleCount; ++handle) sys_close(handle);
  const ProgramIdentity& identity = program_identity();
  if (std::strcmp(identity.module_code, kUtilityModule) != 0) delete_work_file();
  char name[16];
  if (module_menu) {
    format_to_buffer(std::span<char>(name), "P00");
  } else {
    format_to_buffer(std::span<char>(name), "P%s%02d", identity.module_code, identity.program_number);
  }
  leave_for_program(name);
}

// S typed during a print: Continue, Abort print or Module menu.
void pause_report() {
  const char destination = output_destination();
  if (destination == kDestinationFile) {
    write_report_file();
    if (output_file_open()) sys_close(output_file_handle());
    set_output_file_handle(kOutputFileChosen);
  } else if (destination == kDestinationAux) {
    finish_report();
  }
  for (;;) {
    format_to_console("\rSelect- Continue,Abort Print,Module Menu:%c", station_byte(station::kFillChar));
    const int16_t key = get_key(1);
    switch (key) {
      case 'C':
      case 'c':
        format_to_console("\r%43r\r", ' ');
        if (destination == kDestinationFile || destination == kDestinationAux) begin_output();
        return;
      case 'A':
      case 'a':
      case 'M':
      case 'm':
        abandon_report(key == 'M' || key == 'm');
        return;
      default:
        format_to_console("\r%50s\rInvalid Entry - Try Again.\n", " ");
        break;
    }
  }
}

// The in-memory source of read_report_entry.
int16_t read_table_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  ScreenEntry* table = report_table();
  if (table == nullptr) return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  int32_t& position = g_report.table_position;
  switch (what) {
    case kReadSectionHeader:
      for (int32_t i = 0; table[i].screen() != kTerminatorScreen; ++i) {
        if (table[i].screen() == section) {
          position = i;
          *entry = table[i];
          return 0;
        }
      }
      position = -1;
      return kMessageNoSectionHeader;
    case kReadNextEntry:
      if (position < 0 || table[position].screen() == kTerminatorScreen ||
          table[position + 1].screen() != section) {
        return kNoMoreEntries;
      }
      ++position;
      *entry = table[position];
      return 0;
    case kReadAcrossEntry:
      if (position < 0) return kNoMoreEntries;
      for (int32_t i = position + 1; table[i].screen() == section; ++i) {
        if (table[i].kind() == kEntryRepeat) {
          *entry = table[i];
          return 0;
        }
      }
      return kNoMoreEntries;
    default:
      return kNoMoreEntries;
  }
}

// The file source: records of the report formats file, turned into the
// entry form as they are read.
int16_t read_file_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  const FormatControlBlock& block = format_state().report;
  const int16_t handle = block.file_handle;
  const int32_t highest = block.highest_record;
  const uint8_t program = program_identity().program_number;
  const uint8_t report = report_formats_state().report_number;
  const auto section_byte = static_cast<uint8_t>(section);
  uint8_t record[kReportRecordLength];
  switch (what) {
    case kReadSectionHeader: {
      const uint8_t key[kReportKeyLength] = {program, report, section_byte, 0, kEntryHeader};
      const int32_t found = search_records(1, highest, key, kReportKeyLength, record,
                                           kReportRecordLength, 0, handle, kSiteReportLines,
                                           kMessageSectionNotFound);
      if (found == 0) return kMessageSectionNotFound;
      if (found < 0) return static_cast<int16_t>(-found);
      g_report.file_position = found;
      break;
    }
    case kReadNextEntry: {
      const int32_t next = g_report.file_position + 1;
      if (next > highest) return kNoMoreEntries;
      const int16_t result = sys_read(record, next, kReportRecordLength, handle);
      if (result != status::kOk) return report_message(kSiteReportLines, result, "");
      if (record[report_record::kProgram] != program || record[report_record::kReport] != report ||
          record[report_record::kSection] != section_byte) {
        return kNoMoreEntries;
      }
      g_report.file_position = next;
      break;
    }
    case kReadAcrossEntry: {
      const uint8_t key[kReportKeyLength] = {program, report, section_byte, 0, kEntryRepeat};
      const int32_t found = search_first_record(1, highest, key, kReportKeyLength, record,
                                                kReportRecordLength, 0, handle, 0, 0);
      if (found <= 0) return kNoMoreEntries;
      break;
    }
    default:
      return kNoMoreEntries;
  }
  report_entry_from_record(record, entry);
  return 0;
}

}  // namespace

ReportState& report_state() { return g_report; }

void start_report_watch() {
  g_report.watch_enabled = 1;
  g_report.bang_count = 0;
  g_report.keyboard_due = 1;
  // Lines of an output file closed without finish_report (the program
  // was left in the middle of a report) do not belong to the next file.
  if (!output_file_open()) g_report.file_block_used = 0;
}

void write_report_file() {
  ReportState& report = g_report;
  if (report.file_block_used == 0) return;
  const int16_t result =
      sys_write(report.file_block, -1, report.file_block_used, output_file_handle());
  if (result != status::kOk) report_message(kSiteReportLines, result, output_state().file_name);
  report.file_block_used = 0;
  report.keyboard_due = 1;
}

int16_t read_report_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  if (section < 0 || section >= kTerminatorScreen) {
    return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  }
  return report_read_from_file() ? read_file_entry(what, section, entry)
                                 : read_table_entry(what, section, entry);
}

int16_t print_section(int16_t section, int16_t line, int16_t mode) {
  if (mode == kSectionBlankLine) {
    blank_line();
    output_line(g_report.line);
    return 0;
  }
  g_report.check_flag = section < 0 ? 0 : 1;
  if (section < 0) section = static_cast<int16_t>(-section);

  ScreenEntry& header = g_report.work_entry;
  if (read_report_entry(kReadSectionHeader, section, &header) != 0) return 0;
  const char type = static_cast<char>(header.bytes[report_record::kSectionType]);
  const int lines = header.bytes[report_record::kSectionLines];
  if (type == kSectionNormal) {
    print_normal_section(section, lines, mode);
  } else if (type == kSectionAcross) {
    print_across_section(section, line, mode);
  }
  return 0;
}

void output_line(const char* line) {
  OutputState& output = output_state();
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
      if (output.lines_on_page != 0 && output.lines_on_page % kScreenPageLines == 0) {
        format_to_console("%-79.79s", kReturnPrompt);
        wait_for_key();
        format_to_console("\r%40s\r", " ");
      }
      format_to_console("%s", text);
      break;
    default:
      break;
  }

  ++output.lines_on_page;
  blank_line();
  if (!g_report.check_flag) return;
  if (destination == kDestinationFile) {
    if (!g_report.keyboard_due) return;
    g_report.keyboard_due = 0;
  }
  check_report_keyboard();
}

void check_report_keyboard() {
  ReportState& report = g_report;
  while (report.watch_enabled && get_key(-1) != 0) {
    const int16_t key = get_key(0);
    if (key == '!') {
      if (++report.bang_count >= 2) report.watch_enabled = 0;
      continue;
    }
    report.bang_count = 0;
    report.watch_enabled = 1;
    if (key == 'S' || key == 's') pause_report();
  }
}

int16_t report_layout(int16_t section, int16_t* usable_lines, int16_t* lines_on_page,
                      int16_t* section_lines, int16_t* occurrences_across) {
  ScreenEntry header;
  if (read_report_entry(kReadSectionHeader, section, &header) != 0) {
    return report_message(kSiteReportLayout, kMessageNoSectionHeader, "");
  }
  const ReportFormatsState& layout = report_formats_state();
  *usable_lines = static_cast<int16_t>(layout.page_length - layout.bottom_lines);
  *lines_on_page = output_state().lines_on_page;
  *section_lines = header.bytes[report_record::kSectionLines];
  *occurrences_across = 0;
  if (header.bytes[report_record::kSectionType] == kSectionAcross) {
    ScreenEntry across;
    if (read_report_entry(kReadAcrossEntry, section, &across) == 0) {
      *occurrences_across = across.bytes[report_record::kAcrossCount];
    }
  }
  return 0;
}

int16_t new_page() {
  OutputState& output = output_state();
  if (output_destination() == kDestinationScreen) {
    format_to_console("\n\n%-79.79s", kReturnPrompt);
    wait_for_key();
    format_to_console("\r");
  } else if (!report_format_in_use()) {
    // A form feed line, one character wide.
    ReportFormatsState& layout = report_formats_state();
    const uint8_t width = layout.line_width;
    layout.line_width = 1;
    output_line("\f");
    layout.line_width = width;
    blank_line();
  } else {
    const uint8_t page_length = report_formats_state().page_length;
    while (output.lines_on_page < page_length) {
      blank_line();
      output_line(g_report.line);
    }
  }
  output.lines_on_page = 0;
  return 0;
}

int16_t finish_report() {
  OutputState& output = output_state();
  switch (output_destination()) {
    case kDestinationAux:
      format_to_console("%s", station_text(station::kAuxPortOff));
      break;
    case kDestinationFile:
      if (output_file_open()) {
        if (output.lines_on_page != 0) new_page();
        write_report_file();
        sys_close(output_file_handle());
        set_output_file_handle(kOutputFileChosen);
      } else {
        // Lines for a file that would not open fail as they always did.
        write_report_file();
      }
      break;
    case kDestinationScreen:
      if (output.lines_on_page != 0) {
        format_to_console("\n\n%s", kReturnPrompt);
        get_key(0);
        clear_line(kMessageRow);
      }
      if (output.screen_output_active) {
        ++screen_state().recording;
        station_config().loaded = 1;
        output.screen_output_active = 0;
        // What the report wrote went past the emulated adapter: the next
        // refresh sends every cell again.
        if (screen_method() != 0) {
          std::memset(screen_state().shown_cells, 0, sizeof screen_state().shown_cells);
        }
      }
      discard_typed_keys();
      break;
    default:
      break;
  }
  return 0;
}
