// A disk that fills up in the middle of a write, and the fault hook that
// the crash tests use to stand for it and for a station switched off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "system/station_startup.h"
#include "system/fault_hook.h"
#include "system/file_size.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

class DiskFullTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!system_check_done()) check_system();
    path_ = dir_.file("DATA.DAT");
    ASSERT_EQ(sys_create(path_.data(), kOpenShared, &handle_), 0);
  }
  void TearDown() override {
    disarm_fault_hook();
    sys_close(handle_);
  }

  TempDir dir_;
  std::string path_;
  int16_t handle_ = -1;
};

// The write that reaches the limit half way moves the bytes below it and
// then fails: disk full (4), not a short transfer (5).
TEST_F(DiskFullTest, AWriteCutShortByAFullDiskAnswers4) {
  const int code = with_file_size_limit(96, [this] {
    const std::vector<uint8_t> record(64, 'x');
    if (sys_write(record.data(), 0, 64, handle_) != 0) return 80;
    return static_cast<int>(sys_write(record.data(), 1, 64, handle_));
  });
  EXPECT_EQ(code, status::kDiskFull);
  EXPECT_EQ(file_contents(path_).size(), 96u);
}

// Three writes of 8 bytes to records 0, 1 and 2 under each plan.
TEST_F(DiskFullTest, FaultHookPlans) {
  struct Case {
    const char* name;
    FaultPlan plan;
    std::vector<int16_t> answers;
    std::string file;  // what the file then holds
  };
  const Case cases[] = {
      {"a plan for locks leaves writes alone", {FaultPoint::Lock, 1, FaultAction::Fail, EACCES},
       {0, 0, 0}, "aaaaaaaabbbbbbbbcccccccc"},
      {"the second write fails once, after half its bytes",
       {FaultPoint::Write, 2, FaultAction::Fail, ENOSPC},
       {0, 4, 0}, std::string("aaaaaaaabbbb\0\0\0\0cccccccc", 24)},
      {"from the second write on the disk stays full",
       {FaultPoint::Write, 2, FaultAction::Fail, ENOSPC, true},
       {0, 4, 4}, "aaaaaaaabbbb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(truncate(path_.c_str(), 0), 0);
    arm_fault_hook(c.plan);
    std::vector<int16_t> answers;
    int32_t record = 0;
    for (const char fill : {'a', 'b', 'c'}) {
      const std::string bytes(8, fill);
      answers.push_back(sys_write(bytes.data(), record++, 8, handle_));
    }
    disarm_fault_hook();
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(file_contents(path_), c.file);
  }
}

TEST_F(DiskFullTest, FaultHookFailsTheKthLock) {
  arm_fault_hook({FaultPoint::Lock, 2, FaultAction::Fail, EACCES});
  EXPECT_EQ(sys_lock(1, 8, handle_), 0);
  EXPECT_EQ(sys_lock(2, 8, handle_), status::kLocked);
  EXPECT_EQ(sys_lock(3, 8, handle_), 0);
  EXPECT_EQ(fault_hook_calls(), 3);
  disarm_fault_hook();
  for (int32_t r = 1; r <= 3; ++r) sys_unlock(r, 8, handle_);
}

// Kill ends the process before the k-th write moves a byte.
TEST_F(DiskFullTest, FaultHookKillsAtTheKthWrite) {
  const pid_t child = fork();
  if (child == 0) {
    arm_fault_hook({FaultPoint::Write, 2, FaultAction::Kill});
    const std::string bytes(8, 'k');
    sys_write(bytes.data(), 0, 8, handle_);
    sys_write(bytes.data(), 1, 8, handle_);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(file_contents(path_), std::string(8, 'k'));
}

TEST_F(DiskFullTest, FileSize) {
  int64_t size = -1;
  const std::string bytes(40, 'z');
  ASSERT_EQ(sys_write(bytes.data(), 0, 40, handle_), 0);
  EXPECT_EQ(sys_file_size(handle_, &size), 0);
  EXPECT_EQ(size, 40);
  EXPECT_EQ(sys_file_size(19, &size), status::kBadHandle);
}

}  // namespace
