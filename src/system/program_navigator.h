// Leaving the running program for another one. Module navigation, which
// turns a name into a program and leaves through the dispatch point, sits
// at the top of the house (control); it registers its routine here at
// start-up so that every layer below can name a successor without
// including it.
#pragma once

using ProgramNavigator = void (*)(const char* name);

void set_program_navigator(ProgramNavigator navigator);

// Goes to the named program through the registered navigator: "MAINMENU",
// "Pnn" or "Pmmmmnn" do not return; a name of any other length, or no
// navigator registered, returns at once.
void leave_for_program(const char* name);
