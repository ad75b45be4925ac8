// The screen table: loading a program's block of the screen formats file,
// the format control blocks, the value slots of 'V' fields and the table
// searches.
#include "forms/screen_formats.h"

#include <cstring>
#include <span>

#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "forms/messages.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

FormatState g_format_state = [] {
  FormatState state{};
  std::memset(&state.screen, 0xFF, sizeof state.screen);
  std::memset(&state.report, 0xFF, sizeof state.report);
  return state;
}();

constexpr uint32_t kNoBlock = 0xFFFFFFFF;
constexpr int kProgramKeyLength = 3;
// Program index records: eight big-endian record numbers each.
constexpr int kIndexSlotsPerRecord = 8;
constexpr int kIndexSlotSize = 4;
// Besides its N entries the table holds the terminator and one spare entry.
constexpr uint32_t kTableExtra = 2 * kScreenEntrySize;
// Two cells more than the block's 'V' fields, as the suite has always
// allocated them.
constexpr uint32_t kSpareCells = 2;

void* block_pointer(uint32_t offset) {
  if (offset == 0 || offset == kNoBlock) return nullptr;
  return heap_pointer(offset);
}

// The first record of program p's block: key (p, 0, 0).
bool is_program_first_record(const uint8_t* record, uint8_t program) {
  return record[0] == program && record[1] == 0 && record[2] == 0;
}

// Reads the record that the program index names for the program, when
// the index record is there, in use, and names a record that begins the
// program's block. Returns its number, or 0 to search for it.
int32_t indexed_first_record(int16_t handle, int32_t highest, uint8_t program, uint8_t* record) {
  const int64_t index_record = static_cast<int64_t>(highest) + 1 + program / kIndexSlotsPerRecord;
  if (index_record < 1 || index_record > INT32_MAX) return 0;
  uint8_t index[kScreenEntrySize];
  if (sys_read(index, static_cast<int32_t>(index_record), kScreenEntrySize, handle) != status::kOk) {
    return 0;
  }
  if (is_deleted_marker(index, kScreenEntrySize)) return 0;
  const int32_t first =
      get_be32s(index + (program % kIndexSlotsPerRecord) * kIndexSlotSize);
  if (first < 1) return 0;
  if (sys_read(record, first, kScreenEntrySize, handle) != status::kOk) return 0;
  // An index slot that does not lead to the program's first record is
  // stale: the search finds the block instead.
  return is_program_first_record(record, program) ? first : 0;
}

void* allocate_or_end(uint32_t size) {
  void* block = size <= kHeapLargestBlock ? heap_alloc(static_cast<uint16_t>(size)) : nullptr;
  if (block == nullptr) out_of_memory(kSiteLoadFormats, static_cast<int32_t>(size));
  return block;
}

int16_t fail_load(int16_t handle, int16_t result) {
  sys_close(handle);
  mark_format_block_unused(g_format_state.screen);
  return result;
}

}  // namespace

FormatState& format_state() { return g_format_state; }

void set_report_destination(uint8_t destination) { g_format_state.report.destination = destination; }

void set_report_word(int16_t word) { g_format_state.report.word = word; }

void set_report_file_handle(int16_t handle) { g_format_state.report.file_handle = handle; }

void mark_format_block_unused(FormatControlBlock& block) { std::memset(&block, 0xFF, sizeof block); }

void mark_format_blocks_empty() {
  for (FormatControlBlock* block : {&g_format_state.screen, &g_format_state.report}) {
    block->file_handle = -1;
    block->table = 0;
    block->words = 0;
    // Whatever the heap held for the previous program is gone: a release
    // before the next load must not free it.
    block->cells = 0;
  }
  g_format_state.report.word = -1;
  g_format_state.report.destination = 0xFF;
}

ScreenEntry* format_table(const FormatControlBlock& block) {
  return static_cast<ScreenEntry*>(block_pointer(block.table));
}

ScreenEntry* screen_table() { return format_table(g_format_state.screen); }
ScreenEntry* report_table() { return format_table(g_format_state.report); }

uint8_t* report_bindings() { return static_cast<uint8_t*>(block_pointer(g_format_state.report.words)); }

uint32_t entry_slot(const ScreenEntry& entry) { return get_be32(entry.bytes + screen_entry::kValue); }

void* slot_value(uint32_t slot_offset) {
  const auto* slot = static_cast<const uint8_t*>(block_pointer(slot_offset));
  if (slot == nullptr) return nullptr;
  void* storage = nullptr;
  std::memcpy(&storage, slot, sizeof storage);
  return storage;
}

int slot_capacity(uint32_t slot_offset) {
  auto* slot = static_cast<uint8_t*>(block_pointer(slot_offset));
  if (slot == nullptr) return 0;
  return slot_value(slot_offset) == slot + kValueSlotSize ? kValueCellSize : 0;
}

bool set_slot_value(uint32_t slot_offset, void* storage) {
  auto* slot = static_cast<uint8_t*>(block_pointer(slot_offset));
  if (slot == nullptr) return false;
  std::memcpy(slot, &storage, sizeof storage);
  return true;
}

void* entry_value(const ScreenEntry& entry) { return slot_value(entry_slot(entry)); }

bool set_entry_value(ScreenEntry& entry, void* storage) {
  return set_slot_value(entry_slot(entry), storage);
}

void attach_value_cell(ScreenEntry& entry, uint8_t* unit) {
  static_assert(sizeof(void*) <= kValueSlotSize);
  uint8_t* cell = unit + kValueSlotSize;
  std::memset(unit, 0, kValueUnitSize);
  std::memcpy(unit, &cell, sizeof cell);
  put_be32(entry.bytes + screen_entry::kValue, heap_offset(unit));
}

int16_t load_screen_formats() {
  FormatControlBlock& block = g_format_state.screen;
  mark_format_block_unused(block);

  const ProgramIdentity& identity = program_identity();
  const char* directory = env_value("AFILES");
  char path[256];
  format_to_buffer(std::span<char>(path), "%s%4sSCFM.DAT", directory ? directory : "",
                   identity.module_code);
  char name[16];
  format_to_buffer(std::span<char>(name), "%4sSCFM.DAT", identity.module_code);

  int16_t handle = -1;
  int16_t result = sys_open(path, kOpenShared, &handle);
  if (result != status::kOk) return report_message(kSiteLoadFormats, result, name);

  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != status::kOk) {
    report_message(kSiteHeaderRead, result, name);
    return fail_load(handle, result);
  }
  const int32_t highest = decode_record_header(header_bytes).highest_in_use;

  const uint8_t program = identity.program_number;
  uint8_t first_record[kScreenEntrySize];
  int32_t first = indexed_first_record(handle, highest, program, first_record);
  if (first == 0) {
    const uint8_t key[kProgramKeyLength] = {program, 0, 0};
    first = search_records(1, highest, key, kProgramKeyLength, first_record, kScreenEntrySize, 0,
                           handle, kSiteLoadFormats, kMessageNoEntry);
    if (first <= 0) return fail_load(handle, static_cast<int16_t>(first == 0 ? 0 : -first));
  }

  const uint32_t count = get_be16(first_record + screen_entry::kRecordCount);
  const uint32_t variables = get_be16(first_record + screen_entry::kVariableCount);
  const uint32_t units = variables + kSpareCells;
  auto* cells = static_cast<uint8_t*>(allocate_or_end(units * kValueUnitSize));
  auto* table =
      static_cast<ScreenEntry*>(allocate_or_end(count * kScreenEntrySize + kTableExtra));

  // The whole block in one read from its first record on.
  const int64_t position = static_cast<int64_t>(first) * kScreenEntrySize;
  result = position <= UINT32_MAX
               ? sys_seek(handle, static_cast<int32_t>(static_cast<uint32_t>(position)))
               : status::kShortTransfer;
  if (result == status::kOk) {
    result = sys_read(table, -1, static_cast<uint16_t>(count * kScreenEntrySize), handle);
  }
  if (result != status::kOk) {
    heap_free(table);
    heap_free(cells);
    fail_load(handle, result);
    return report_message(kSiteLoadFormats, result, "");
  }

  // File bytes 2-5 (screen, kind, row, column) become bytes 0-3; bytes 4-7
  // reference the value of a 'V' field. Only as many 'V' fields get a cell
  // as the block's count allowed for.
  uint32_t next_unit = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* bytes = table[i].bytes;
    std::memmove(bytes, bytes + 2, 4);
    std::memset(bytes + screen_entry::kValue, 0, 4);
    if (bytes[screen_entry::kKind] == kEntryField &&
        bytes[screen_entry::kSource] == kSourceVariable && next_unit < units) {
      attach_value_cell(table[i], cells + next_unit * kValueUnitSize);
      ++next_unit;
    }
  }
  std::memset(table[count].bytes, 0xFF, kScreenEntrySize);
  sys_close(handle);

  block.file_handle = -1;
  block.word = 0;
  block.highest_record = highest;
  block.table = heap_offset(table);
  block.words = 0;
  block.cells = heap_offset(cells);
  block.destination = 0;
  return 0;
}

int16_t release_formats(char kind) {
  if (kind != 'S' && kind != 'R') return 0;
  FormatControlBlock& block = kind == 'R' ? g_format_state.report : g_format_state.screen;
  heap_free(block_pointer(block.table));
  heap_free(block_pointer(block.cells));
  if (block.file_handle > 0) sys_close(block.file_handle);
  mark_format_block_unused(block);
  return 0;
}

int16_t release_screen_formats() { return release_formats('S'); }
int16_t release_report_formats() { return release_formats('R'); }

ScreenEntry* find_entry_in(ScreenEntry* table, int16_t screen, int16_t kind) {
  if (table == nullptr || screen < 0 || screen >= kTerminatorScreen) return nullptr;
  for (ScreenEntry* entry = table; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->screen() == screen && entry->kind() == kind) return entry;
  }
  return nullptr;
}

ScreenEntry* find_screen_entry(int16_t screen, int16_t kind) {
  return find_entry_in(screen_table(), screen, kind);
}

const char* repeat_char(int character, int16_t count) {
  char* text = g_format_state.repeated;
  if (count < 0) count = 0;
  if (count > kFieldTextSize - 1) count = kFieldTextSize - 1;
  std::memset(text, character, static_cast<size_t>(count));
  text[count] = 0;
  return text;
}
