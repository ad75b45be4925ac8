#include "other_station.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <utility>

OtherStation::OtherStation(std::function<int(int)> steps) : OtherStation(std::move(steps), -1) {}

OtherStation::OtherStation(std::function<int(int)> steps, int bound_ms) {
  int to_child[2];
  int to_parent[2];
  if (pipe(to_child) != 0 || pipe(to_parent) != 0) ADD_FAILURE() << "pipe";
  pid_ = fork();
  if (pid_ == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    // One byte asks for the next step, one byte answers with its result.
    // With a bound, a wait that runs out runs the next step unasked.
    char command = 0;
    for (int step = 1;; ++step) {
      pollfd wait{to_child[0], POLLIN, 0};
      if (bound_ms >= 0 && poll(&wait, 1, bound_ms) == 0) {
        steps(step);
        break;
      }
      if (read(to_child[0], &command, 1) != 1 || command == 0) break;
      const char result = static_cast<char>(steps(step));
      if (write(to_parent[1], &result, 1) != 1) break;
    }
    _exit(0);
  }
  close(to_child[0]);
  close(to_parent[1]);
  command_ = to_child[1];
  answer_ = to_parent[0];
}

OtherStation::~OtherStation() {
  die();
  close(command_);
  close(answer_);
}

int OtherStation::next() {
  go();
  return result();
}

void OtherStation::go() {
  // A bounded station may have ended by itself: a command to it must fail
  // here, not end the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const char command = 1;
  if (pid_ <= 0 || write(command_, &command, 1) != 1) ADD_FAILURE() << "the other station is gone";
}

int OtherStation::result() {
  char result = -1;
  if (read(answer_, &result, 1) != 1) return -100;
  return result;
}

void OtherStation::die() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

StationFlag::StationFlag() {
  void* shared = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    ADD_FAILURE() << "mmap";
    return;
  }
  value_ = new (shared) std::atomic<int>(0);
}

StationFlag::~StationFlag() {
  if (value_ != nullptr) munmap(value_, sizeof(std::atomic<int>));
}

void StationFlag::set() {
  if (value_ != nullptr) value_->store(1);
}

bool StationFlag::is_set() const { return value_ != nullptr && value_->load() != 0; }
