// The decimals of a class taken from a module's decimals string.
#include "forms/decimals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Case {
  uint8_t decimals_class;
  bool found;
  uint8_t places;  // what *places holds afterwards
};

TEST(Decimals, ClassDecimals) {
  const uint8_t string[kDecimalsClasses] = {2, 3, 1, 0, 4};
  constexpr uint8_t kUntouched = 9;
  const Case cases[] = {
      {0, false, kUntouched},  // a field without a class keeps its decimals
      {1, true, 2},
      {2, true, 3},
      {4, true, 0},
      {5, true, 4},
      {6, false, kUntouched},  // past the string
      {255, false, kUntouched},
  };
  for (const Case& c : cases) {
    uint8_t places = kUntouched;
    EXPECT_EQ(class_decimals(c.decimals_class, string, &places), c.found) << int{c.decimals_class};
    EXPECT_EQ(places, c.places) << int{c.decimals_class};
  }
}

}  // namespace
