// The terminal device: where console bytes go and where key bytes come
// from. The screen layer talks only to this interface. Three devices exist:
// the real terminal (raw mode, restored on every way out), a pipe (bytes in,
// bytes out, for tests and scripts), and the virtual terminal of the tests.
#pragma once

#include <cstddef>

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Sends bytes exactly as the station's sequences and texts give them.
  virtual void write(const char* bytes, size_t count) = 0;
  // One key byte (0 to 255). timeout_ms < 0 waits without limit; 0 only
  // looks; otherwise waits at most that long. -1 when no byte came, and
  // also at end of input.
  virtual int read_byte(int timeout_ms) = 0;
  // Puts the device back as it was found (terminal modes).
  virtual void restore() {}
};

// The device in use. Until one is installed, the process's own standard
// input and output are opened on first use (a terminal or a pipe).
TerminalDevice& terminal_device();
// Installs a device (tests); nullptr returns to the standard one.
void install_terminal_device(TerminalDevice* device);
// Restores the standard device's terminal modes; used on every way out.
void restore_terminal();
