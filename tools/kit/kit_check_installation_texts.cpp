// qxkit check DIR, second part: the files a program reads to talk to its
// operator. Screen and report formats are first checked for what would end
// a program or lose part of a screen (a block longer than the file, records
// out of the order the binary search needs, a block too large for the
// heap), then loaded through the system's own loaders, as the programs load
// them. The message file's continuation lines and the help files' entries
// are followed line by line, as the message window and the help reader do.
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <tuple>

#include "datafiles/record_header.h"
#include "forms/help.h"
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "forms/screen_formats.h"
#include "kit_check_installation_internal.h"
#include "kit_key_files.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process_context.h"

namespace {

// The screen formats file keeps its blocks by (program, sequence, screen):
// the first record of a block is (program, 0, 0), the header of screen 0,
// which counts the block's records and 'V' fields.
constexpr int kScreenSequence = 1;
constexpr int kScreenNumber = 2;
constexpr int kScreenKind = 3;
constexpr int kBlockCount = 8;
constexpr int kBlockVariables = 10;
constexpr int kFieldSource = 17;
// Room the loaders take besides the entries: two more entries, two spare
// value cells.
constexpr uint32_t kTableExtra = 2 * kScreenEntrySize;
constexpr uint32_t kSpareCells = 2;

struct Block {
  int32_t first = 0;
  uint32_t count = 0;
  uint32_t variables = 0;
};

std::string number_text(int32_t n) { return std::to_string(n); }

void set_identity(const std::string& module, const std::string& company, uint8_t program) {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.module_code), "%s", module.c_str());
  format_to_buffer(std::span<char>(identity.company_code), "%s", company.c_str());
  identity.program_number = program;
}

// A block the loader would read whole into the heap: does it fit?
bool fits_the_heap(const Block& block) {
  return block.count * kScreenEntrySize + kTableExtra <= kHeapLargestBlock &&
         (block.variables + kSpareCells) * kValueUnitSize <= kHeapLargestBlock;
}

// Reads every record of file into records (1 to highest); false when one
// cannot be read (said already).
bool read_all(CheckedFile& file, uint16_t length, std::vector<std::vector<uint8_t>>* records) {
  records->assign(static_cast<size_t>(file.highest) + 1, std::vector<uint8_t>(length));
  for (int32_t r = 1; r <= file.highest; ++r) {
    if (!file.read(r, (*records)[static_cast<size_t>(r)].data())) return false;
  }
  return true;
}

// The blocks of a formats file: each begins where key_is_first says and
// counts its records at kBlockCount. A block that runs past the file, or
// whose records belong to another key, is a fault; so is a record out of
// the order of its first key_length bytes.
// The key of a block: its first block_key_length bytes (1 or 2) as a number.
int block_key(const uint8_t* record, size_t block_key_length) {
  return block_key_length == 1 ? record[0] : record[0] * 256 + record[1];
}

std::map<int, Block> find_blocks(InstallationCheck& check, const std::string& name,
                                                  const std::vector<std::vector<uint8_t>>& records,
                                                  size_t key_length, size_t block_key_length,
                                                  bool (*key_is_first)(const uint8_t*)) {
  std::map<int, Block> blocks;
  const int32_t highest = static_cast<int32_t>(records.size()) - 1;
  for (int32_t r = 2; r <= highest; ++r) {
    const auto& a = records[static_cast<size_t>(r - 1)];
    const auto& b = records[static_cast<size_t>(r)];
    if (std::memcmp(a.data(), b.data(), key_length) > 0) {
      check.fault(name, "record " + number_text(r) +
                            " is out of order: the loader's search would not find every block");
    }
  }
  for (int32_t r = 1; r <= highest; ++r) {
    const uint8_t* record = records[static_cast<size_t>(r)].data();
    if (!key_is_first(record)) continue;
    const int key = block_key(record, block_key_length);
    Block block;
    block.first = r;
    block.count = get_be16(record + kBlockCount);
    block.variables = get_be16(record + kBlockVariables);
    if (block.count < 1) block.count = 1;
    const int64_t last = static_cast<int64_t>(r) + block.count - 1;
    std::string what = "the block at record " + number_text(r);
    if (last > highest) {
      check.fault(name, what + " counts " + number_text(static_cast<int32_t>(block.count)) +
                            " records, the file ends at record " + number_text(highest));
      continue;
    }
    bool whole = true;
    for (int64_t i = r; i <= last && whole; ++i) {
      whole = block_key(records[static_cast<size_t>(i)].data(), block_key_length) == key;
    }
    if (!whole) {
      check.fault(name, what + " counts " + number_text(static_cast<int32_t>(block.count)) +
                            " records, but not all of them belong to it");
      continue;
    }
    if (!fits_the_heap(block)) {
      check.fault(name, what + " is too large for a program's heap");
      continue;
    }
    blocks[key] = block;
  }
  return blocks;
}

bool is_screen_block_start(const uint8_t* record) {
  return record[kScreenSequence] == 0 && record[kScreenNumber] == 0;
}

bool is_report_header(const uint8_t* record) {
  return record[report_record::kSection] == 0 && record[report_record::kRow] == 0 &&
         record[report_record::kKind] == kEntryHeader;
}

std::string help_key_text(const uint8_t* record) {
  const char kind = static_cast<char>(record[help_record::kKind]);
  return "entry (program " + number_text(record[help_record::kProgram]) + ", section " +
         number_text(record[help_record::kSection]) + ", kind '" +
         (kind >= 32 && kind < 127 ? std::string(1, kind) : "?") + "', number " +
         number_text(get_be16(record + help_record::kNumber)) + ")";
}

}  // namespace

void check_screen_formats(InstallationCheck& check, const std::string& module,
                          const std::vector<uint8_t>& programs) {
  const std::string name = module + "SCFM.DAT";
  // The program index records lie above the highest record in use, so the
  // header is not that of a plain record file: no structure check.
  CheckedFile file(check, name, kScreenEntrySize);
  if (!file.ok) return;
  std::vector<std::vector<uint8_t>> records;
  if (!read_all(file, kScreenEntrySize, &records)) return;
  const auto blocks = find_blocks(check, name, records, 3, 1, is_screen_block_start);

  for (const auto& [key, block] : blocks) {
    uint32_t variables = 0;
    bool has_frame = false;
    for (uint32_t i = 0; i < block.count; ++i) {
      const uint8_t* record = records[static_cast<size_t>(block.first) + i].data();
      if (record[kScreenKind] == kEntryField && record[kFieldSource] == kSourceVariable) ++variables;
      if (record[kScreenNumber] == 1 && record[kScreenKind] == kEntryHeader) has_frame = true;
    }
    const std::string program = "program " + number_text(key);
    if (variables > block.variables) {
      check.fault(name, program + " has " + number_text(static_cast<int32_t>(variables)) +
                            " program fields but counts " +
                            number_text(static_cast<int32_t>(block.variables)) +
                            ": the last ones get no value");
    }
    if (!has_frame) check.fault(name, program + " has no screen 1, the screen it starts with");

    fresh_process();
    set_identity(module, "00", static_cast<uint8_t>(key));
    const int16_t result = load_screen_formats();
    if (result != 0) {
      check.fault(name, program + "'s screens do not load: " + kit_code_text(result));
    } else if (screen_table() == nullptr) {
      check.fault(name, program + "'s screens do not load");
    }
    release_screen_formats();
  }
  for (uint8_t program : programs) {
    if (blocks.count(program) == 0) {
      check.fault(name, "program " + number_text(program) + " has no screens");
    }
  }
  fresh_process();
}

void check_report_formats(InstallationCheck& check, const std::string& module,
                          const std::string& company) {
  const std::string name = module + company + "PL.DAT";
  CheckedFile file(check, name, kReportRecordLength);
  if (!file.ok || !file.check_structure()) return;
  std::vector<std::vector<uint8_t>> records;
  if (!read_all(file, kReportRecordLength, &records)) return;
  const auto blocks =
      find_blocks(check, name, records, kReportKeyLength, 2, is_report_header);
  for (const auto& [key, block] : blocks) {
    fresh_process();
    const uint8_t program = static_cast<uint8_t>(key / 256);
    const uint8_t report = static_cast<uint8_t>(key % 256);
    set_identity(module, company, program);
    set_chosen_report(report);
    const int16_t result = load_report_formats();
    if (result != 0) {
      check.fault(name, "report " + number_text(report) + " of program " + number_text(program) +
                            " does not load: " + kit_code_text(result));
    }
    release_report_formats();
    set_chosen_report(0);
  }
  if (blocks.empty() && file.highest > 0) check.fault(name, "holds no report");
  fresh_process();
}

void check_message_file(InstallationCheck& check) {
  CheckedFile file(check, kMessageFileName, kMessageRecordLength);
  if (!file.ok || !file.check_structure()) return;
  std::vector<std::vector<uint8_t>> records;
  if (!read_all(file, kMessageRecordLength, &records)) return;
  const int32_t highest = file.highest;
  for (int32_t r = 1; r <= highest; ++r) {
    const uint8_t* record = records[static_cast<size_t>(r)].data();
    if (is_deleted_marker(record, kMessageRecordLength)) continue;
    int lines = record[message_record::kLines];
    if (lines == 0) lines = 1;
    std::set<int32_t> seen = {r};
    const uint8_t* line = record;
    for (int i = 2; i <= lines; ++i) {
      const int32_t next = get_be32s(line + message_record::kNextLine);
      std::string what = "message " + number_text(r) + ": line " + std::to_string(i) + " of " +
                         std::to_string(lines);
      if (next < 1 || next > highest) {
        check.fault(kMessageFileName, what + " would be read from record " + number_text(next) +
                                          ", outside the file");
        break;
      }
      if (!seen.insert(next).second) {
        check.fault(kMessageFileName, what + " leads back to record " + number_text(next));
        break;
      }
      line = records[static_cast<size_t>(next)].data();
      if (is_deleted_marker(line, kMessageRecordLength)) {
        check.fault(kMessageFileName, what + " is in record " + number_text(next) +
                                          ", which is free");
        break;
      }
    }
  }
}

void check_help_file(InstallationCheck& check, const std::string& name) {
  CheckedFile file(check, name, kHelpRecordLength);
  if (!file.ok || !file.check_structure()) return;
  std::vector<std::vector<uint8_t>> records;
  if (!read_all(file, kHelpRecordLength, &records)) return;

  // The entry being followed: its first record, the lines it counts and
  // the lines seen.
  const uint8_t* entry = nullptr;
  int expected = 0;
  int seen = 0;
  auto end_entry = [&]() {
    if (entry != nullptr && seen != expected) {
      check.fault(name, help_key_text(entry) + " counts " + std::to_string(expected) +
                            " lines but has " + std::to_string(seen));
    }
    entry = nullptr;
  };
  for (int32_t r = 1; r <= file.highest; ++r) {
    const uint8_t* record = records[static_cast<size_t>(r)].data();
    if (r > 1 && std::memcmp(records[static_cast<size_t>(r - 1)].data(), record,
                             help_record::kKeyLength) >= 0) {
      check.fault(name, "record " + number_text(r) +
                            " is out of order: the help reader's search would miss entries");
    }
    const int line = record[help_record::kLine];
    if (line == 1) {
      end_entry();
      entry = record;
      expected = record[help_record::kLineCount] == 0 ? 1 : record[help_record::kLineCount];
      seen = 1;
      continue;
    }
    if (entry != nullptr && std::memcmp(entry, record, help_record::kLine) == 0 && line == seen + 1) {
      ++seen;
      continue;
    }
    check.fault(name, "record " + number_text(r) + ": line " + std::to_string(line) + " of " +
                          help_key_text(record) + " follows no line " + std::to_string(line - 1));
  }
  end_entry();
}
