// The output destination's state. Only output_destination.cpp writes it;
// the report lines and pages and the programs read it through the
// operations of output_destination.h. Tests may include this header to look
// at the state or to set a case up.
#pragma once

#include <cstdint>

#include "reports/output_destination.h"

struct OutputState {
  char file_name[kOutputFileNameLength + 1] = "";
  int16_t printer_number = 0;
  int16_t printer_mode = 0;           // with destination 'C'
  int16_t lines_on_page = 0;          // lines sent since the last new page
  uint8_t printer_config[kPrinterRecordLength] = {};
  // Screen output has begun (begin_output) and is not yet ended
  // (finish_report): the recording counter and the configuration loaded
  // flag are lowered once and raised once.
  uint8_t screen_output_active = 0;
};

OutputState& output_state();
