// Create, open, delete, close, read, write and seek through the service
// table, on real files in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <deque>
#include <vector>

#include "system/station_startup.h"
#include "system/handle_table.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before the caller goes on.
void put_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class FileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("AUSER");
    unsetenv("APROGS");
    unsetenv("AFILES");
    unsetenv("OSTYPE");
    if (startup_state().system_checked == 0) check_system();
  }
  void TearDown() override {
    // Closes each number, opened or not, and ignores the answers, since a free handle gives
    // kBadHandle. Tests may therefore end with files still open; without this loop the next test
    // would not find the table free. It runs before dir_ is destroyed.
    for (int16_t h = 0; h < kHandleCount; ++h) sys_close(h);
  }

  // A writable copy of a name: the operations change names in place.
  char* name(const std::string& file) {
    names_.push_back(dir_.file(file));
    // Earlier pointers stay good while more names are added, because push_back on a deque does not
    // move its elements. With a vector, a test that looks at a name after adding another could
    // read freed memory.
    return names_.back().data();
  }

  TempDir dir_;
  std::deque<std::string> names_;  // stable addresses
};

TEST_F(FileOperationsTest, StartUpClosesHandleThreeSoTheFirstFileGetsIt) {
  int16_t h = -1;
  ASSERT_EQ(sys_create(name("A.DAT"), kOpenExclusive, &h), 0);
  EXPECT_EQ(h, 3);
  // Noted before the close, so that the system can be asked about the descriptor itself
  // afterwards.
  const int fd = handle_table().slots[3].fd;
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sys_close(3), 0);
  // Really closed: the descriptor is gone and the handle is free.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(sys_close(3), status::kBadHandle);
}

TEST_F(FileOperationsTest, ConsoleAndPrinterHandlesAreNeverClosed) {
  for (int16_t h : {0, 1, 2, 4}) {
    EXPECT_EQ(sys_close(h), 0) << h;
  }
  EXPECT_EQ(handle_table().slots[4].kind, HandleKind::Printer);
  EXPECT_EQ(handle_table().slots[1].kind, HandleKind::Console);
  EXPECT_EQ(fcntl(1, F_GETFD) >= 0, true);
  // 19 is inside the table but holds no file; 20 and -1 lie outside it. The answer is the same for
  // all three.
  EXPECT_EQ(sys_close(19), status::kBadHandle);
  EXPECT_EQ(sys_close(20), status::kBadHandle);
  EXPECT_EQ(sys_close(-1), status::kBadHandle);
}

TEST_F(FileOperationsTest, CapitalsGoIntoTheFileNamePartOnly) {
  // The directory really is in small letters, so on a case-sensitive file system the create
  // succeeds only if this part of the path is left alone.
  ASSERT_EQ(mkdir(dir_.file("lower").c_str(), 0777), 0);
  char* n = name("lower/emp01.dat");
  int16_t h = -1;
  ASSERT_EQ(sys_create(n, kOpenShared, &h), 0);
  EXPECT_EQ(std::string(n), dir_.file("lower/EMP01.DAT"));
  EXPECT_TRUE(exists(dir_.file("lower/EMP01.DAT")));
  sys_close(h);
  EXPECT_EQ(sys_open(name("lower/Emp01.Dat"), kOpenShared, &h), 0);
  sys_close(h);
  EXPECT_EQ(sys_delete(name("lower/emp01.dat")), 0);
  EXPECT_FALSE(exists(dir_.file("lower/EMP01.DAT")));
}

TEST_F(FileOperationsTest, CreateOfAnExistingFile) {
  put_file(dir_.file("OLD.DAT"), "keep me");
  // Starts at a value that looks like a handle, so the -1 below must come from the failed call.
  int16_t h = 7;
  // Shared: "exists", and the file is left as it was.
  EXPECT_EQ(sys_create(name("OLD.DAT"), kOpenShared, &h), status::kExists);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(file_contents(dir_.file("OLD.DAT")), "keep me");
  // Exclusive (any non-zero mode): emptied and held alone.
  ASSERT_EQ(sys_create(name("OLD.DAT"), 5, &h), 0);
  EXPECT_EQ(file_contents(dir_.file("OLD.DAT")), "");
  int16_t other = -1;
  // Both handles belong to one process and must still exclude each other. A traditional fcntl
  // record lock would not do that, as it does not conflict within its own process.
  EXPECT_EQ(sys_open(name("OLD.DAT"), kOpenShared, &other), status::kInUse);
  EXPECT_EQ(other, -1);
}

TEST_F(FileOperationsTest, ExclusiveCreateNeverEmptiesAFileInUse) {
  put_file(dir_.file("USED.DAT"), "data of another station");
  int16_t holder = -1;
  ASSERT_EQ(sys_open(name("USED.DAT"), kOpenShared, &holder), 0);
  int16_t h = -1;
  EXPECT_EQ(sys_create(name("USED.DAT"), kOpenExclusive, &h), status::kInUse);
  EXPECT_EQ(h, -1);
  // The text survives only if the conflict is found before the file is emptied. A plain open with
  // O_TRUNC would already have cut it.
  EXPECT_EQ(file_contents(dir_.file("USED.DAT")), "data of another station");
}

TEST_F(FileOperationsTest, SharingRulesOfOpen) {
  put_file(dir_.file("S.DAT"), "x");
  struct Case {
    int16_t first;
    int16_t second;
    int16_t expected;
  };
  const Case cases[] = {
      {kOpenShared, kOpenShared, 0},
      {kOpenShared, kOpenExclusive, status::kInUse},
      {kOpenExclusive, kOpenShared, status::kInUse},
      {kOpenExclusive, kOpenExclusive, status::kInUse},
  };
  for (const Case& c : cases) {
    int16_t a = -1, b = -1;
    ASSERT_EQ(sys_open(name("S.DAT"), c.first, &a), 0);
    EXPECT_EQ(sys_open(name("S.DAT"), c.second, &b), c.expected) << c.first << "," << c.second;
    // Only the shared and shared case gets a second handle. It has to go too, or the exclusive
    // open below would be refused.
    if (b >= 0) sys_close(b);
    sys_close(a);
    // Once closed, the file is free for an exclusive open again.
    ASSERT_EQ(sys_open(name("S.DAT"), kOpenExclusive, &a), 0);
    sys_close(a);
  }
}

TEST_F(FileOperationsTest, OpenAndDeleteOfMissingFiles) {
  int16_t h = 0;
  EXPECT_EQ(sys_open(name("NONE.DAT"), kOpenShared, &h), status::kNotFound);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(sys_open(name("NODIR/NONE.DAT"), kOpenShared, &h), status::kNotFound);
  EXPECT_EQ(sys_delete(name("NONE.DAT")), status::kNotFound);
  EXPECT_EQ(sys_create(name("NODIR/NEW.DAT"), kOpenExclusive, &h), status::kNotFound);
}

TEST_F(FileOperationsTest, DeleteOfAFileThatAHandleHoldsIsRefused) {
  for (int16_t mode : {kOpenShared, kOpenExclusive}) {
    put_file(dir_.file("HELD.DAT"), "x");
    int16_t h = -1;
    ASSERT_EQ(sys_open(name("HELD.DAT"), mode, &h), 0);
    // A bare unlink would succeed here, because POSIX lets an open file lose its name; the refusal
    // needs a check of its own.
    EXPECT_EQ(sys_delete(name("HELD.DAT")), status::kInUse) << mode;
    EXPECT_TRUE(exists(dir_.file("HELD.DAT")));
    sys_close(h);
    EXPECT_EQ(sys_delete(name("HELD.DAT")), 0);
    EXPECT_FALSE(exists(dir_.file("HELD.DAT")));
  }
}

TEST_F(FileOperationsTest, RecordTransfersAndTheKeptPosition) {
  int16_t h = -1;
  ASSERT_EQ(sys_create(name("R.DAT"), kOpenExclusive, &h), 0);
  ASSERT_EQ(sys_write("AAAA", 0, 4, h), 0);
  // A record starts at record number times length, so record 2 of 4 bytes starts at byte 8.
  // Written before record 1, it leaves a gap at bytes 4 to 7, which the next write fills.
  ASSERT_EQ(sys_write("CCCC", 2, 4, h), 0);
  ASSERT_EQ(sys_write("BBBB", 1, 4, h), 0);
  EXPECT_EQ(file_contents(dir_.file("R.DAT")), "AAAABBBBCCCC");

  char buf[8] = {};
  ASSERT_EQ(sys_read(buf, 1, 4, h), 0);
  EXPECT_EQ(std::string(buf, 4), "BBBB");
  // A negative record number goes on where the last transfer ended.
  ASSERT_EQ(sys_read(buf, -1, 4, h), 0);
  EXPECT_EQ(std::string(buf, 4), "CCCC");
  // At end of file nothing comes: 5.
  EXPECT_EQ(sys_read(buf, -1, 4, h), status::kShortTransfer);
  EXPECT_EQ(sys_read(buf, 3, 4, h), status::kShortTransfer);
  // Fewer bytes than asked: 5 as well.
  EXPECT_EQ(sys_read(buf, 1, 8, h), status::kShortTransfer);
  // Seek sets the position for the next transfer at the current position.
  ASSERT_EQ(sys_seek(h, 2), 0);
  ASSERT_EQ(sys_read(buf, -1, 4, h), 0);
  // The seek counts in bytes, not records: bytes 2 to 5 are the last two As and the first two Bs.
  EXPECT_EQ(std::string(buf, 4), "AABB");
  ASSERT_EQ(sys_seek(h, 12), 0);
  ASSERT_EQ(sys_write("DD", -1, 2, h), 0);
  EXPECT_EQ(file_contents(dir_.file("R.DAT")), "AAAABBBBCCCCDD");
}

TEST_F(FileOperationsTest, OpenWithTheEndBitAppends) {
  put_file(dir_.file("LOG.DAT"), "one;");
  int16_t h = -1;
  ASSERT_EQ(sys_open(name("LOG.DAT"), kOpenExclusive | kOpenAppendBit, &h), 0);
  // The append bit has put the position at the end, byte 4, and record -1 writes at the current
  // position.
  ASSERT_EQ(sys_write("two;", -1, 4, h), 0);
  EXPECT_EQ(file_contents(dir_.file("LOG.DAT")), "one;two;");
}

TEST_F(FileOperationsTest, TransfersOnBadHandles) {
  char buf[4];
  EXPECT_EQ(sys_read(buf, 0, 4, 9), status::kBadHandle);
  EXPECT_EQ(sys_write(buf, 0, 4, 9), status::kBadHandle);
  EXPECT_EQ(sys_read(buf, 0, 4, 25), status::kBadHandle);
  // Seek has no rows in the error tables: 11, without a prompt.
  EXPECT_EQ(sys_seek(9, 0), status::kUnknownError);
}

TEST_F(FileOperationsTest, TwentyHandlesAtMost) {
  put_file(dir_.file("MANY.DAT"), "x");
  std::vector<int16_t> handles;
  int16_t h = -1;
  while (sys_open(name("MANY.DAT"), kOpenShared, &h) == 0) handles.push_back(h);
  // Handles 3 and 5 to 19: the console and printer handles stay reserved.
  EXPECT_EQ(handles.size(), 16u);
  EXPECT_EQ(sys_open(name("MANY.DAT"), kOpenShared, &h), status::kTooManyFiles);
  EXPECT_EQ(sys_create(name("MORE.DAT"), kOpenShared, &h), status::kTooManyFiles);
  // A create that finds no free handle must not leave an empty file behind.
  EXPECT_FALSE(exists(dir_.file("MORE.DAT")));
}

// An exclusive open of a file the user may not write answers kInUse, while a shared one succeeds
// with a handle that can only read: a write on it gives kBadHandle. The child gives up its group
// before its user, because an ordinary user could no longer change the group.
TEST_F(FileOperationsTest, ReadOnlySharedFileFallsBackToReading) {
  put_file(dir_.file("DEF.DAT"), "definitions");
  chmod(dir_.file("DEF.DAT").c_str(), 0444);
  // The child may run as user 65534, who needs search permission on the directory to reach the
  // file at all.
  chmod(dir_.path().c_str(), 0755);
  // Permissions do not stop the superuser, so the station runs as an
  // ordinary user in a child process; each failed step exits with its own code.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        int16_t h = -1;
        if (sys_open(name("DEF.DAT"), kOpenExclusive, &h) != status::kInUse) _exit(11);
        if (sys_open(name("DEF.DAT"), kOpenShared, &h) != 0) _exit(12);
        char buf[11];
        if (sys_read(buf, 0, 11, h) != 0) _exit(13);
        if (sys_write(buf, 0, 11, h) != status::kBadHandle) _exit(14);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SysCallTest, OperationNumbersOutOfRangeAnswerMinusOne) {
  SysCallArgs args;
  EXPECT_EQ(sys_call(15, args), status::kBadOperation);
  EXPECT_EQ(sys_call(-1, args), status::kBadOperation);
  EXPECT_EQ(sys_call(kSysNoOperation, args), 0);
}

TEST(SysCallTest, NumberedEntrySelectsTheOperation) {
  TempDir dir;
  std::string path = dir.file("n.dat");
  int16_t h = -1;
  SysCallArgs create;
  create.name = path.data();
  create.mode = kOpenExclusive;
  create.handle_out = &h;
  ASSERT_EQ(sys_call(kSysCreate, create), 0);
  EXPECT_EQ(path, dir.file("N.DAT"));
  char data[] = "12345";
  SysCallArgs write;
  write.buffer = data;
  // Record 1 of 5 bytes starts at byte 5, so the read below must use the same record number and
  // length; it copies them from this structure.
  write.record = 1;
  write.length = 5;
  write.handle = h;
  ASSERT_EQ(sys_call(kSysWrite, write), 0);
  char back[6] = {};
  SysCallArgs read = write;
  read.buffer = back;
  ASSERT_EQ(sys_call(kSysRead, read), 0);
  EXPECT_STREQ(back, "12345");
  // A plain TEST has no TearDown that closes handles, so this one would stay taken for later tests
  // in the same process.
  SysCallArgs close;
  close.handle = h;
  EXPECT_EQ(sys_call(kSysClose, close), 0);
  char date[10], time[6];
  SysCallArgs clock;
  clock.date = date;
  clock.time = time;
  EXPECT_EQ(sys_call(kSysDateTime, clock), 0);
  EXPECT_EQ(std::strlen(date), 8u);
  EXPECT_EQ(time[2], ':');
}

}  // namespace
