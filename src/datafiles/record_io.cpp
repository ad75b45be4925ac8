// record_io: add, delete, get and put of records, with the upkeep of the
// file's key indexes and of the old-value copies of its key fields.
//
// The lock on record 0 guards the header: add and delete hold it from the
// header read to the header write. An added record stays locked until the
// header names it, so the free-record scan of another station passes it by.
#include <cstdint>
#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/index_internal.h"
#include "datafiles/key_index.h"
#include "datafiles/record_copy.h"
#include "datafiles/record_file.h"
#include "datafiles/record_scan.h"
#include "datafiles/record_wait.h"
#include "system/pause.h"
#include "system/region_probe.h"

namespace {

enum class KeyChange { Insert, Remove };

// All keys of kind 'P' and 'S' (key upkeep with key number -1).
constexpr int kAllKeys = -1;

bool is_end_of_key_table(const KeyTableEntry& key) {
  return key.index_file == 0 || key.index_file == 0xFF;
}

int16_t read_header(int16_t handle, RecordHeader* header) {
  uint8_t bytes[record_header::kSize];
  const int16_t result = sys_read(bytes, 0, record_header::kSize, handle);
  if (result != 0) {
    char name[16];
    record_file_name(handle, name, sizeof name);
    report_file_message(kSiteHeaderRead, result, name);
    return result;
  }
  *header = decode_record_header(bytes);
  return 0;
}

// Writes the header and, once it is on disk, releases record 0.
int16_t write_header(int16_t handle, const RecordHeader& header) {
  uint8_t bytes[record_header::kSize];
  encode_record_header(header, bytes);
  const int16_t result = sys_write(bytes, 0, record_header::kSize, handle);
  if (result != 0) return report_file_error(result, handle);
  unlock_record(0, handle);
  return 0;
}

// The record buffer for a transfer of record_type: nullptr when the type
// has no entry in the field list. Both record types begin at the start of
// the one record buffer, where the list's first entry lies (the loader lays
// the first field there). The transfer takes the buffer from that entry,
// not from the type's own first one: a definition whose data fields go on
// after the control record's would otherwise move a whole record's
// transfer past the end of the buffer.
uint8_t* record_buffer(FieldEntry* list, int16_t record_type) {
  if (field_entry_in_list(list, record_type, 0) == nullptr) return nullptr;
  return field_bytes(list[0]);
}

// After a get, add or put the disk holds what the record buffer holds: the
// old values of the key fields become the current ones.
void refresh_old_values(FieldEntry* list, int16_t record_type) {
  if (list == nullptr) return;
  for (FieldEntry* entry = list; !is_end_entry(*entry); ++entry) {
    if (entry->record_type != record_type) continue;
    if (entry->changed != kChangedYes && entry->changed != kChangedNo) continue;
    entry->changed = kChangedNo;
    uint8_t* old_value = field_old_value(*entry);
    const uint8_t* bytes = field_bytes(*entry);
    if (old_value != nullptr && bytes != nullptr) std::memcpy(old_value, bytes, entry->length);
  }
}

// Inserts or removes the key values of record_number in the file's
// indexes: key number >= 0 only that key, whatever its kind; kAllKeys the
// keys of kind 'P' and 'S' in table order. old_values builds the key from
// the old-value copies. The first failure ends the upkeep; *done (when
// given) receives the number of table entries handled successfully before
// it, so that an add can take back what it inserted.
int16_t key_upkeep(int32_t record_number, int16_t handle, int key_number, KeyChange change,
                   bool old_values, int* done = nullptr) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (done != nullptr) *done = 0;
  if (entry == nullptr) return status::kBadHandle;
  const int first = key_number >= 0 ? key_number : 0;
  const int last = key_number >= 0 ? key_number : kKeyTableSize - 1;
  for (int k = first; k <= last && k < kKeyTableSize; ++k) {
    const KeyTableEntry& key = entry->keys[k];
    if (is_end_of_key_table(key)) break;
    if (key_number == kAllKeys && key.kind != kPrimaryKey && key.kind != kSecondaryKey) {
      if (done != nullptr) *done = k + 1;
      continue;
    }
    const int16_t index_handle =
        find_open_file(entry->module_code, entry->company_code, key.index_file);
    if (index_handle < 0) return report_file_error(record_status::kIndexNotOpen, handle);
    uint8_t value[kMaxKeyLength];
    int16_t length = 0;
    int16_t result = make_key(value, old_values ? -record_number : record_number, handle,
                              index_handle, &length);
    if (result != 0) return result;
    const auto key_value = std::span<uint8_t>(value, static_cast<size_t>(length));
    result = change == KeyChange::Insert ? insert_key(key_value, index_handle)
                                         : delete_key(key_value, index_handle);
    if (result != 0) return result;
    if (done != nullptr) *done = k + 1;
  }
  return 0;
}

// The re-key of one key by a put: the key built from the old values is
// replaced in the index at index_handle by the one built from the current
// values (replace_key: one hold of the index lock for both steps). When a
// key cannot be built (make_key shows why), the other step runs alone, as
// the removal and the insertion of the key upkeep would.
void rekey(int32_t record_number, int16_t handle, int16_t index_handle) {
  uint8_t old_value[kMaxKeyLength];
  uint8_t new_value[kMaxKeyLength];
  int16_t old_length = 0;
  int16_t new_length = 0;
  const bool old_built =
      make_key(old_value, -record_number, handle, index_handle, &old_length) == 0;
  const auto old_key = std::span<uint8_t>(old_value, static_cast<size_t>(old_length));
  if (make_key(new_value, record_number, handle, index_handle, &new_length) != 0) {
    if (old_built) delete_key(old_key, index_handle);
    return;
  }
  const auto new_key = std::span<const uint8_t>(new_value, static_cast<size_t>(new_length));
  if (old_built) {
    replace_key(old_key, new_key, index_handle);
  } else {
    insert_key(new_key, index_handle);
  }
}

// Takes back a failed add: the keys inserted for the first `done` table
// entries are removed again and the record is marked free, so the file
// holds exactly what its unchanged header says. Failures here are shown by
// the routines themselves and change nothing more.
void undo_add(int32_t record_number, int16_t handle, uint8_t* buffer, uint16_t length, int done) {
  const OpenFileEntry* entry = open_file_entry(handle);
  for (int k = 0; k < done && k < kKeyTableSize; ++k) {
    const KeyTableEntry& key = entry->keys[k];
    if (key.kind != kPrimaryKey && key.kind != kSecondaryKey) continue;
    key_upkeep(record_number, handle, k, KeyChange::Remove, false);
  }
  uint8_t saved[kDeletedMarkerLength];
  const size_t marked = length < kDeletedMarkerLength ? length : kDeletedMarkerLength;
  std::memcpy(saved, buffer, marked);
  put_deleted_marker(buffer, length);
  sys_write(buffer, record_number, length, handle);
  std::memcpy(buffer, saved, marked);
}

// Finds a free record for an add and leaves it locked. The scan runs from
// next free to the capacity and wraps to 1 once; a free record that another
// station holds locked renews the wrap, so the scan fails only after a whole
// pass that saw no free record at all. A record beyond the end of the file
// (a short read) ends a pass as the capacity does: the records after it are
// not there either, however high the header puts the capacity.
int16_t find_free_record(int16_t handle, const RecordHeader& header, int32_t* found) {
  int64_t record = header.next_free;
  if (record < 1) record = 1;
  bool may_wrap = true;
  bool seen_locked = false;
  bool at_end = false;
  RecordScan scan(handle, 1, header.capacity, true);
  for (;;) {
    if (record > header.capacity || at_end) {
      at_end = false;
      if (!may_wrap) break;
      may_wrap = false;
      // Free records held by other stations: give them a moment before
      // the next pass, which reads the records anew.
      if (seen_locked) sys_sleep_ms(kLockRetryPauseMs);
      seen_locked = false;
      scan.forget();
      record = 1;
      if (header.capacity < 1) break;
    }
    const int16_t in_use = scan.in_use(static_cast<int32_t>(record));
    if (in_use == 0) {
      const int16_t result = lock_record(static_cast<int32_t>(record), handle);
      if (result == 0) {
        *found = static_cast<int32_t>(record);
        return 0;
      }
      if (result != status::kLocked) return report_file_error(result, handle);
      may_wrap = true;
      seen_locked = true;
    } else if (in_use == status::kShortTransfer) {
      at_end = true;
    }
    ++record;
  }
  return report_file_error(record_status::kFileFull, handle);
}

int16_t add_record(int16_t record_type, int32_t* record_number, int16_t handle,
                   const OpenFileEntry& entry) {
  int16_t result = lock_record_waiting(0, handle);
  if (result != 0) return report_file_error(result, handle);
  RecordHeader header;
  result = read_header(handle, &header);
  if (result != 0) {
    unlock_record(0, handle);
    return result;
  }
  if (header.records_in_use >= header.capacity) {
    unlock_record(0, handle);
    return report_file_error(record_status::kFileFull, handle);
  }
  int32_t record = 0;
  result = find_free_record(handle, header, &record);
  if (result != 0) {
    unlock_record(0, handle);
    return result;
  }
  FieldEntry* list = field_list(entry);
  uint8_t* buffer = record_buffer(list, record_type);
  if (buffer == nullptr) {
    unlock_record(record, handle);
    unlock_record(0, handle);
    return report_file_error(record_status::kNoFieldEntry, handle);
  }
  result = sys_write(buffer, record, entry.record_length, handle);
  if (result != 0) {
    // The record may hold part of the new data; mark it free again.
    undo_add(record, handle, buffer, entry.record_length, 0);
    unlock_record(record, handle);
    unlock_record(0, handle);
    return report_file_error(result, handle);
  }
  RecordHeader updated = header;
  if (record > updated.highest_in_use) updated.highest_in_use = record;
  // records in use < capacity here, so the count cannot overflow; the
  // record is one the file holds, so neither can next free.
  updated.records_in_use += 1;
  updated.next_free = record < INT32_MAX ? record + 1 : record;
  int done = 0;
  result = key_upkeep(record, handle, kAllKeys, KeyChange::Insert, false, &done);
  if (result == 0) result = write_header(handle, updated);
  if (result != 0) {
    undo_add(record, handle, buffer, entry.record_length, done);
    unlock_record(record, handle);
    unlock_record(0, handle);
    return result;
  }
  unlock_record(record, handle);
  *record_number = record;
  refresh_old_values(list, record_type);
  return 0;
}

// The record is read once, under the lock on record 0: a record that is
// free already, also one another station has just deleted, is left alone
// and counted out only once, and the record buffer keeps what it held.
int16_t delete_record(int16_t record_type, int32_t record, int16_t handle,
                      const OpenFileEntry& entry) {
  const uint16_t length = entry.record_length;
  int16_t result = lock_record_waiting(0, handle);
  if (result != 0) return report_file_error(result, handle);
  RecordCopy on_disk(length, kSiteFileError);
  result = sys_read(on_disk.bytes(), record, length, handle);
  if (result != 0) {
    unlock_record(record, handle);
    unlock_record(0, handle);
    return report_file_error(result, handle);
  }
  if (is_deleted_marker(on_disk.bytes(), length)) {
    unlock_record(0, handle);
    return 0;
  }
  RecordHeader header;
  result = read_header(handle, &header);
  if (result != 0) {
    unlock_record(0, handle);
    return result;
  }
  uint8_t* buffer = record_buffer(field_list(entry), record_type);
  if (buffer == nullptr) {
    unlock_record(0, handle);
    return report_file_error(record_status::kNoFieldEntry, handle);
  }
  // The key upkeep builds the keys from the values on disk, in the record
  // buffer; the marker goes over the copy, which is written.
  std::memcpy(buffer, on_disk.bytes(), length);
  put_deleted_marker(on_disk.bytes(), length);
  result = sys_write(on_disk.bytes(), record, length, handle);
  unlock_record(record, handle);
  if (result != 0) {
    unlock_record(0, handle);
    return report_file_error(result, handle);
  }
  if (record == header.highest_in_use) {
    header.highest_in_use -= 1;
    RecordScan scan(handle, 1, header.highest_in_use, false);
    while (header.highest_in_use > 0 && scan.in_use(header.highest_in_use) == 0) {
      header.highest_in_use -= 1;
    }
  }
  if (record < header.next_free) header.next_free = record;
  // A count already at 0 (or below) is a broken header; it is not driven
  // further down, or past the smallest number.
  if (header.records_in_use > 0) header.records_in_use -= 1;
  result = write_header(handle, header);
  if (result != 0) {
    // The header still counts the record: put its data back.
    sys_write(buffer, record, length, handle);
    unlock_record(0, handle);
    return result;
  }
  return key_upkeep(record, handle, kAllKeys, KeyChange::Remove, false);
}

int16_t get_record(int16_t record_type, int32_t record, int16_t handle, char mode,
                   const OpenFileEntry& entry) {
  FieldEntry* list = field_list(entry);
  uint8_t* buffer = record_buffer(list, record_type);
  if (buffer == nullptr) return report_file_error(record_status::kNoRecordType, handle);
  for (;;) {
    // Region locks do not stop a read here; ask whether another station
    // holds the record, as a locked region once answered a read.
    int16_t result = sys_region_locked(record, entry.record_length, handle);
    if (result == 0) result = sys_read(buffer, record, entry.record_length, handle);
    if (result == 0) break;
    if (result == status::kLocked) {
      if (mode == kModeGetNoWait) return result;
      sys_sleep_ms(kLockedReadPauseMs);
      continue;
    }
    return report_file_error(result, handle);
  }
  refresh_old_values(list, record_type);
  return 0;
}

int16_t put_record(int16_t record_type, int32_t record, int16_t handle, char mode,
                   const OpenFileEntry& entry) {
  FieldEntry* list = field_list(entry);
  uint8_t* buffer = record_buffer(list, record_type);
  if (buffer == nullptr) return report_file_error(record_status::kNoRecordType, handle);
  const int16_t result = sys_write(buffer, record, entry.record_length, handle);
  if (result != 0) return report_file_error(result, handle);
  // The control record has no keys.
  if (record_type == kControlRecordType) return 0;
  for (int k = 0; k < kKeyTableSize; ++k) {
    const KeyTableEntry& key = entry.keys[k];
    if (is_end_of_key_table(key)) break;
    const int16_t index_handle =
        find_open_file(entry.module_code, entry.company_code, key.index_file);
    if (index_handle < 0) continue;
    const OpenFileEntry* index = open_file_entry(index_handle);
    bool changed = mode == kModePutInsert;
    for (FieldEntry* field = field_list(*index); field != nullptr && !is_end_entry(*field);
         ++field) {
      if (field->record_type != kControlRecordType) continue;
      const FieldEntry* data = field_entry_in_list(list, record_type, field->field_number);
      if (data == nullptr) return report_file_error(record_status::kNoFieldEntry, handle);
      if (data->changed == kChangedYes) changed = true;
    }
    if (!changed) continue;
    // The index routines show their own failures; they do not end the put.
    if (mode == kModePut) {
      rekey(record, handle, index_handle);
    } else {
      key_upkeep(record, handle, k, KeyChange::Insert, false);
    }
  }
  refresh_old_values(list, record_type);
  return 0;
}

}  // namespace

int16_t record_io(int16_t record_type, int32_t* record_number, int16_t handle, char mode) {
  switch (mode) {
    case kModeAdd:
    case kModeDelete:
    case kModeGet:
    case kModeGetNoWait:
    case kModePut:
    case kModePutInsert:
      break;
    default:
      return 0;
  }
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return report_file_error(status::kBadHandle, handle);
  // Record 0 is the header's: only the control record may be read or
  // written there, and no delete may mark it free. A negative number would
  // make the service table transfer at the file's current position.
  if (mode != kModeAdd) {
    const bool control = record_type == kControlRecordType && mode != kModeDelete;
    if (*record_number < (control ? 0 : 1)) {
      return report_file_error(record_status::kBadRecordNumber, handle);
    }
  }
  switch (mode) {
    case kModeAdd:
      return add_record(record_type, record_number, handle, *entry);
    case kModeDelete:
      return delete_record(record_type, *record_number, handle, *entry);
    case kModeGet:
    case kModeGetNoWait:
      return get_record(record_type, *record_number, handle, mode, *entry);
    default:
      return put_record(record_type, *record_number, handle, mode, *entry);
  }
}

int16_t load_record_buffer(int16_t handle, const uint8_t* bytes, uint16_t length) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  FieldEntry* list = field_list(*entry);
  uint8_t* buffer = record_buffer(list, kDataRecordType);
  if (buffer == nullptr) return record_status::kNoRecordType;
  if (length != entry->record_length) return -1;
  std::memcpy(buffer, bytes, length);
  refresh_old_values(list, kDataRecordType);
  return 0;
}
