// The report formats file: loading a report's layout and its title. The
// choice of a report is in report_chooser.cpp, the rewriting of its
// decimals in decimals.cpp.
#include "forms/report_formats_file.h"
#include "forms/report_formats_internal.h"

#include <cstring>
#include <utility>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "forms/messages.h"
#include "forms/suite_directories.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

ReportFormatsState g_report_formats;

// Besides its N entries the table holds the terminator and one spare entry.
constexpr uint32_t kTableExtra = 2 * kScreenEntrySize;
// Two value units more than the report's 'V' fields, as the suite has
// always allocated its cells.
constexpr uint32_t kSpareUnits = 2;
constexpr uint32_t kSpareBindings = 2;

void* allocate(uint32_t size) {
  return size <= kHeapLargestBlock ? heap_alloc(static_cast<uint16_t>(size)) : nullptr;
}

void* allocate_or_end(uint32_t size) {
  void* block = allocate(size);
  if (block == nullptr) out_of_memory(kSiteLoadReport, static_cast<int32_t>(size));
  return block;
}

// The value units (a slot and its cell, forms/screen_formats.h) of the
// variables of one section: every distinct variable number gets one unit
// in the order of first use; a new section starts a new set, continuing in
// the cell area. Variables are told apart by their whole number.
class SectionCells {
 public:
  SectionCells(uint8_t* cells, uint32_t units) : cells_(cells), units_(units) {}

  // The unit of variable in section, and whether it was given just now;
  // nullptr when the area has no unit left.
  uint8_t* unit_for(uint8_t section, uint16_t variable, bool* is_new) {
    *is_new = false;
    if (section != 0 && section != previous_section_) seen_.clear();
    previous_section_ = section;
    for (const auto& [number, unit] : seen_) {
      if (number == variable) return unit;
    }
    if (next_ >= units_) return nullptr;
    uint8_t* unit = cells_ + next_ * kValueUnitSize;
    ++next_;
    seen_.emplace_back(variable, unit);
    *is_new = true;
    return unit;
  }

 private:
  uint8_t* cells_;
  uint32_t units_;
  uint32_t next_ = 0;
  uint8_t previous_section_ = 0;
  std::vector<std::pair<uint16_t, uint8_t*>> seen_;
};

bool is_variable_field(const uint8_t* bytes) {
  return bytes[screen_entry::kKind] == kEntryField && bytes[screen_entry::kSource] == kSourceVariable;
}

// Points a field at its section's unit for the variable: the first field
// of a variable attaches the unit (its slot at its cell, the cell cleared),
// later ones share it.
void give_cell(ScreenEntry& entry, SectionCells& cells) {
  bool is_new = false;
  uint8_t* unit =
      cells.unit_for(entry.screen(), get_be16(entry.bytes + screen_entry::kFieldNumber), &is_new);
  if (unit == nullptr) return;
  if (is_new) {
    attach_value_cell(entry, unit);
  } else {
    put_be32(entry.bytes + screen_entry::kValue, heap_offset(unit));
  }
}

void close_and_forget(FormatControlBlock& block, int16_t handle) {
  sys_close(handle);
  mark_format_block_unused(block);
}

// In memory: the report's records in one read from its header record on,
// each turned into its entry form and its 'V' fields given cells.
int16_t read_table(int16_t handle, int32_t first, uint32_t count, ScreenEntry* table,
                   uint8_t* cells, uint32_t units) {
  const int64_t position = static_cast<int64_t>(first) * kReportRecordLength;
  int16_t result = position <= INT32_MAX ? sys_seek(handle, static_cast<int32_t>(position))
                                         : status::kShortTransfer;
  if (result == status::kOk) {
    result = sys_read(table, -1, static_cast<uint16_t>(count * kReportRecordLength), handle);
  }
  if (result != status::kOk) return result;
  SectionCells sections(cells, units);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t record[kReportRecordLength];
    std::memcpy(record, table[i].bytes, kReportRecordLength);
    report_entry_from_record(record, &table[i]);
    if (is_variable_field(table[i].bytes)) give_cell(table[i], sections);
  }
  std::memset(table[count].bytes, 0xFF, kScreenEntrySize);
  return 0;
}

// From the file: one binding per variable of a section, each with its
// unit, for the records after the header that belong to the report.
int16_t read_bindings(int16_t handle, int32_t first, int32_t highest, const uint8_t* header,
                      uint8_t* bindings, uint32_t binding_room, uint8_t* cells, uint32_t units) {
  SectionCells sections(cells, units);
  uint32_t used = 0;
  for (int32_t r = first + 1; r <= highest; ++r) {
    uint8_t record[kReportRecordLength];
    const int16_t result = sys_read(record, r, kReportRecordLength, handle);
    if (result != status::kOk) return result;
    if (record[report_record::kProgram] != header[report_record::kProgram] ||
        record[report_record::kReport] != header[report_record::kReport]) {
      break;
    }
    if (record[report_record::kKind] != kEntryField ||
        record[screen_entry::kSource] != kSourceVariable) {
      continue;
    }
    bool is_new = false;
    const uint8_t section = record[report_record::kSection];
    const uint16_t variable = get_be16(record + screen_entry::kFieldNumber);
    uint8_t* unit = sections.unit_for(section, variable, &is_new);
    if (unit == nullptr || !is_new || used >= binding_room) continue;
    uint8_t* binding = bindings + used * kReportBindingSize;
    ++used;
    uint8_t* cell = unit + kValueSlotSize;
    std::memset(unit, 0, kValueUnitSize);
    std::memcpy(unit, &cell, sizeof cell);
    std::memset(binding, 0, kReportBindingSize);
    binding[report_binding::kMarker] = kSourceVariable;
    binding[report_binding::kSection] = section;
    put_be16(binding + report_binding::kVariable, variable);
    put_be32(binding + report_binding::kValue, heap_offset(unit));
    binding[report_binding::kWidth] = record[screen_entry::kWidth];
    binding[report_binding::kDecimals] = record[screen_entry::kDecimals];
    binding[report_binding::kTypeMark] =
        record[screen_entry::kValueType] == 'T' ? 'S' : record[screen_entry::kRounding];
  }
  std::memset(bindings + used * kReportBindingSize, 0xFF, kReportBindingSize);
  return 0;
}

}  // namespace

ReportFormatsState& report_formats_state() { return g_report_formats; }

uint8_t chosen_report() { return g_report_formats.report_number; }
void set_chosen_report(uint8_t report) { g_report_formats.report_number = report; }
uint8_t report_page_length() { return g_report_formats.page_length; }
uint8_t report_line_width() { return g_report_formats.line_width; }
uint8_t report_bottom_lines() { return g_report_formats.bottom_lines; }

void report_entry_from_record(const uint8_t* record, ScreenEntry* entry) {
  uint8_t* bytes = entry->bytes;
  const uint8_t section = record[report_record::kSection];
  const uint8_t kind = record[report_record::kKind];
  const uint8_t row = record[report_record::kRow];
  const uint8_t column = record[report_record::kColumn];
  if (bytes != record) std::memcpy(bytes + 8, record + 8, kScreenEntrySize - 8);
  bytes[screen_entry::kScreen] = section;
  bytes[screen_entry::kKind] = kind;
  bytes[screen_entry::kRow] = row;
  bytes[screen_entry::kColumn] = column;
  std::memset(bytes + screen_entry::kValue, 0, 4);
}

int16_t open_report_formats_file(const char* module_code, const char* company_code, int16_t mode,
                                 int16_t* handle, std::span<char> name) {
  char path[kSuitePathSize];
  format_to_buffer(std::span<char>(path), "%s%s%sPL.DAT", directory_of("AUSER"), module_code,
                   company_code);
  format_to_buffer(name, "%s%sPL.DAT", module_code, company_code);
  int16_t result = sys_open(path, mode, handle);
  if (result != status::kNotFound) return result;
  format_to_buffer(std::span<char>(path), "%s%4s00PL.DAT", directory_of("AFILES"), module_code);
  format_to_buffer(name, "%4s00PL.DAT", module_code);
  return sys_open(path, mode, handle);
}

int16_t load_report_formats() {
  FormatControlBlock& block = format_state().report;
  ReportFormatsState& state = g_report_formats;
  // A report still loaded (its file perhaps open) goes first: filling the
  // block would lose its handle.
  if (report_table() != nullptr || report_read_from_file()) release_report_formats();
  mark_format_block_unused(block);

  const ProgramIdentity& identity = program_identity();
  char name[kSuiteNameSize];
  int16_t handle = -1;
  int16_t result =
      open_report_formats_file(identity.module_code, identity.company_code, kOpenShared, &handle, name);
  if (result != status::kOk) return report_message(kSiteLoadReport, result, name);

  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != status::kOk) {
    close_and_forget(block, handle);
    return report_message(kSiteLoadReport, result, name);
  }
  const int32_t highest = decode_record_header(header_bytes).highest_in_use;
  block.highest_record = highest;

  if (state.report_number == 0) {
    close_and_forget(block, handle);
    return report_message(kSiteLoadReport, kMessageNoReport, "");
  }
  const uint8_t key[kReportKeyLength] = {identity.program_number, state.report_number, 0, 0, 0};
  uint8_t header[kReportRecordLength];
  const int32_t first = search_records(1, highest, key, kReportKeyLength, header,
                                       kReportRecordLength, 0, handle, kSiteLoadReport,
                                       kMessageNoReport);
  if (first <= 0) {
    close_and_forget(block, handle);
    return first == 0 ? kMessageNoReport : static_cast<int16_t>(-first);
  }

  state.line_width = header[report_record::kLineWidth];
  state.page_length = header[report_record::kPageLength];
  state.bottom_lines = header[report_record::kBottomLines];
  uint32_t count = get_be16(header + report_record::kRecordCount);
  if (count < 1) count = 1;  // the header itself
  const uint32_t variables = get_be16(header + report_record::kVariableCount);
  const uint32_t units = variables + kSpareUnits;
  const uint32_t cells_size = units * kValueUnitSize;

  auto* cells = static_cast<uint8_t*>(allocate_or_end(cells_size));
  std::memset(cells, 0, cells_size);
  auto* table = static_cast<ScreenEntry*>(allocate(count * kScreenEntrySize + kTableExtra));
  if (table != nullptr) {
    result = read_table(handle, first, count, table, cells, units);
    sys_close(handle);
    if (result != status::kOk) {
      heap_free(table);
      heap_free(cells);
      mark_format_block_unused(block);
      return report_message(kSiteLoadReport, result, name);
    }
    block.file_handle = -1;
    block.table = heap_offset(table);
    block.words = 0;
    block.cells = heap_offset(cells);
  } else {
    // The table does not fit: the report is read from the file. The
    // bindings share the block of the cell area, so that releasing the
    // formats frees both.
    const uint32_t binding_entries = variables + kSpareBindings;
    heap_free(cells);
    cells = static_cast<uint8_t*>(allocate_or_end(cells_size + binding_entries * kReportBindingSize));
    std::memset(cells, 0, cells_size);
    uint8_t* bindings = cells + cells_size;
    result = read_bindings(handle, first, highest, header, bindings, binding_entries - 1, cells, units);
    if (result != status::kOk) {
      heap_free(cells);
      close_and_forget(block, handle);
      return report_message(kSiteLoadReport, result, name);
    }
    block.file_handle = handle;
    block.table = 0;
    block.words = heap_offset(bindings);
    block.cells = heap_offset(cells);
  }
  block.word = 0;
  block.destination = 0;
  return 0;
}

int16_t report_title(const char* module_code, const char* company_code, int16_t report_number,
                     std::span<char> destination) {
  FormatControlBlock& block = format_state().report;
  int16_t handle = block.file_handle;
  const bool opened_here = handle == -1;
  char name[kSuiteNameSize];
  if (opened_here) {
    const int16_t result =
        open_report_formats_file(module_code, company_code, kOpenShared, &handle, name);
    if (result != status::kOk) return report_message(kSiteReportTitle, result, name);
  }
  uint8_t header_bytes[record_header::kSize];
  int16_t result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != status::kOk) {
    if (opened_here) sys_close(handle);
    return report_message(kSiteReportTitle, result, "");
  }
  const int32_t highest = decode_record_header(header_bytes).highest_in_use;
  const uint8_t key[3] = {program_identity().program_number, static_cast<uint8_t>(report_number), 0};
  uint8_t record[kReportRecordLength];
  int32_t found = 0;
  if (report_number >= 1 && report_number <= kHighestReportNumber) {
    found = search_first_record(1, highest, key, 3, record, kReportRecordLength, 0, handle,
                                kSiteReportTitle, 0);
  }
  if (opened_here) sys_close(handle);
  if (found < 0) return static_cast<int16_t>(-found);
  if (found == 0) return kMessageNoReport;

  if (!destination.empty()) {
    size_t n = 0;
    while (n < report_record::kTitleSize && n + 1 < destination.size() &&
           record[report_record::kTitle + n] != 0) {
      ++n;
    }
    std::memcpy(destination.data(), record + report_record::kTitle, n);
    destination[n] = 0;
  }
  return 0;
}
