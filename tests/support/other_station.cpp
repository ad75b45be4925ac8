/*
 * Forks a child that runs one step for each command byte it reads and answers each with a result
 * byte; next() is go() followed by result().
 */
#include "other_station.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

OtherStation::OtherStation(std::function<int(int)> steps) {
  int to_child[2];
  int to_parent[2];
  if (pipe(to_child) != 0 || pipe(to_parent) != 0) ADD_FAILURE() << "pipe";
  pid_ = fork();
  if (pid_ == 0) {
    close(to_child[1]);
    close(to_parent[0]);
    // One byte asks for the next step, one byte answers with its result.
    char command = 0;
    for (int step = 1; read(to_child[0], &command, 1) == 1 && command != 0; ++step) {
      const char result = static_cast<char>(steps(step));
      if (write(to_parent[1], &result, 1) != 1) break;
    }
    _exit(0);
  }
  // Each side closes the pipe ends it does not use. With the answer pipe's write end left open
  // here, result() would wait for ever after the child's death instead of reading the end of the
  // pipe and returning -100.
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
