#include "datafiles/byte_helpers.h"

#include <cstring>

void fill_bytes(void* target, uint8_t value, size_t count) {
  if (count > 0) std::memset(target, value, count);
}

void copy_bytes_forward(void* target, const void* source, size_t count) {
  // memmove gives the front-to-back result wherever a forward copy is
  // defined, and a sound one for the other overlaps as well.
  if (count > 0) std::memmove(target, source, count);
}

bool is_blank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (*text != ' ') return false;
  }
  return true;
}

int16_t is_blank_text(const char* text) { return is_blank(text) ? -1 : 0; }
