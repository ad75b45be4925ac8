// Made-up employees for qxkit synth: employee i of a seed is always the
// same person, whatever else is generated, so that a synthetic office is
// the same bytes every time it is made for the same seed and size.
#pragma once

#include <cstdint>

#include "demo_company.h"

// A small, fast generator whose numbers are the same on every platform
// (the standard library's distributions are not).
class DemoRandom {
 public:
  explicit DemoRandom(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // A whole number from low to high, both included.
  int64_t between(int64_t low, int64_t high);
  // True with the chance percent / 100.
  bool chance(int percent);

 private:
  uint64_t state_;
};

// Employee index (0-based) of the office: number index + 1 written with
// six digits, a name, an address in the county, a department of the
// office, pay and leave as employees.toml describes them, and one to four
// history entries over the two years up to the office's as-of date.
DemoEmployee synthetic_employee(const DemoCompany& office, uint64_t seed, int64_t index);
