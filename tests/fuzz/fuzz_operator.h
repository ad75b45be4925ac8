// The operator of the fuzz targets that run a reader inside a program:
// keys typed on waits only (a look-ahead sees none, so a message window
// throws none away); once the typed keys are used up, every wait gets
// Enter, so that no prompt waits for ever.
#pragma once

#include "virtual_terminal.h"

class OperatorTerminal : public VirtualTerminal {
 public:
  int read_byte(int timeout_ms) override {
    if (timeout_ms == 0) return -1;
    const int byte = VirtualTerminal::read_byte(timeout_ms > 0 ? timeout_ms : 1);
    if (byte >= 0 || timeout_ms > 0) return byte;
    return '\r';
  }
};
