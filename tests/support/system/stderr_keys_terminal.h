// A terminal for death tests: keys as the virtual terminal types them, and
// every byte written goes to stderr as well, where EXPECT_EXIT's pattern
// can see it after the process has ended.
#pragma once

#include <unistd.h>

#include <cstddef>

#include "virtual_terminal.h"

class StderrKeysTerminal : public VirtualTerminal {
 public:
  void write(const char* bytes, size_t count) override {
    ssize_t ignored = ::write(2, bytes, count);
    (void)ignored;
    VirtualTerminal::write(bytes, count);
  }
};
