// The main of every test program above the system layer: the layers are
// connected as the real start-up connects them, so record files report
// through the numbered messages and fatal ends reach the program's exit,
// and an exit inside a test fails it (exit_guard.h).
#include <gtest/gtest.h>

#include "control/startup.h"
#include "exit_guard.h"

int main(int argc, char** argv) {
  guard_exits_inside_tests();
  connect_layers();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
