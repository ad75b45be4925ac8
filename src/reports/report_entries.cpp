// The entries of a report section, read from the report format table in
// memory or, when the report is read from the file, from the records of the
// report formats file.
#include <cstring>

#include "datafiles/key_index.h"
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "reports/report_lines_internal.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

// The section's header position in the table: the first entry of its
// number (-1 when there is none). Scanning a table's screen bytes is quick;
// what is kept is the walk of the section's entries.
int32_t header_position(const ScreenEntry* table, int16_t section) {
  for (int32_t i = 0; table[i].screen() != kTerminatorScreen; ++i) {
    if (table[i].screen() == section) return i;
  }
  return -1;
}

// The in-memory source of read_report_entry.
int16_t read_table_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  ScreenEntry* table = report_table();
  if (table == nullptr) return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  int32_t& position = report_state().table_position;
  switch (what) {
    case kReadSectionHeader:
      position = header_position(table, section);
      if (position < 0) return kMessageNoSectionHeader;
      *entry = table[position];
      return 0;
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
  const uint8_t report = chosen_report();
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
      report_state().file_position = found;
      break;
    }
    case kReadNextEntry: {
      const int32_t next = report_state().file_position + 1;
      if (next > highest) return kNoMoreEntries;
      const int16_t result = sys_read(record, next, kReportRecordLength, handle);
      if (result != status::kOk) return report_message(kSiteReportLines, result, "");
      if (record[report_record::kProgram] != program || record[report_record::kReport] != report ||
          record[report_record::kSection] != section_byte) {
        return kNoMoreEntries;
      }
      report_state().file_position = next;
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
// The sections found in this report: a form prints one or two, a report a
// handful.
constexpr int kKeptSections = 8;
TableSection g_sections[kKeptSections];
int g_next_slot = 0;

// A section kept is used only while the table still has its header where
// it was found and as it was (a table loaded anew is found anew).
bool still_holds(const TableSection& kept, const ScreenEntry* table, int16_t section,
                 int32_t position) {
  return kept.table == table && kept.section == section && kept.entries == table + position + 1 &&
         std::memcmp(&table[position], &kept.header, sizeof kept.header) == 0;
}

// Finds the section in the table as read_table_entry does: its header is
// the first entry of the section's number, its entries those right after.
void find_section(ScreenEntry* table, int16_t section, int32_t i, TableSection* kept) {
  kept->table = table;
  kept->section = section;
  kept->header = table[i];
  kept->entries = table + i + 1;
  kept->count = 0;
  kept->across = nullptr;
  while (kept->entries[kept->count].screen() == section) {
    if (kept->across == nullptr && kept->entries[kept->count].kind() == kEntryRepeat) {
      kept->across = kept->entries + kept->count;
    }
    ++kept->count;
  }
  int row = 0;
  for (int e = 0; e <= kept->count; ++e) {
    const int reached = e == kept->count ? 255 : kept->entries[e].row();
    while (row <= reached) kept->from_row[row++] = static_cast<uint16_t>(e);
    if (row > 255) break;
  }
}

}  // namespace

const TableSection* table_section(int16_t section) {
  if (section < 0 || section >= kTerminatorScreen || report_read_from_file()) return nullptr;
  ScreenEntry* table = report_table();
  if (table == nullptr) return nullptr;
  const int32_t position = header_position(table, section);
  if (position < 0) return nullptr;
  report_state().table_position = position;
  for (const TableSection& kept : g_sections) {
    if (still_holds(kept, table, section, position)) return &kept;
  }
  TableSection& slot = g_sections[g_next_slot];
  g_next_slot = (g_next_slot + 1) % kKeptSections;
  find_section(table, section, position, &slot);
  return &slot;
}

void forget_table_sections() {
  for (TableSection& kept : g_sections) kept = TableSection{};
  g_next_slot = 0;
}

int16_t read_report_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  if (section < 0 || section >= kTerminatorScreen) {
    return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  }
  return report_read_from_file() ? read_file_entry(what, section, entry)
                                 : read_table_entry(what, section, entry);
}
