/*
 * Turns the screen entries of a module's programs into a formats file and writes it whole. The
 * record functions each build entries of one kind, without a program number, and the caller
 * gathers them in a ScreenProgram. screen_formats_image makes one block per program, led by screen
 * 0's header with the block's counts, and notes the record at which the block starts. Those starts
 * become the index records behind the sorted ones, and the file's record header is then rewritten
 * to keep the index out of the records in use.
 */
#include "screen_formats_writer.h"

#include <algorithm>
#include <cstring>

#include "datafiles/record_header.h"
#include "forms/screen_formats.h"
#include "record_image.h"
#include "system/bytes.h"

namespace {

// Eight 4-byte record numbers fill 32 of an index record's 36 bytes; the last four stay zero.
// Program 13 is found in the second index record, slot 5 counted from 0.
constexpr int kIndexSlots = 8;

uint8_t attribute_letter(bool highlighted) { return highlighted ? 'H' : ' '; }

// Text longer than size - 1 is cut, which leaves the area's last byte zero. Shorter text relies on
// the zeros the record starts with.
void put_text(ScreenRecord& record, int offset, int size, const std::string& text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  for (size_t i = 0; i < n; ++i) record.at(offset + static_cast<int>(i)) = static_cast<uint8_t>(text[i]);
}

ScreenRecord entry(uint8_t screen, uint8_t kind, uint8_t row, uint8_t column) {
  ScreenRecord record;
  record.screen = screen;
  record.kind = kind;
  record.row = row;
  record.column = column;
  return record;
}

}  // namespace

ScreenRecord screen_header_record(uint8_t screen, uint8_t top, uint8_t left, uint8_t bottom,
                                  uint8_t right) {
  // The entry's row and column serve as the area's top and left. The counts stay zero here;
  // screen_formats_image sets them in screen 0's header.
  ScreenRecord record = entry(screen, kEntryHeader, top, left);
  record.at(screen_entry::kBottomRow) = bottom;
  record.at(screen_entry::kRightColumn) = right;
  return record;
}

ScreenRecord text_record(uint8_t screen, uint8_t row, uint8_t column, const std::string& text,
                         bool highlighted) {
  ScreenRecord record = entry(screen, kEntryText, row, column);
  record.at(screen_entry::kAttributeLetter) = attribute_letter(highlighted);
  put_text(record, screen_entry::kText, screen_entry::kTextSize, text);
  return record;
}

ScreenRecord line_record(uint8_t screen, uint8_t row, uint8_t column, uint8_t end_row,
                         uint8_t end_column, char character, bool highlighted) {
  ScreenRecord record = entry(screen, kEntryLine, row, column);
  record.at(screen_entry::kAttributeLetter) = attribute_letter(highlighted);
  record.at(screen_entry::kEndRow) = end_row;
  record.at(screen_entry::kEndColumn) = end_column;
  record.at(screen_entry::kLineText) = static_cast<uint8_t>(character);
  return record;
}

ScreenRecord number_column_record(uint8_t screen, uint8_t row, uint8_t column, uint8_t end_row,
                                  int step, int first, int width, bool highlighted) {
  ScreenRecord record = entry(screen, kEntryLine, row, column);
  record.at(screen_entry::kAttributeLetter) = attribute_letter(highlighted);
  // A negative step is stored in one byte as its two's complement: -1 becomes 255 and -2 becomes
  // 254.
  record.at(screen_entry::kStep) = static_cast<uint8_t>(step);
  record.at(screen_entry::kEndRow) = end_row;
  record.at(screen_entry::kEndColumn) = column;
  // The first number is stored as decimal text, in the place where a plain line holds its
  // character.
  put_text(record, screen_entry::kLineText, screen_entry::kLineTextSize, std::to_string(first));
  record.at(screen_entry::kNumberWidth) = static_cast<uint8_t>(width);
  return record;
}

ScreenRecord field_record(const ScreenField& field) {
  ScreenRecord record = entry(field.screen, kEntryField, field.row, field.column);
  put_be16(&record.at(screen_entry::kFieldNumber), field.number);
  put_text(record, screen_entry::kModuleCode, 5, field.module);
  record.at(screen_entry::kFileNumber) = field.file_number;
  record.at(screen_entry::kRecordType) = field.record_type;
  record.at(screen_entry::kSource) = static_cast<uint8_t>(field.source);
  record.at(screen_entry::kWidth) = field.width;
  record.at(screen_entry::kValueType) = static_cast<uint8_t>(field.type);
  record.at(screen_entry::kDecimals) = field.decimals;
  record.at(screen_entry::kRounding) = static_cast<uint8_t>(field.rounding);
  record.at(screen_entry::kFieldAttribute) = static_cast<uint8_t>(field.attribute);
  record.at(screen_entry::kEntryMode) = static_cast<uint8_t>(field.entry_mode);
  record.at(screen_entry::kDisplayFlag) = static_cast<uint8_t>(field.display);
  record.at(screen_entry::kJustify) = static_cast<uint8_t>(field.justify);
  record.at(screen_entry::kChecked) = static_cast<uint8_t>(field.checked);
  // The mark is written just for the field that begins a repeat group; otherwise its four bytes
  // stay zero.
  if (field.repeat_group) put_be32(&record.at(screen_entry::kRepeatMark), 1);
  record.at(screen_entry::kDecimalsClass) = field.decimals_class;
  return record;
}

std::vector<ScreenRecord> repeat_records(uint8_t screen, uint8_t row, uint8_t column, int count,
                                         const std::vector<std::pair<uint8_t, uint8_t>>& positions) {
  std::vector<ScreenRecord> records;
  // Rounds up to whole entries of twelve pairs: 12 positions give one entry and 13 give (13 + 11)
  // / 12 = 2. The minimum of 1 keeps an entry, and with it the occurrence count, when there are no
  // positions.
  const size_t entries =
      std::max<size_t>(1, (positions.size() + screen_entry::kPairsPerEntry - 1) / screen_entry::kPairsPerEntry);
  for (size_t e = 0; e < entries; ++e) {
    ScreenRecord record = entry(screen, kEntryRepeat, row, column);
    // The first occurrence is left out, as its place is the entry's own row and column: count 10
    // stores 9, the same in each entry. count is not compared with the positions, so the caller
    // must keep the two in step.
    record.at(screen_entry::kOccurrences) = static_cast<uint8_t>(count - 1);
    for (int j = 1; j <= screen_entry::kPairsPerEntry; ++j) {
      const size_t i = e * screen_entry::kPairsPerEntry + static_cast<size_t>(j - 1);
      if (i >= positions.size()) break;
      // j starts at 1, so the first pair goes to record bytes 9 and 10 and the twelfth to 31 and
      // 32.
      record.at(7 + 2 * j) = positions[i].first;
      record.at(8 + 2 * j) = positions[i].second;
    }
    records.push_back(record);
  }
  return records;
}

std::vector<uint8_t> screen_formats_image(const std::vector<ScreenProgram>& programs,
                                          bool with_index) {
  std::vector<const ScreenProgram*> sorted;
  for (const ScreenProgram& program : programs) sorted.push_back(&program);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ScreenProgram* a, const ScreenProgram* b) { return a->number < b->number; });

  std::vector<RecordBytes> records;
  // One place for each value a program number can take. 0 means the program has no block, which is
  // unambiguous because record 0 is the file's header.
  std::vector<int32_t> first_records(256, 0);
  int max_program = -1;
  for (const ScreenProgram* program : sorted) {
    // Screen 0's header first, then the screens in ascending order; each
    // screen's entries keep their order.
    std::vector<ScreenRecord> block;
    auto is_first = [](const ScreenRecord& r) { return r.screen == 0 && r.kind == kEntryHeader; };
    const auto given = std::find_if(program->records.begin(), program->records.end(), is_first);
    block.push_back(given != program->records.end() ? *given : screen_header_record(0, 0, 0, 0, 0));
    std::vector<ScreenRecord> rest;
    // Leaves out just the header already placed at the front. When none was found, given equals
    // end() and every entry is copied.
    for (auto it = program->records.begin(); it != program->records.end(); ++it) {
      if (it != given) rest.push_back(*it);
    }
    // Only the screen is compared: the order within a screen carries meaning and must survive the
    // sort.
    std::stable_sort(rest.begin(), rest.end(),
                     [](const ScreenRecord& a, const ScreenRecord& b) { return a.screen < b.screen; });
    block.insert(block.end(), rest.begin(), rest.end());

    uint16_t variables = 0;
    for (const ScreenRecord& r : block) {
      if (r.kind == kEntryField && r.data[screen_entry::kSource - 8] == kSourceVariable) ++variables;
    }
    put_be16(&block[0].at(screen_entry::kRecordCount), static_cast<uint16_t>(block.size()));
    put_be16(&block[0].at(screen_entry::kVariableCount), variables);

    // Taken before the block is appended. The + 1 skips record 0: after a first program of 20
    // records the second starts at record 21.
    first_records[program->number] = static_cast<int32_t>(records.size()) + 1;
    max_program = std::max<int>(max_program, program->number);
    for (size_t i = 0; i < block.size(); ++i) {
      const ScreenRecord& r = block[i];
      RecordBytes bytes(kScreenEntrySize, 0);
      bytes[0] = program->number;
      // The sequence byte sorts the counted header before the program's other entries, including
      // the rest of screen 0.
      bytes[1] = i == 0 ? 0 : 1;
      bytes[2] = r.screen;
      bytes[3] = r.kind;
      bytes[4] = r.row;
      bytes[5] = r.column;
      std::memcpy(bytes.data() + 8, r.data.data(), r.data.size());
      records.push_back(bytes);
    }
  }

  // Must be taken before the index records are appended, so that it counts the sorted records
  // alone.
  const int32_t highest = static_cast<int32_t>(records.size());
  if (with_index && max_program >= 0) {
    // Runs up to the group holding the highest program: 13 gives bases 0 and 8, so two index
    // records. The last possible base is 248, and 248 + 7 stays within the 256 places.
    for (int base = 0; base <= max_program; base += kIndexSlots) {
      RecordBytes index(kScreenEntrySize, 0);
      for (int slot = 0; slot < kIndexSlots; ++slot) {
        put_be32(index.data() + slot * 4, static_cast<uint32_t>(first_records[base + slot]));
      }
      records.push_back(index);
    }
  }
  std::vector<uint8_t> image = record_file_image(kScreenEntrySize, records);
  // The index records lie above the highest sorted record.
  RecordHeader header = decode_record_header(image.data());
  // record_file_image has counted the index records as in use. With 40 sorted and 2 index records
  // the header must say 40 in use and highest 40, but next free 43, or a new record would
  // overwrite the index.
  header.records_in_use = highest;
  header.highest_in_use = highest;
  header.next_free = static_cast<int32_t>(records.size()) + 1;
  encode_record_header(header, image.data());
  return image;
}

int write_screen_formats(const std::string& directory, const std::string& module_code,
                         const std::vector<ScreenProgram>& programs, std::string* error,
                         bool with_index) {
  return write_file_bytes(directory + capital_file_name(module_code + "SCFM.DAT"),
                          screen_formats_image(programs, with_index), error);
}
