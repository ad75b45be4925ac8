/*
 * Forwards a request to leave the program through one process-wide function pointer.
 */
#include "system/program_navigator.h"

namespace {

struct NavigatorState {
  ProgramNavigator navigator = nullptr;  // registered by control at start-up
};

NavigatorState g_navigation;

}  // namespace

// A later call replaces the earlier routine; nullptr unregisters it.
void set_program_navigator(ProgramNavigator navigator) { g_navigation.navigator = navigator; }

void leave_for_program(const char* name) {
  if (g_navigation.navigator != nullptr) g_navigation.navigator(name);
}
