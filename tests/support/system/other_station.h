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
//
// A station that must not hold its lock for ever when a test goes wrong is
// given a bound: when no command comes within it, the station runs its next
// step by itself and ends. A StationFlag made before the station is shared
// with it, so a step can mark what it did (the moment it lets go, say) and
// the test can see whether a call returned before or after that mark.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>

class OtherStation {
 public:
  // steps(n) runs step n (1, 2, ...) in the child; its result, 0 to 127,
  // comes back to the test.
  explicit OtherStation(std::function<int(int)> steps);
  // As above, but when no command comes within bound_ms the child runs its
  // next step unasked and ends.
  OtherStation(std::function<int(int)> steps, int bound_ms);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  // Runs the next step and waits for its result; -100 when the station
  // is gone (a bounded station may have ended by itself).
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

// One flag in memory that a forked station shares with the test: set in
// one process, seen in the other. Make it before the station.
class StationFlag {
 public:
  StationFlag();
  ~StationFlag();
  StationFlag(const StationFlag&) = delete;
  StationFlag& operator=(const StationFlag&) = delete;

  void set();
  bool is_set() const;

 private:
  std::atomic<int>* value_ = nullptr;
};
