#include "system/program_navigator.h"

namespace {
ProgramNavigator g_navigator = nullptr;
}  // namespace

void set_program_navigator(ProgramNavigator navigator) { g_navigator = navigator; }

void leave_for_program(const char* name) {
  if (g_navigator != nullptr) g_navigator(name);
}
