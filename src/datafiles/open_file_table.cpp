// The open-file table and the field lists it points to.
#include <cstring>

#include "datafiles/definitions.h"
#include "datafiles/index_internal.h"
#include "datafiles/record_file.h"
#include "system/format.h"
#include "system/heap.h"

namespace {

// One slot per handle; a slot counts as in use while its module code is not empty.
OpenFileTable g_open_files;

// A heap address as a 16-bit arena offset; 0 for anything outside the arena.
uint16_t arena_position(void* address) {
  const uint32_t offset = heap_offset(address);
  // The set_ functions below take 0 as failure, so offset 0 cannot stand for a usable address.
  return offset <= 0xFFFF ? static_cast<uint16_t>(offset) : 0;
}

// Codes compare as texts of at most their field width.
bool same_code(const char* a, const char* b, size_t width) { return std::strncmp(a, b, width) == 0; }

void copy_code(char* target, const char* source, size_t capacity) {
  size_t n = 0;
  // The length test comes first, so no more than capacity - 1 characters of source are read, even
  // when a code fills its field without a final zero. With capacity 5 at most 4 are taken.
  while (n + 1 < capacity && source[n] != 0) {
    target[n] = source[n];
    ++n;
  }
  target[n] = 0;
}

}  // namespace

FieldEntry end_field_entry() { return FieldEntry{}; }

uint8_t* field_bytes(const FieldEntry& entry) {
  return static_cast<uint8_t*>(heap_pointer(entry.buffer_position));
}

uint8_t* field_old_value(const FieldEntry& entry) {
  return static_cast<uint8_t*>(heap_pointer(entry.old_value_position));
}

// On false the entry has already lost its earlier position and holds 0.
bool set_field_bytes(FieldEntry& entry, void* address) {
  entry.buffer_position = arena_position(address);
  return entry.buffer_position != 0;
}

bool set_field_old_value(FieldEntry& entry, void* address) {
  entry.old_value_position = arena_position(address);
  return entry.old_value_position != 0;
}

// A record type or field number of 0 matches any, and the first match in list order is returned.
// The loop has no other bound than the end entry, so a list must be closed with one.
FieldEntry* field_entry_in_list(FieldEntry* list, int16_t record_type, uint16_t field_number) {
  if (list == nullptr) return nullptr;
  for (FieldEntry* entry = list; !is_end_entry(*entry); ++entry) {
    if ((record_type == 0 || entry->record_type == record_type) &&
        (field_number == 0 || entry->field_number == field_number)) {
      return entry;
    }
  }
  return nullptr;
}

OpenFileTable& open_file_table() { return g_open_files; }

// The pointer leads into the table itself, so changes made through it are seen by later look-ups.
OpenFileEntry* open_file_entry(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount) return nullptr;
  OpenFileEntry& entry = g_open_files.entries[handle];
  return entry.module_code[0] != 0 ? &entry : nullptr;
}

FieldEntry* field_list(const OpenFileEntry& entry) {
  return static_cast<FieldEntry*>(heap_pointer(entry.field_list));
}

bool set_field_list(OpenFileEntry& entry, FieldEntry* list) {
  entry.field_list = arena_position(list);
  return entry.field_list != 0;
}

int16_t enter_open_file(int16_t handle, const OpenFileEntry& entry) {
  if (handle < 0 || handle >= kHandleCount) return status::kBadHandle;
  OpenFileEntry& slot = g_open_files.entries[handle];
  slot = entry;
  // What searches kept belongs to the file the handle named before.
  forget_kept_leaf(handle);
  forget_field_positions(handle);
  // The codes are texts; make sure they end inside their fields.
  slot.module_code[sizeof slot.module_code - 1] = 0;
  slot.company_code[sizeof slot.company_code - 1] = 0;
  // The label takes the codes as texts, so this must come after they are terminated.
  sys_set_handle_label(handle, slot.module_code, slot.company_code, slot.file_number);
  return 0;
}

void remove_open_file(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount) return;
  g_open_files.entries[handle] = OpenFileEntry{};
  forget_kept_leaf(handle);
  forget_field_positions(handle);
  sys_set_handle_label(handle, "", "", 0);
}

void clear_open_file_table() {
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    // Goes through remove_open_file so that kept leaves, field positions and handle labels are
    // dropped with the entries.
    if (g_open_files.entries[handle].module_code[0] != 0) remove_open_file(handle);
  }
}

// Null both when the handle is not open and when no entry has the record type; type 0 gives the
// first entry of the list.
FieldEntry* first_field_entry(int16_t handle, int16_t record_type) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return nullptr;
  return field_entry_in_list(field_list(*entry), record_type, 0);
}

// The company code 00 accepts an entry of any company. With several matches the lowest handle
// wins; -1 means none.
int16_t find_open_file(const char* module_code, const char* company_code, int16_t file_number) {
  const bool any_company = std::strcmp(company_code, "00") == 0;
  for (int16_t handle = 0; handle < kHandleCount; ++handle) {
    const OpenFileEntry& entry = g_open_files.entries[handle];
    if (entry.module_code[0] == 0) continue;
    if (entry.file_number != file_number) continue;
    if (!same_code(entry.module_code, module_code, 4)) continue;
    if (!any_company && !same_code(entry.company_code, company_code, 2)) continue;
    return handle;
  }
  return -1;
}

void record_file_name(int16_t handle, char* text, int capacity) {
  if (capacity <= 0) return;
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) {
    text[0] = 0;
    return;
  }
  // Each buffer has one place more than the characters it takes, for the final zero. Module ABC,
  // company 01 and file number 5 give ABC0105.DAT.
  char module[5];
  char company[3];
  copy_code(module, entry->module_code, sizeof module);
  copy_code(company, entry->company_code, sizeof company);
  format_to_buffer(std::span<char>(text, static_cast<size_t>(capacity)), "%s%s%02d.DAT", module,
                   company, entry->file_number);
}
