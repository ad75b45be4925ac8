/*
 * Asks a one-key question in a loop: each pass draws the prompt, waits for a key and wipes the
 * prompt before acting on the answer. The window level stays suspended throughout and is put back
 * only on Abort, the one answer that returns to the caller. on_screen selects the message row or
 * plain console output for drawing and wiping alike.
 */
#include "forms/navigation_prompt.h"

#include <cstring>

#include "forms/header.h"
#include "system/process_context.h"
#include "system/program_navigator.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup.h"

namespace {

constexpr int kBell = 7;
constexpr int kBackspace = 8;

constexpr const char* kProductMenuModule = "ZALL";

void ask(int16_t on_screen) {
  const uint8_t fill = station_byte(station::kFillChar);
  if (on_screen) {
    clear_line(kMessageRow);
    // The backspace puts the cursor back on the fill character.
    print_at(kMessageRow, 0, kAttrNormal, "Abort exit, Quit, Product menu, Module menu:%c%c", fill,
             kBackspace);
  } else {
    format_to_console("\nAbort exit, Quit, Product menu, Module menu:%c", fill);
  }
}

void take_down(int16_t on_screen) {
  if (on_screen) {
    clear_line(kMessageRow);
  } else {
    // 70 blanks cover the 44 characters of the prompt and its fill character, and the last return
    // leaves the cursor at column 0.
    format_to_console("\r%70r\r", ' ');
  }
}

}  // namespace

int16_t navigation_prompt(int16_t on_screen) {
  const int16_t saved_level = suspend_window_level();
  set_attribute(kAttrNormal);

  for (;;) {
    ask(on_screen);
    const int16_t key = get_key(0);
    take_down(on_screen);
    switch (key) {
      case 'A':
      case 'a':
        resume_window_level(saved_level);
        return 0;
      case 'Q':
      case 'q':
        draw_header(kHeaderClearOnly);
        fatal_end(0);
      case 'P':
      case 'p':
        leave_for_program("MAINMENU");
        break;
      case 'M':
      case 'm':
        leave_for_program(std::strcmp(program_identity().module_code, kProductMenuModule) == 0 ? "MAINMENU"
                                                                                          : "P00");
        break;
      default:
        put_char(kBell);
        flush_console();
        break;
    }
  }
}
