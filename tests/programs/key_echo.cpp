// A small program for the pseudo-terminal tests: it shows a ready line and
// a line of code page 437 line-drawing characters through the standard
// terminal device, then names each key byte it reads ("key 97") until it
// reads 'q', and ends with status 3. End of input ends it with status 2.
#include <cstdio>
#include <cstring>

#include "system/terminal.h"

namespace {

void show(const char* text) { terminal_device().write(text, std::strlen(text)); }

}  // namespace

int main() {
  show("key_echo ready\r\n");
  // Horizontal line, vertical line, top-left corner in code page 437.
  show("box \xC4\xB3\xDA end\r\n");
  for (;;) {
    const int byte = terminal_device().read_byte(-1);
    if (byte < 0) {
      show("end of input\r\n");
      return 2;
    }
    char line[32];
    std::snprintf(line, sizeof line, "key %d\r\n", byte);
    show(line);
    if (byte == 'q') return 3;
  }
}
