/*
 * Opens files whose layout is described in code and enters them in the open-file table. The handle
 * from the system open ties everything together: the entry is stored under it, the record buffer
 * is found through it, and closing removes the entry and then the handle. The field list and the
 * buffer are built before the entry is made, so a file is entered only with a complete layout.
 */
#include "kit_open_file.h"

#include <cstring>

#include "kit_setup.h"
#include "system/heap.h"
#include "system/sys_call.h"

namespace {

// Copies at most capacity - 1 bytes over zeros, so the code always ends in a null: with capacity
// 5, "QXPRX" becomes "QXPR". The capacity must be at least 1.
void copy_code(char* target, const std::string& code, size_t capacity) {
  std::memset(target, 0, capacity);
  std::memcpy(target, code.data(), code.size() < capacity - 1 ? code.size() : capacity - 1);
}

bool has_old_value(const HandField& field) {
  return field.changed == kChangedNo || field.changed == kChangedYes ||
         field.changed == kChangedPrimary;
}

// Lays the fields out in the heap: list, record buffer, old values.
bool build_field_list(const HandFile& file, OpenFileEntry* entry) {
  const bool data_file = file.file_kind == kDataFileKind;
  const size_t list_size = (file.fields.size() + 1) * sizeof(FieldEntry);
  if (list_size > kHeapLargestBlock) return false;
  auto* list = static_cast<FieldEntry*>(heap_alloc(static_cast<uint16_t>(list_size)));
  if (list == nullptr) return false;
  // One entry more than there are fields, all set to the end mark first, so the list is terminated
  // wherever filling stops.
  for (size_t i = 0; i <= file.fields.size(); ++i) list[i] = end_field_entry();

  uint8_t* buffer = nullptr;
  uint8_t* old_area = nullptr;
  if (data_file) {
    size_t old_size = 0;
    if (file.reference_flag == 0) {
      for (const HandField& f : file.fields) {
        if (has_old_value(f)) old_size += f.length;
      }
    }
    // Record buffer and old values share one block: a record of 64 bytes with key fields of 8 and
    // 4 takes 76, the old values starting at byte 64.
    const size_t size = file.record_length + old_size;
    if (size == 0 || size > kHeapLargestBlock) return false;
    buffer = static_cast<uint8_t*>(heap_alloc(static_cast<uint16_t>(size)));
    if (buffer == nullptr) return false;
    std::memset(buffer, ' ', size);
    old_area = buffer + file.record_length;
  }

  // Indexed by record type. The type is checked before use, which keeps the index within the
  // array.
  size_t offset[3] = {0, 0, 0};
  size_t old_offset = 0;
  for (size_t i = 0; i < file.fields.size(); ++i) {
    const HandField& f = file.fields[i];
    FieldEntry& e = list[i];
    e.field_number = f.number;
    e.record_type = f.record_type;
    e.storage_type = f.storage_type;
    e.length = f.length;
    e.changed = kChangedNotKey;
    if (!data_file) continue;
    if (f.record_type != kControlRecordType && f.record_type != kDataRecordType) return false;
    // A reference, so each type advances its own offset. Control fields of 2 and 8 bytes lie at 0
    // and 2, and the first data field lies at 0 again.
    size_t& at = offset[f.record_type];
    if (at + f.length > file.record_length) return false;
    set_field_bytes(e, buffer + at);
    at += f.length;
    if (file.reference_flag == 0 && has_old_value(f)) {
      set_field_old_value(e, old_area + old_offset);
      old_offset += f.length;
      // A key field described as already changed starts as unchanged too.
      e.changed = f.changed == kChangedPrimary ? kChangedPrimary : kChangedNo;
    }
  }
  return set_field_list(*entry, list);
}

}  // namespace

int16_t open_file_by_hand(const HandFile& file, int16_t open_mode, int16_t* handle) {
  *handle = -1;
  // Checked before the open, so there is nothing to close on this path.
  if (file.keys.size() > static_cast<size_t>(kKeyTableSize) || file.record_length == 0) {
    return kit_status::kBadParameters;
  }
  std::vector<char> name(file.path.begin(), file.path.end());
  name.push_back(0);
  int16_t opened = -1;
  const int16_t result = sys_open(name.data(), open_mode, &opened);
  if (result != 0) return result;

  OpenFileEntry entry;
  entry.record_length = file.record_length;
  entry.file_number = file.file_number;
  entry.reference_flag = file.reference_flag;
  copy_code(entry.module_code, file.module, sizeof entry.module_code);
  copy_code(entry.company_code, file.company, sizeof entry.company_code);
  entry.file_kind = file.file_kind;
  for (size_t k = 0; k < file.keys.size(); ++k) entry.keys[k] = file.keys[k];
  if (!build_field_list(file, &entry) || enter_open_file(opened, entry) != 0) {
    sys_close(opened);
    return kit_status::kBadParameters;
  }
  *handle = opened;
  return 0;
}

void close_file_by_hand(int16_t handle) {
  // The entry goes first, so the table never names a handle that is already closed.
  remove_open_file(handle);
  sys_close(handle);
}

uint8_t* hand_record_buffer(int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr || entry->file_kind != kDataFileKind) return nullptr;
  // build_field_list puts the first field of each record type at offset 0, so that field's bytes
  // begin where the buffer does.
  const FieldEntry* first = field_entry_in_list(field_list(*entry), 0, 0);
  return first != nullptr ? field_bytes(*first) : nullptr;
}
