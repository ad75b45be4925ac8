/*
 * Registers an atexit handler that turns an exit during a running gtest test into status 1.
 */
#include "exit_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

pid_t g_guarded_process = 0;

void fail_an_exit_inside_a_test() {
  if (getpid() != g_guarded_process) return;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return;
  std::fprintf(stderr, "\nthe test program ended inside the test %s.%s: a failure\n",
               test->test_suite_name(), test->name());
  std::fflush(stderr);
  // _exit skips the remaining exit handlers and the stdio flushing, hence the flush of stderr
  // before it.
  _exit(1);
}

}  // namespace

void guard_exits_inside_tests() {
  if (g_guarded_process != 0) return;
  g_guarded_process = getpid();
  std::atexit(fail_an_exit_inside_a_test);
}
