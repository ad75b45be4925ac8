// The kit's writer of new record files on a disk that fills up while it
// writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "record_file_writer.h"
#include "system/station_startup.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

// Writes the file in a child process whose files may not grow past limit
// bytes (writes beyond it fail with EFBIG, as they fail with ENOSPC on a
// full disk). Returns the writer's status as the child's exit code.
int write_with_file_size_limit(rlim_t limit, const std::string& file, RecordFileShape shape) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) _exit(90);
    _exit(static_cast<int>(write_record_file(file, shape)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(DiskFullWriter, AFileCreatedOnAFullDiskAnswers4) {
  if (!system_check_done()) check_system();
  TempDir dir;
  const std::string file = dir.file("QXPR0101.DAT");
  EXPECT_EQ(write_with_file_size_limit(1000, file, RecordFileShape{64, 100}),
            status::kDiskFull);
}

}  // namespace
