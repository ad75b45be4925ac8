// The main of every test program: the layers are connected as the real
// start-up connects them, so record files report through the numbered
// messages and fatal ends reach the program's exit.
#include <gtest/gtest.h>

#include "control/startup.h"

int main(int argc, char** argv) {
  connect_layers();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
