/*
 * Swaps an environment variable and puts it back, copying the old value first because setenv may
 * invalidate getenv's pointer.
 */
#include "scoped_variable.h"

#include <cstdlib>

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  if (const char* before = std::getenv(name)) {
    had_ = true;
    saved_ = before;
  }
  setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (had_) {
    setenv(name_.c_str(), saved_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}
