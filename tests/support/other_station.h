// Another station on the same files: a forked process that runs steps on
// command, so that a test can hold a lock in one station and see what the
// other gets. The child never returns into the test framework; it ends
// when the test's station object goes (or dies at die()), and the
// operating system releases what it held.
//
//   OtherStation other([&](int step) -> int {
//     if (step == 1) return sys_lock(7, 100, handle);
//     return sys_unlock(7, 100, handle);
//   });
//   ASSERT_EQ(other.next(), 0);  // the other station holds record 7
//   other.go();                  // it lets go while this station waits
//   ... a call that waits for the lock ...
//   EXPECT_EQ(other.result(), 0);
#pragma once

#include <sys/types.h>

#include <functional>

class OtherStation {
 public:
  // steps(n) runs step n (1, 2, ...) in the child; its result, 0 to 127,
  // comes back to the test.
  explicit OtherStation(std::function<int(int)> steps);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  // Runs the next step and waits for its result; -100 when the station
  // is gone.
  int next();
  // Starts the next step and returns at once: this station goes on while
  // the other runs it. result() waits for what it returned.
  void go();
  int result();
  // The other station dies without cleaning up.
  void die();

 private:
  pid_t pid_ = -1;
  int command_ = -1;
  int answer_ = -1;
};
