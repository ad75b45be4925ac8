// open_files and close_files: from a program's file list to open record
// files with their field lists and record buffers.
//
// All work happens in two passes. The first reads every definition from the
// definitions file (so that it is open only once, and briefly); the second
// finds the directories and opens the data files. A file that fails in
// either pass is classified by where it failed (the four kinds below),
// which decides the name shown with the message.
#include <cstdlib>
#include <cstring>
#include <new>

#include "datafiles/byte_helpers.h"
#include "datafiles/definitions.h"
#include "datafiles/file_reporter.h"
#include "datafiles/key_index.h"
#include "datafiles/path_table.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/program_navigator.h"

namespace {

// Where a file failed.
enum FailureKind : int16_t {
  kOpenFailed = 0,         // opening the data file
  kNoDefinition = 1,       // no record in the definitions file
  kDefinitionsFailed = 2,  // opening the definitions file or reading its header
  kReadFailed = 3,         // reading a field record, a bad definition, or the path table
};

// A status of -1 (no service code of its own) is shown as message 39.
constexpr int16_t kNoServiceStatus = -1;

constexpr int kFileNameSize = 160;

// What open_files prepares for one file before it is opened: the future
// open-file entry, the blocks it owns and the directory. It lives in the
// heap, so its members stay at most 16 bits wide.
struct WorkEntry {
  OpenFileEntry entry;
  uint16_t record_block = 0;   // arena offset of the record buffer block, 0 none
  uint16_t path_index = 0;
  uint8_t opened = 0;
  char directory[kPathRecordLength] = "";
};

void copy_code(char* target, const char* source, size_t width) {
  size_t n = 0;
  while (n < width && source[n] != 0) {
    target[n] = source[n];
    ++n;
  }
  target[n] = 0;
}

void* allocate_or_end(int32_t size) {
  if (size <= 0) size = 1;
  if (size > kHeapLargestBlock) out_of_memory(kSiteOpenFiles, size);
  void* block = heap_alloc(static_cast<uint16_t>(size));
  if (block == nullptr) out_of_memory(kSiteOpenFiles, size);
  return block;
}

void set_handle(const FileListEntry& item, int16_t handle) {
  if (item.handle != nullptr) *item.handle = handle;
}

int16_t file_number_of(const FileListEntry& item) {
  return static_cast<int16_t>(std::abs(item.file_number));
}

// Builds the field list of the file whose file record is at
// file_record_number, from the field records that follow it. On return
// *held and record hold the last record read. Returns 0, a read status, or
// -1 for a definition whose fields do not fit the sizes its file record
// gives (it would write past its record buffer or old-value area).
int16_t read_field_records(int16_t handle, int32_t file_record_number, int32_t highest,
                           uint8_t* record, int32_t* held, WorkEntry& work, FieldEntry* list,
                           uint16_t capacity, uint16_t old_value_size) {
  const OpenFileEntry& entry = work.entry;
  uint8_t* block = static_cast<uint8_t*>(heap_pointer(work.record_block));
  uint8_t* old_values = block != nullptr ? block + entry.record_length : nullptr;
  const bool keep_old_values = entry.reference_flag != 1;
  const uint8_t number = entry.file_number;

  uint16_t total = 0;
  uint32_t position = 0;
  uint32_t old_position = 0;
  int16_t result = 0;
  // The highest record is the work-file record: never a field record.
  for (int32_t r = file_record_number + 1; r < highest; ++r) {
    result = sys_read(record, r, kDefinitionRecordLength, handle);
    if (result != 0) break;
    *held = r;
    if (record[field_record_layout::kFileNumber] != number) break;
    if (record[field_record_layout::kContinues] == 0) {
      position = 0;
      old_position = 0;
    }
    int count = get_be16(record + field_record_layout::kDescriptorCount);
    if (count > field_record_layout::kMaxDescriptors) count = field_record_layout::kMaxDescriptors;
    for (int d = 0; d < count && total < capacity; ++d) {
      const uint8_t* descriptor =
          record + field_record_layout::kDescriptors + d * field_descriptor::kSize;
      FieldEntry field;
      field.field_number = get_be16(descriptor + field_descriptor::kFieldNumber);
      field.record_type = record[field_record_layout::kRecordType];
      field.storage_type = static_cast<char>(descriptor[field_descriptor::kStorageType]);
      field.length = descriptor[field_descriptor::kLength];
      field.changed = kChangedNotKey;
      const char key_kind = static_cast<char>(descriptor[field_descriptor::kKeyKind]);
      if (block != nullptr) {
        if (position + field.length > entry.record_length) return kNoServiceStatus;
        set_field_bytes(field, block + position);
        if (keep_old_values && (key_kind == kPrimaryKey || key_kind == kSecondaryKey)) {
          if (old_position + field.length > old_value_size) return kNoServiceStatus;
          set_field_old_value(field, old_values + old_position);
          field.changed = key_kind == kPrimaryKey ? kChangedPrimary : kChangedNo;
          old_position += field.length;
        }
      }
      position += field.length;
      list[total++] = field;
    }
  }
  list[total] = end_field_entry();
  return result;
}

// The name a failure is shown with: "%4.4s%2.2s%2.2s.DAT", the file
// number in two digits, or "FR" for the definitions file.
void failure_name(std::span<char> name, const char* module_code, const char* company_code,
                  FailureKind kind, int16_t file_number) {
  char number[8];
  if (kind == kDefinitionsFailed) {
    format_to_buffer(std::span<char>(number), "FR");
  } else {
    format_to_buffer(std::span<char>(number), "%02d", file_number);
  }
  format_to_buffer(name, "%4.4s%2.2s%2.2s.DAT", module_code, company_code, number);
}

// Gives back what was prepared for the files that were not opened, and
// the work entries.
void release_work(WorkEntry* work, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (work[i].opened) continue;
    heap_free(heap_pointer(work[i].record_block));
    heap_free(field_list(work[i].entry));
  }
  heap_free(work);
}

}  // namespace

int16_t open_files(const char* module_code, const char* company_code, FileListEntry* list) {
  int count = 0;
  while (list[count].file_number != 0) ++count;
  if (count == 0) return 0;
  // Until a file is open its handle says it is not.
  for (int i = 0; i < count; ++i) set_handle(list[i], -1);

  auto* work = static_cast<WorkEntry*>(
      allocate_or_end(static_cast<int32_t>(count) * static_cast<int32_t>(sizeof(WorkEntry))));
  for (int i = 0; i < count; ++i) new (&work[i]) WorkEntry();

  FailureKind kind = kOpenFailed;
  int failed = -1;  // the file that failed, -1 none
  int16_t status = 0;

  // The definitions file.
  char name[kFileNameSize];
  const char* user_directory = env_value("AUSER");
  format_to_buffer(std::span<char>(name), "%s%4s%2sFR.DAT", user_directory ? user_directory : "",
                   module_code, company_code);
  int16_t definitions = -1;
  RecordHeader header;
  status = sys_open(name, kOpenShared, &definitions);
  if (status == 0) {
    uint8_t header_bytes[record_header::kSize];
    status = sys_read(header_bytes, 0, record_header::kSize, definitions);
    header = decode_record_header(header_bytes);
  }
  if (status != 0) {
    kind = kDefinitionsFailed;
    failed = 0;
  }

  // First pass: every definition.
  uint8_t record[kDefinitionRecordLength];
  int32_t held = 0;         // number of the record in record, 0 none
  int32_t search_from = 1;  // the previous file's record
  for (int i = 0; failed < 0 && i < count; ++i) {
    const int16_t number = file_number_of(list[i]);

    // The record that ended the previous file's field records is often
    // the next file's record: then it is used as it is.
    int32_t found = 0;
    if (held > 0 && record[file_record::kFileNumber] == number &&
        record[file_record::kRecordType] == 0) {
      found = held;
    } else {
      const uint8_t key[kDefinitionKeyLength] = {static_cast<uint8_t>(number), 0};
      found = search_records(search_from, header.highest_in_use, key, kDefinitionKeyLength, record,
                             kDefinitionRecordLength, 0, definitions, kSiteOpenFiles,
                             kMessageNoDefinition);
      if (found <= 0) {
        // The search has shown what it found (37, or the read error).
        kind = kNoDefinition;
        failed = i;
        status = found < 0 ? static_cast<int16_t>(-found) : 0;
        break;
      }
      held = found;
    }
    search_from = found;

    WorkEntry& item = work[i];
    OpenFileEntry& entry = item.entry;
    entry.record_length = get_be16(record + file_record::kRecordLength);
    entry.file_number = static_cast<uint8_t>(number);
    entry.reference_flag = list[i].reference_flag;
    copy_code(entry.module_code, module_code, 4);
    copy_code(entry.company_code, company_code, 2);
    entry.file_kind = static_cast<char>(record[file_record::kFileKind]);
    for (int k = 0; k < kKeyTableSize; ++k) {
      entry.keys[k].index_file = record[file_record::kKeyTable + 2 * k];
      entry.keys[k].kind = static_cast<char>(record[file_record::kKeyTable + 2 * k + 1]);
    }
    item.path_index = record[file_record::kPathIndex];

    const uint16_t field_count = get_be16(record + file_record::kFieldCount);
    auto* fields = static_cast<FieldEntry*>(allocate_or_end(
        (static_cast<int32_t>(field_count) + 1) * static_cast<int32_t>(sizeof(FieldEntry))));
    for (uint16_t f = 0; f <= field_count; ++f) new (&fields[f]) FieldEntry();
    set_field_list(entry, fields);

    const uint16_t old_value_size =
        entry.reference_flag == 1 ? 0 : get_be16(record + file_record::kOldValueSize);
    if (entry.file_kind == kDataFileKind) {
      const int32_t size = static_cast<int32_t>(entry.record_length) + old_value_size;
      auto* block = static_cast<uint8_t*>(allocate_or_end(size));
      fill_bytes(block, 0, static_cast<size_t>(size));
      item.record_block = static_cast<uint16_t>(heap_offset(block));
    }

    status = read_field_records(definitions, found, header.highest_in_use, record, &held, item,
                                fields, field_count, old_value_size);
    if (status != 0) {
      kind = kReadFailed;
      failed = i;
      break;
    }
  }
  if (definitions >= 0) sys_close(definitions);

  // Second pass: directories, then the files themselves.
  for (int i = 0; failed < 0 && i < count; ++i) {
    if (i > 0 && work[i].path_index == work[i - 1].path_index) {
      std::memcpy(work[i].directory, work[i - 1].directory, sizeof work[i].directory);
      continue;
    }
    status = find_path(static_cast<int16_t>(work[i].path_index), work[i].directory);
    if (status != 0) {
      kind = kReadFailed;
      failed = i;
    }
  }
  for (int i = 0; failed < 0 && i < count; ++i) {
    WorkEntry& item = work[i];
    format_to_buffer(std::span<char>(name), "%s%4s%2s%02d.DAT", item.directory, module_code,
                     company_code, item.entry.file_number);
    int16_t handle = -1;
    status = sys_open(name, list[i].open_mode, &handle);
    if (status != 0) {
      kind = kOpenFailed;
      failed = i;
      break;
    }
    set_handle(list[i], handle);
    enter_open_file(handle, item.entry);
    item.opened = 1;
  }

  if (failed < 0) {
    heap_free(work);
    return 0;
  }

  // The definitions file decides by the first file of the list.
  const FileListEntry& decider = list[kind == kDefinitionsFailed ? 0 : failed];
  const bool mandatory = decider.file_number > 0;
  if (mandatory || kind != kDefinitionsFailed) {
    char shown_name[32];
    failure_name(shown_name, module_code, company_code, kind, file_number_of(list[failed]));
    report_file_message(kSiteOpenFiles, status == kNoServiceStatus ? kMessageBadStatus : status,
                   shown_name);
  }
  if (mandatory) leave_for_program("P00");

  release_work(work, count);
  return kind == kDefinitionsFailed ? status : static_cast<int16_t>(-1);
}

int16_t close_files(FileListEntry* list) {
  for (int i = 0; list[i].file_number != 0; ++i) {
    const int16_t handle = list[i].handle != nullptr ? *list[i].handle : -1;
    if (handle < 0) continue;
    OpenFileEntry* entry = open_file_entry(handle);
    if (entry != nullptr) {
      FieldEntry* fields = field_list(*entry);
      // The record buffer is the block the first field points into.
      if (entry->file_kind == kDataFileKind && fields != nullptr && !is_end_entry(fields[0])) {
        heap_free(field_bytes(fields[0]));
      }
      heap_free(fields);
      remove_open_file(handle);
    }
    sys_close(handle);
  }
  return 0;
}
