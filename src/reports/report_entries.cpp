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

// The in-memory source of read_report_entry.
int16_t read_table_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  ScreenEntry* table = report_table();
  if (table == nullptr) return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  int32_t& position = report_state().table_position;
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
}  // namespace

int16_t read_report_entry(int16_t what, int16_t section, ScreenEntry* entry) {
  if (section < 0 || section >= kTerminatorScreen) {
    return what == kReadSectionHeader ? kMessageNoSectionHeader : kNoMoreEntries;
  }
  return report_read_from_file() ? read_file_entry(what, section, entry)
                                 : read_table_entry(what, section, entry);
}
