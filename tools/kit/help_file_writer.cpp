/*
 * Turns help entries held in memory into the fixed-length records of a help file. The entries are
 * sorted through pointers, each is spread over consecutive records that repeat its key, and the
 * finished list goes to record_file_image, whose bytes write_help_file stores under the
 * capitalized file name.
 */
#include "help_file_writer.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "forms/help.h"
#include "record_image.h"
#include "system/bytes.h"

namespace {

constexpr size_t kLineLimit = 60;

auto entry_key(const HelpText& entry) {
  return std::make_tuple(entry.program, entry.section, static_cast<uint8_t>(entry.kind), entry.number);
}

}  // namespace

std::vector<uint8_t> help_file_image(const std::vector<HelpText>& entries) {
  std::vector<const HelpText*> sorted;
  for (const HelpText& entry : entries) sorted.push_back(&entry);
  // The sort is stable, so entries with equal keys keep the order in which the caller gave them.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const HelpText* a, const HelpText* b) { return entry_key(*a) < entry_key(*b); });

  std::vector<RecordBytes> records;
  for (const HelpText* entry : sorted) {
    // An entry without lines still gets one blank record, and lines past 255 are dropped, because
    // line number and count are one byte each.
    const size_t lines = std::clamp<size_t>(entry->lines.size(), 1, 255);
    for (size_t i = 0; i < lines; ++i) {
      RecordBytes record(kHelpRecordLength, 0);
      record[help_record::kProgram] = entry->program;
      record[help_record::kSection] = entry->section;
      record[help_record::kKind] = static_cast<uint8_t>(entry->kind);
      put_be16(record.data() + help_record::kNumber, entry->number);
      record[help_record::kLine] = static_cast<uint8_t>(i + 1);
      // Only the first record carries the count: three lines give counts 3, 0, 0 beside line
      // numbers 1, 2, 3.
      if (i == 0) record[help_record::kLineCount] = static_cast<uint8_t>(lines);
      if (i < entry->lines.size()) {
        const std::string& text = entry->lines[i];
        // Longer text is cut at the limit; after shorter text the zeros of the fresh record
        // remain.
        std::memcpy(record.data() + help_record::kText, text.data(), std::min(text.size(), kLineLimit));
      }
      records.push_back(record);
    }
  }
  return record_file_image(kHelpRecordLength, records);
}

int write_help_file(const std::string& directory, const std::string& file_name,
                    const std::vector<HelpText>& entries, std::string* error) {
  return write_file_bytes(directory + capital_file_name(file_name), help_file_image(entries), error);
}
