// The report formats' state; only the report formats file and the report
// chooser use it, and tests that reset it or look at it. Other modules go
// through the operations of report_formats_file.h.
#pragma once

#include <cstdint>

#include "forms/report_formats_file.h"

struct ReportFormatsState {
  // The report the loader and the report lines work on, with the current
  // program's number; 0 when none is chosen.
  uint8_t report_number = 0;
  // From the loaded report's header.
  uint8_t page_length = 0;
  uint8_t line_width = 0;
  uint8_t bottom_lines = 0;
  // choose_report: the lowest and highest report numbers listed so far.
  int16_t lowest_shown = 1;
  int16_t highest_shown = 0;
  // The program variables choose_report binds to screen 2 fields 1 and 2
  // (number and title of a listed report) and screen 3 field 1 (the
  // answer). They live here: the bindings outlast the call.
  alignas(8) char listed_number[kFieldTextSize] = {};
  alignas(8) char listed_title[kFieldTextSize] = {};
  alignas(8) char answer[kFieldTextSize] = {};
};

ReportFormatsState& report_formats_state();
