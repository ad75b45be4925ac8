// The navigation prompt, reached by Ctrl-Z from the start of any input:
// Abort (back to the input), Quit (leave the system), Product menu or
// Module menu. Its answers leave through goto_program and fatal_exit, calls
// from the forms up into program control.
#pragma once

#include <cstdint>

// on_screen 1 shows the prompt on line 23; 0 writes it to the console as a
// plain line (while a report scrolls). Reads one key, capital or small: A
// returns 0 with the window level as it was; Q clears the screen and ends
// the process in order; P goes to the product menu; M to the module menu
// (the product menu inside the product menu's own module); any other key
// rings the bell and asks again.
int16_t navigation_prompt(int16_t on_screen);
