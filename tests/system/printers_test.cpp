// Printers named by QXPRINTER<n>: a file or device opened for appending, or
// a command that reads the job.
#include "system/printers.h"
#include "system/printers_internal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "system/station_startup.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

class PrintersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startup_state().system_checked = 1;
    startup_state().os_type = 5;
    startup_state().printer_limit = 5;
    for (int n = 0; n <= 7; ++n) unsetenv(("QXPRINTER" + std::to_string(n)).c_str());
  }
  void TearDown() override {
    sys_close_printer();
    startup_state().os_type = 5;
  }
  TempDir dir_;
};

TEST_F(PrintersTest, PrintWithoutAnOpenPrinterUsesPrinterOneForOneJob) {
  const std::string out = dir_.file("lpt1.txt");
  setenv("QXPRINTER1", out.c_str(), 1);
  EXPECT_EQ(sys_print("page one\n", 9), 0);
  EXPECT_EQ(printer_state().handle, -1);  // closed again after the job
  EXPECT_EQ(sys_print("page two\n", 9), 0);
  EXPECT_EQ(file_contents(out), "page one\npage two\n");  // appended
}

TEST_F(PrintersTest, OpenPrinterDevicesAndLimits) {
  setenv("QXPRINTER5", dir_.file("com2.txt").c_str(), 1);
  setenv("QXPRINTER2", dir_.file("lpt2.txt").c_str(), 1);
  ASSERT_EQ(sys_open_printer(5), 0);
  EXPECT_STREQ(printer_state().device, "COM2");
  EXPECT_EQ(printer_state().handle, kPrinterHandle);
  EXPECT_EQ(printer_state().index, 4);
  ASSERT_EQ(sys_write("via handle 4", -1, 12, kPrinterHandle), 0);
  // Opening another printer closes the first.
  ASSERT_EQ(sys_open_printer(2), 0);
  EXPECT_STREQ(printer_state().device, "LPT2");
  EXPECT_EQ(sys_print("two", 3), 0);
  EXPECT_EQ(sys_close_printer(), 0);
  EXPECT_EQ(file_contents(dir_.file("com2.txt")), "via handle 4");
  EXPECT_EQ(file_contents(dir_.file("lpt2.txt")), "two");

  EXPECT_EQ(sys_open_printer(6), status::kInvalidPath);  // above the limit of 5
  EXPECT_EQ(printer_state().current_number, 0);
  EXPECT_EQ(sys_open_printer(-1), status::kInvalidPath);
  EXPECT_EQ(sys_open_printer(3), status::kInvalidPath);  // QXPRINTER3 is not set
  EXPECT_EQ(printer_state().handle, -1);
}

TEST_F(PrintersTest, NoPrinterOpenableForPrint) {
  EXPECT_EQ(sys_print("lost?", 5), status::kNoPrinter);
  startup_state().os_type = 8;  // printers cannot be opened at all
  setenv("QXPRINTER1", dir_.file("x.txt").c_str(), 1);
  EXPECT_EQ(sys_open_printer(1), status::kInvalidPath);
  EXPECT_EQ(sys_print("lost?", 5), status::kNoPrinter);
}

// Under the network shell printer 0 is the standard printer: handle 4 as
// it stands, index -1, no print capture started. QXPRINTER0 says where its
// output goes; without it nothing can take the output.
TEST_F(PrintersTest, NetworkShellPrinterZeroIsTheStandardPrinter) {
  startup_state().os_type = 6;
  startup_state().printer_limit = 3;
  setenv("QXPRINTER1", dir_.file("queue1.txt").c_str(), 1);
  ASSERT_EQ(sys_open_printer(0), 0);
  EXPECT_EQ(printer_state().handle, kPrinterHandle);
  EXPECT_EQ(printer_state().index, -1);
  EXPECT_EQ(printer_state().current_number, 0);
  EXPECT_EQ(sys_print("lost?", 5), status::kNoPrinter);
  EXPECT_EQ(sys_close_printer(), 0);

  setenv("QXPRINTER0", dir_.file("standard.txt").c_str(), 1);
  ASSERT_EQ(sys_open_printer(0), 0);
  EXPECT_EQ(sys_print("std", 3), 0);
  EXPECT_EQ(sys_close_printer(), 0);
  // A print job without an open printer goes there too.
  EXPECT_EQ(sys_print("job", 3), 0);
  EXPECT_EQ(file_contents(dir_.file("standard.txt")), "stdjob");
  EXPECT_EQ(file_contents(dir_.file("queue1.txt")), "");

  // The capture queues 1 to 3 are the printers of those numbers.
  ASSERT_EQ(sys_open_printer(1), 0);
  EXPECT_EQ(printer_state().index, 0);
  EXPECT_EQ(sys_print("q1", 2), 0);
  EXPECT_EQ(sys_close_printer(), 0);
  EXPECT_EQ(file_contents(dir_.file("queue1.txt")), "q1");
  EXPECT_EQ(sys_open_printer(4), status::kInvalidPath);
}

// A printer that takes fewer bytes than given answers with a status code of
// its own: 4 when its file has no room, 5 for any other short write; the
// same whether the printer was open or opened for the one job.
TEST_F(PrintersTest, AShortWriteAnswersAClearCode) {
  setenv("QXPRINTER1", "/dev/full", 1);
  ASSERT_EQ(sys_open_printer(1), 0);
  EXPECT_EQ(sys_print("no room", 7), status::kDiskFull);
  EXPECT_EQ(sys_close_printer(), 0);
  EXPECT_EQ(sys_print("no room", 7), status::kDiskFull);
  EXPECT_EQ(printer_state().handle, -1);
}

TEST_F(PrintersTest, ConcurrentDosAnswersTenWhenThePrinterCannotBeAttached) {
  startup_state().os_type = 23;
  EXPECT_EQ(sys_open_printer(1), status::kPrinterNotAttached);
}

TEST_F(PrintersTest, PipePrinterRunsTheCommandAsTheJob) {
  const std::string out = dir_.file("piped.txt");
  setenv("QXPRINTER1", ("|cat > " + out).c_str(), 1);
  ASSERT_EQ(sys_open_printer(1), 0);
  EXPECT_EQ(sys_print("line 1\n", 7), 0);
  EXPECT_EQ(sys_print("line 2\n", 7), 0);
  ASSERT_EQ(sys_close_printer(), 0);  // waits until the command has finished
  EXPECT_EQ(file_contents(out), "line 1\nline 2\n");
}

TEST_F(PrintersTest, ACommandThatEndsEarlyFailsTheWriteButNotTheStation) {
  setenv("QXPRINTER1", "|exit 0", 1);
  ASSERT_EQ(sys_open_printer(1), 0);
  const std::string block(1 << 16, 'x');
  int16_t result = 0;
  // The pipe takes some bytes before the reader is known to be gone.
  for (int i = 0; i < 64 && result == 0; ++i) {
    result = sys_print(block.data(), static_cast<uint16_t>(block.size() - 1));
  }
  EXPECT_EQ(result, status::kShortTransfer);
  EXPECT_EQ(sys_close_printer(), 0);
}

TEST_F(PrintersTest, TheOrderlyEndDoesNotWaitForAPrinterCommandThatNeverEnds) {
  // A command that never reads its job and never ends. The station's end
  // must not hang on it (with its files and locks still held).
  const std::string pid_file = dir_.file("job.pid");
  setenv("QXPRINTER1", ("|echo $$ > " + pid_file + "; exec sleep 1000").c_str(), 1);
  const pid_t station = fork();
  ASSERT_GE(station, 0);
  if (station == 0) {
    if (sys_open_printer(1) != 0) _exit(3);
    sys_print("job", 3);
    end_station(0);
  }
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 2000 && ended == 0; ++i) {  // at most 20 s, then it hangs
    ended = waitpid(station, &status, WNOHANG);
    if (ended == 0) usleep(10000);
  }
  if (ended == 0) {
    kill(station, SIGKILL);
    waitpid(station, nullptr, 0);
  }
  pid_t job = 0;
  for (int i = 0; i < 500 && job == 0; ++i) {
    std::ifstream(pid_file) >> job;
    if (job == 0) usleep(10000);
  }
  if (job > 0) kill(job, SIGKILL);
  ASSERT_EQ(ended, station) << "the station hung in its end";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
