// The line editor's state; not for use outside the line editor (tests
// reset it).
#pragma once

#include <cstdint>

struct LineEditorState {
  // Set while the calculator runs, so that Ctrl-C inside it (the calculator
  // reads its keys through edit_line) does not start a second one.
  int16_t calculator_active = 0;
};

LineEditorState& line_editor_state();
