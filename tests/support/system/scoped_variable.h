// An environment variable set for the lifetime of the object: the value it
// had before (or its absence) comes back when the object goes, so that one
// test's directories never leak into the next.
//
//   ScopedVariable auser("AUSER", directory);
#pragma once

#include <string>

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string saved_;
};
