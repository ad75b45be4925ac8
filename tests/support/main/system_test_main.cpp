// The main of the system layer's test programs: no layer above is there to
// connect; an exit inside a test fails it (exit_guard.h).
#include <gtest/gtest.h>

#include "exit_guard.h"

int main(int argc, char** argv) {
  guard_exits_inside_tests();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
