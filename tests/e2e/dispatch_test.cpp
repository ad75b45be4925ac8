// The group executable and the launcher, run under a pseudo-terminal:
// start-up checks, the dispatcher's fall-backs, the hand-over to the
// launcher and the end by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "pty_driver.h"
#include "temp_dir.h"

namespace {

const std::string kGroupExecutable = std::string(QX_BIN_DIR) + "/QXPR0902.EXE";
const std::string kLauncher = std::string(QX_BIN_DIR) + "/QXALLC.EXE";

void write_script(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// Runs the test body's processes from dir as their current directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    if (getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = 0;
    if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
  }
  ~InDirectory() {
    if (saved_[0] != 0 && chdir(saved_) != 0) ADD_FAILURE() << "chdir back";
  }

 private:
  char saved_[4096];
};

// A launcher that only writes down how it was called.
constexpr const char* kRecordingLauncher =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" \"$@\" > launched.txt\n";

TEST(DispatchTest, AProgramThatCannotBeRunFallsBackToTheModuleMenuThenTheProductMenu) {
  TempDir cwd, progs;  // neither holds a launcher
  InDirectory in(cwd.path());
  PtyDriver driver;
  ASSERT_TRUE(driver.start(kGroupExecutable, {"QXPR3002.OVR"}, {"APROGS=" + progs.path()}));
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -QXPR3002.OVR, code: x'0001' errno:"));
  ASSERT_TRUE(driver.wait_for_text("Touch any key to continue:"));
  driver.type("x");
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -QXPR0002.OVR, code: x'0001' errno:"));
  driver.type("x");
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -QXALL.OVR, code: x'0001' errno:"));
  EXPECT_EQ(driver.wait_exit(), 0);
  const std::string out = driver.output();
  const size_t last = out.find("-QXALL.OVR");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(out.find(" status -1.", last), std::string::npos) << out;
  // The product menu's failure ends at once: no key wait after it.
  EXPECT_EQ(out.find("Touch any key", last), std::string::npos) << out;
}

TEST(DispatchTest, ProgramsOfOtherExecutablesGoToTheLauncher) {
  struct Case {
    std::vector<std::string> args;
    const char* executable;
    const char* program;
  };
  const Case cases[] = {
      {{}, "QXPR0102.EXE", "QXPR0902.OVR"},              // our own name: group 01
      {{"QXPR1902.OVR"}, "QXPR0802.EXE", "QXPR1902.OVR"},  // this module, group 08
      {{"QXGL1102.OVR"}, "QXGL0002.EXE", "QXGL1102.OVR"},  // another module: its group 00
      {{"QXALL.OVR"}, "QXALL.EXE", "QXALL.OVR"},           // the product menu
  };
  for (const Case& c : cases) {
    TempDir cwd, progs;
    write_script(cwd.file("QXALLC.EXE"), kRecordingLauncher);
    InDirectory in(cwd.path());
    PtyDriver driver;
    ASSERT_TRUE(driver.start(kGroupExecutable, c.args, {"APROGS=" + progs.path()}));
    EXPECT_EQ(driver.wait_exit(), 0);
    EXPECT_EQ(file_contents(cwd.file("launched.txt")),
              std::string("QXALLC.EXE\n") + c.executable + "\n" + c.program + "\n")
        << c.executable;
  }
}

TEST(DispatchTest, TheLauncherIsLookedForInAprogsNext) {
  TempDir cwd, progs;
  write_script(progs.file("QXALLC.EXE"), kRecordingLauncher);
  InDirectory in(cwd.path());
  PtyDriver driver;
  ASSERT_TRUE(driver.start(kGroupExecutable, {"QXPR0002.OVR"}, {"APROGS=" + progs.path()}));
  EXPECT_EQ(driver.wait_exit(), 0);
  EXPECT_EQ(file_contents(cwd.file("launched.txt")),
            progs.file("QXALLC.EXE") + "\nQXPR0002.EXE\nQXPR0002.OVR\n");
}

TEST(DispatchTest, AnUnusableDirectoryVariableStopsTheSystem) {
  TempDir cwd;
  InDirectory in(cwd.path());
  PtyDriver driver;
  ASSERT_TRUE(driver.start(kGroupExecutable, {"QXPR2202.OVR"}, {"AUSER=" + cwd.path() + "missing/"}));
  ASSERT_TRUE(driver.wait_for_text("Invalid Environment Variable \"AUSER\"."));
  EXPECT_EQ(driver.wait_exit(), 0);
  EXPECT_NE(driver.output().find("Please correct and re-try."), std::string::npos);
  EXPECT_NE(driver.output().find("Exiting to Operating System."), std::string::npos);
  EXPECT_EQ(driver.output().find("Employee History"), std::string::npos);
}

TEST(DispatchTest, AResidentProgramRunsInThisProcess) {
  TempDir cwd, progs;
  InDirectory in(cwd.path());
  PtyDriver driver;
  ASSERT_TRUE(driver.start(kGroupExecutable, {"QXPR2202.OVR"}, {"APROGS=" + progs.path()}));
  // Employee History runs here and, finding no station configuration, asks
  // for the station set-up program, which is not there; then its module
  // menu and the product menu, which are not there either.
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -UTIL0202.OVR, code: x'0001'"));
  driver.type("x");
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -QXPR0002.OVR"));
  driver.type("x");
  ASSERT_TRUE(driver.wait_for_text("Error in loading overlay -QXALL.OVR"));
  EXPECT_EQ(driver.wait_exit(), 0);
}

// The process ids of the children of pid.
std::vector<pid_t> children_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> result;
  pid_t child;
  while (in >> child) result.push_back(child);
  return result;
}

TEST(DispatchTest, ATerminateSignalEndsInOrderWithTheTerminalRestored) {
  TempDir cwd, progs;
  InDirectory in(cwd.path());
  // A shell notes the terminal modes before and after the run.
  const std::string script = "stty -g > before.txt; \"" + kGroupExecutable +
                             "\" QXPR2202.OVR; echo \"status=$?\" > status.txt; "
                             "stty -g > after.txt; echo finished";
  PtyDriver driver;
  ASSERT_TRUE(driver.start("/bin/sh", {"-c", script}, {"APROGS=" + progs.path()}));
  ASSERT_TRUE(driver.wait_for_text("Touch any key to continue:"));
  const std::vector<pid_t> children = children_of(driver.pid());
  ASSERT_EQ(children.size(), 1u);
  ASSERT_EQ(kill(children[0], SIGTERM), 0);
  ASSERT_TRUE(driver.wait_for_text("SIGNAL 15 CAUGHT!"));
  ASSERT_TRUE(driver.wait_for_text("finished"));
  EXPECT_EQ(driver.wait_exit(), 0);
  EXPECT_EQ(file_contents(cwd.file("status.txt")), "status=255\n");
  EXPECT_FALSE(file_contents(cwd.file("before.txt")).empty());
  EXPECT_EQ(file_contents(cwd.file("after.txt")), file_contents(cwd.file("before.txt")));
}

TEST(LauncherTest, RunsAnInstalledExecutableFromAprogs) {
  TempDir cwd;
  InDirectory in(cwd.path());
  PtyDriver driver;
  // The build's bin directory is shared by tests running at the same time;
  // a terminal number of its own keeps this station's probe file apart.
  ASSERT_TRUE(driver.start(kLauncher, {"QXPR0902.EXE", "QXPR2502.OVR"},
                           {std::string("APROGS=") + QX_BIN_DIR + "/", "TERMNO=7"}));
  // Tax Returns runs in the group executable and, finding no station
  // configuration, asks for the station set-up program through the launcher.
  ASSERT_TRUE(driver.wait_for_text("UTIL0202.OVR (UTIL0002.EXE) is not installed."));
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 0);
}

TEST(LauncherTest, StandsInForWhatIsNotInstalled) {
  TempDir cwd;
  InDirectory in(cwd.path());
  PtyDriver driver;
  ASSERT_TRUE(driver.start(kLauncher, {"QXPR0002.EXE", "QXPR0002.OVR"},
                           {std::string("APROGS=") + QX_BIN_DIR + "/", "TERMNO=8"}));
  // Without a station record the payroll menu cannot draw its frame.
  ASSERT_TRUE(driver.wait_for_text("Terminal 8 has no usable station record in UTCONFIG.DAT,"));
  for (const char* title : {"1  Employee History", "2  Tax Returns", "3  W-2's/1099's",
                            "4  System Defaults", "Q  Leave the system"}) {
    EXPECT_TRUE(driver.wait_for_text(title)) << title;
  }
  driver.type("4");
  // System Defaults finds no station configuration here and goes to the
  // station set-up program, which is not installed either.
  ASSERT_TRUE(driver.wait_for_text("UTIL0202.OVR (UTIL0002.EXE) is not installed."));
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 0);
}

}  // namespace
