// The navigation prompt, reached by Ctrl-Z from any input: Abort (back to
// the input), Quit (leave the system), Product menu or Module menu.
#pragma once

#include <cstdint>

// on_screen 1 shows the prompt on line 23; 0 writes it to the console as a
// plain line. Returns (0) only for Abort; the other answers leave the program.
int16_t navigation_prompt(int16_t on_screen);
