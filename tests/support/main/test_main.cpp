// The main of every test program: the layers are connected as the real
// start-up connects them, so record files report through the numbered
// messages and fatal ends reach the program's exit.
//
// A program under test that leaves through exit() (a fatal end, a file
// that cannot be opened, the navigation's way out) ends the whole test
// program in the middle of a test: gtest would print nothing more, and the
// exit status 0 would count as a pass. Such an end fails instead, naming
// the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "control/startup.h"

namespace {

pid_t g_test_process = 0;

void fail_an_exit_inside_a_test() {
  // A forked station or a death test's child ends as it will.
  if (getpid() != g_test_process) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return;
  std::fprintf(stderr, "\nthe test program ended inside the test %s.%s: a failure\n",
               test->test_suite_name(), test->name());
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  g_test_process = getpid();
  std::atexit(fail_an_exit_inside_a_test);
  connect_layers();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
