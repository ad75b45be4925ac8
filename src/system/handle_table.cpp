/*
 * Keeps one global table of handle slots, where a slot's kind alone decides whether file_slot
 * hands it out or free_handle offers it.
 */
#include "system/handle_table.h"

#include <cstddef>

namespace {
HandleTable g_handle_table;

// Cuts text to capacity - 1 characters: "ABCDE" in a 5-byte field becomes "ABCD". Null gives an
// empty label; capacity must be at least 1 for the terminator.
void copy_label(char* target, size_t capacity, const char* text) {
  size_t n = 0;
  if (text != nullptr) {
    while (n + 1 < capacity && text[n] != 0) {
      target[n] = text[n];
      ++n;
    }
  }
  target[n] = 0;
}
}  // namespace

HandleTable::HandleTable() {
  for (int h = 0; h < 3; ++h) {
    slots[h].kind = HandleKind::Console;
    slots[h].fd = h;
  }
  // Not Closed, so free_handle passes over 3 until its slot is cleared.
  slots[3].kind = HandleKind::Auxiliary;
  slots[kPrinterHandle].kind = HandleKind::Printer;
}

HandleTable& handle_table() { return g_handle_table; }

HandleSlot* file_slot(int16_t handle) {
  if (handle < 0 || handle >= kHandleCount) return nullptr;
  HandleSlot& slot = g_handle_table.slots[handle];
  return slot.kind == HandleKind::File ? &slot : nullptr;
}

// Reserves nothing: until the slot's kind changes, the next call returns the same handle.
int16_t free_handle() {
  for (int16_t h = 0; h < kHandleCount; ++h) {
    if (g_handle_table.slots[h].kind == HandleKind::Closed) return h;
  }
  return -1;
}

void clear_slot(HandleSlot& slot) {
  slot.kind = HandleKind::Closed;
  slot.fd = -1;
  slot.position = 0;
  slot.read_only = false;
  slot.module_code[0] = 0;
  slot.company_code[0] = 0;
  slot.file_number = 0;
  slot.held.clear();
}

void sys_set_handle_label(int16_t handle, const char* module_code, const char* company_code,
                          int16_t file_number) {
  HandleSlot* slot = file_slot(handle);
  // Console, printer and closed handles carry no label; the call is ignored.
  if (slot == nullptr) return;
  copy_label(slot->module_code, sizeof slot->module_code, module_code);
  copy_label(slot->company_code, sizeof slot->company_code, company_code);
  slot->file_number = file_number;
}
