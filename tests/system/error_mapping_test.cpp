// The error tables: errors are taken by their meaning.
#include "system/error_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "station_fixture.h"
#include "system/error_mapping_internal.h"
#include "system/sys_call.h"

namespace {

TEST(ErrorMappingTest, LibraryErrorsByMeaning) {
  StationFixture station;  // no prompt may appear for any of these
  struct Case {
    int16_t function;
    int error;
    int16_t status;
  };
  // The same errno can give different statuses by function: EACCES is 7 for create and open, 1 for
  // delete, and 6 for read, write and lock.
  const Case cases[] = {
      {kSysCreate, ENOENT, 1},  {kSysCreate, EEXIST, 2},  {kSysCreate, EACCES, 7},
      {kSysCreate, ENOTDIR, 1}, {kSysCreate, EMFILE, 13}, {kSysCreate, ENOSPC, 4},
      {kSysCreate, EXDEV, 9},   {kSysDelete, ENOENT, 1},  {kSysDelete, EACCES, 1},
      {kSysDelete, ENOTDIR, 1}, {kSysDelete, EXDEV, 9},   {kSysOpen, ENOENT, 1},
      {kSysOpen, EEXIST, 2},    {kSysOpen, EACCES, 7},    {kSysOpen, EMFILE, 13},
      {kSysOpen, ENOSPC, 4},    {kSysOpen, EBADF, 7},     {kSysOpen, EXDEV, 9},
      {kSysClose, EBADF, 12},   {kSysRead, EBADF, 12},    {kSysRead, ENOSPC, 4},
      {kSysRead, EACCES, 6},    {kSysRead, EAGAIN, 6},    {kSysWrite, EBADF, 12},
      {kSysWrite, EFBIG, 4},    {kSysWrite, ENOSPC, 4},   {kSysWrite, EACCES, 6},
      {kSysLock, EBADF, 12},    {kSysLock, EACCES, 6},    {kSysLock, EDEADLK, 6},
      {kSysLock, EAGAIN, 6},    {kSysUnlock, EBADF, 12},  {kSysUnlock, EDEADLK, 6},
      {kSysUnlock, EAGAIN, 6},
      // Errors POSIX has and the old library had not, read by meaning.
      {kSysCreate, EROFS, 7},   {kSysOpen, EISDIR, 7},    {kSysOpen, ENFILE, 13},
      {kSysLock, ENOLCK, 6},
      // Functions without rows in the tables: 11 at once.
      {kSysSeek, EBADF, 11},    {kSysOpenPrinter, ENOENT, 11}, {kSysDateTime, 0, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_error(c.function, c.error), c.status) << c.function << " errno " << c.error;
  }
  // Checked once after the loop, as a prompt from any of the cases would have left text in the
  // output.
  EXPECT_EQ(station.terminal().output(), "");
}

// An error of -1 makes map_error take the code from the shared service_error_state() instead, so
// dos_error is set before each call. A DOS error may also map to success: lock with 1 and unlock
// with 253 give 0.
TEST(ErrorMappingTest, DosErrorsWhenTheLibraryErrorIsNegative) {
  StationFixture station;
  struct Case {
    int16_t function;
    int dos_error;
    int16_t status;
  };
  const Case cases[] = {
      {kSysCreate, 15, 9}, {kSysCreate, 156, 1}, {kSysDelete, 128, 7}, {kSysDelete, 255, 1},
      {kSysOpen, 5, 7},    {kSysOpen, 129, 13},  {kSysOpen, 157, 13},  {kSysRead, 162, 6},
      {kSysWrite, 162, 6}, {kSysLock, 1, 0},     {kSysLock, 33, 6},    {kSysUnlock, 253, 0},
  };
  for (const Case& c : cases) {
    service_error_state().dos_error = c.dos_error;
    EXPECT_EQ(map_error(c.function, -1), c.status) << c.function << " dos " << c.dos_error;
  }
  // The state is not part of the fixture, so it is put back to 0 to keep the last case's 253 from
  // reaching later code.
  service_error_state().dos_error = 0;
  EXPECT_EQ(station.terminal().output(), "");
}

TEST(ErrorMappingTest, AnErrorInNeitherTableIsShownAndWaitsForAKey) {
  StationFixture station;
  // The key has to be scripted before the call, because map_error reads it before it returns.
  station.terminal().type("x");
  // The message prints this value as doserrno, so it is fixed to make the expected text exact.
  service_error_state().dos_error = 0;
  EXPECT_EQ(map_error(kSysCreate, EIO), status::kUnknownError);
  const std::string out = station.terminal().output();
  // The number of EIO comes from the platform's header and is therefore formatted in, not written
  // out.
  const std::string expected = "Unknown Error:Function Code:0: errno:" + std::to_string(EIO) +
                               ": doserrno:0:";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_NE(out.find("Touch RTN:"), std::string::npos) << out;
  // No key left proves that the prompt consumed the scripted one; the text alone would not show
  // that it waited.
  EXPECT_EQ(station.terminal().keys_left(), 0u);
  // Close has no DOS rows: an unknown library error there is shown too.
  station.terminal().type("x");
  EXPECT_EQ(map_error(kSysClose, EIO), status::kUnknownError);
  EXPECT_EQ(station.terminal().keys_left(), 0u);
}

}  // namespace
