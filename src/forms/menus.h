// The one-line menu of a program on the prompt line (row 22): "Select-
// Quit," and the items, answered by typing the beginning of an item, Q for
// Quit, a program jump (P and a program number, or P, a module code and a
// number) or, in a menu whose last item starts with '#', a number.
//
// Quit and program jumps leave the program through goto_program, one of
// the few calls from the forms up into program control.
#pragma once

#include <cstdint>

// What Quit does.
constexpr int16_t kQuitToModuleMenu = 0;   // go to the module menu (P00)
constexpr int16_t kQuitReturns = 1;        // return 0
constexpr int16_t kQuitToProductMenu = 2;  // go to the product menu
constexpr int16_t kQuitReturnsNoJumps = 3; // return 0; program jumps are refused

// The prompt is shown cut to this many characters.
constexpr int kMenuPromptLimit = 64;
constexpr int kMenuAnswerLength = 15;

// Sites and messages of the menu.
constexpr int16_t kSiteMenuJump = 21;
constexpr int16_t kMessageJumpRefused = 413;

// items[1] to items[count] are the item texts (items[0] is not used). An
// item starting with 'P' is the menu's P item (the first such one): an
// answer that begins its text chooses it, any other answer starting with P
// is a program jump. A last item starting with '#' makes the menu take
// numbers. Returns the item chosen (1 to count), count + n for a number n
// (0 to 99) typed in a '#' menu, or 0 for Quit in quit modes 1 and 3. In
// quit modes 0 and 2 Quit leaves the program and does not return.
int16_t menu_select(const char* const* items, int16_t count, int16_t quit_mode);
