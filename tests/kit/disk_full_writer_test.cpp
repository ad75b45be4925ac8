// The kit's writer of new record files on a disk that fills up while it
// writes.
#include <gtest/gtest.h>

#include <string>

#include "file_size_limit.h"
#include "record_file_writer.h"
#include "system/station_startup.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

TEST(DiskFullWriter, AFileCreatedOnAFullDiskAnswers4) {
  if (!system_check_done()) check_system();
  TempDir dir;
  const std::string file = dir.file("QXPR0101.DAT");
  // Files may not grow past 1000 bytes: writes beyond fail with EFBIG, as
  // they fail with ENOSPC on a full disk.
  const int code = with_file_size_limit(1000, [&file] {
    return static_cast<int>(write_record_file(file, RecordFileShape{64, 100}));
  });
  EXPECT_EQ(code, status::kDiskFull);
}

}  // namespace
