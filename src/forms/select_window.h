// The select window: F6 in a field with a look-up lists the records of a
// data file and puts the key of the one taken into the field's text.
#pragma once

#include <cstdint>
#include <span>

struct ScreenEntry;

// Mode 0 only probes: 0 when the field has a usable select window, 45
// otherwise; nothing is shown. Mode 1 opens the window: 0 when an entry was
// chosen (its key text is copied into text), 45 when the user quit or the
// window could not be used.
int16_t select_window(ScreenEntry* entry, std::span<char> text, int16_t mode);
