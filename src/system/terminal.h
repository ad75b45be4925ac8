// The terminal device: where console bytes go and where key bytes come
// from. The screen layer talks only to this interface. Three devices exist:
// the real terminal (raw mode, restored on every way out), a pipe (bytes in,
// bytes out, for tests and scripts), and the virtual terminal of the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TerminalDevice {
 public:
  virtual ~TerminalDevice() = default;
  // Sends bytes exactly as the station's sequences and texts give them.
  virtual void write(const char* bytes, size_t count) = 0;
  // One key byte (0 to 255). timeout_ms < 0 waits without limit; 0 only
  // looks; otherwise waits at most that long. -1 when no byte came, and
  // also at end of input.
  virtual int read_byte(int timeout_ms) = 0;
  // Puts the device back as it was found (terminal modes). The standard
  // device takes its raw mode again at the next key read.
  virtual void restore() {}
};

// The device in use. Until one is installed, the process's own standard
// input and output are opened on first use (a terminal or a pipe).
TerminalDevice& terminal_device();
// Installs a device (tests); nullptr returns to the standard one.
void install_terminal_device(TerminalDevice* device);
// Restores the standard device's terminal modes; used on every way out.
// What the screen layer and the standard device hold back goes out first,
// and a terminal left in the direct screen methods' colours gets its own.
void restore_terminal();
// Sends everything written so far: the direct screen methods' cells not yet
// shown, then what the standard device holds back for its next write. Key
// reads do this by themselves; pauses do it so that a station that waits
// shows why.
void flush_terminal();

// Code page 437 on a UTF-8 terminal. The station record and the data files
// hold line-drawing and accented characters of the DOS code page; a terminal
// whose locale is UTF-8 is sent their UTF-8 forms instead.
//
// The UTF-8 form of one byte (bytes below 128 are themselves): writes 1 to 3
// bytes to out and returns the count.
int cp437_to_utf8(uint8_t byte, char out[4]);
// True when the locale the variables name is UTF-8: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty decides (nullptr: unset).
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
// The bytes the standard device sends for the given output: unchanged, or
// with every byte of 128 and above in its UTF-8 form.
std::string encode_terminal_output(const char* bytes, size_t count, bool utf8);
