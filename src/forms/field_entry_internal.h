// Field entry's state; only the field entry files (field_entry.cpp,
// field_accept.cpp, field_checks.cpp) use it, and tests that set a case up.
#pragma once

#include <cstdint>

struct ScreenEntry;

struct FieldEntryState {
  // The field being entered (the walk of next_field moves it over the
  // entries it passes).
  ScreenEntry* current = nullptr;
  // What accept_field answered last.
  int16_t last_result = 0;
};

FieldEntryState& field_entry_state();
