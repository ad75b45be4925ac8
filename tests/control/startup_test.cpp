// Start-up checks and the station set-up.
#include "control/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "system/handle_table.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "temp_dir.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removes settings inherited from the shell that started the tests, which would change
    // directories, system type or terminal number.
    for (const char* v : {"AUSER", "APROGS", "AFILES", "OSTYPE", "TERMNO"}) unsetenv(v);
    // Done only if no earlier test in this process has run the system check.
    if (startup_state().system_checked == 0) check_system();
  }
  // The start-up state is shared by the process, so it goes back to terminal 0 and to type 5, the
  // value an unset OSTYPE gives.
  void TearDown() override {
    for (const char* v : {"OSTYPE", "TERMNO"}) unsetenv(v);
    startup_state().os_type = 5;
    startup_state().terminal_number = 0;
    release_station();
    restore_default_signals();
  }

  int16_t terminal_number_with(const char* termno) {
    if (termno) setenv("TERMNO", termno, 1);
    else unsetenv("TERMNO");
    // Released first, because setup_station keeps the number of a station that is already set up
    // and would ignore the new TERMNO.
    release_station();
    return setup_station();
  }
};

// The lowest version accepted is 3.10. The minor number counts as a whole number, so 3.9 is older
// than 3.10 and is refused.
TEST_F(StartupTest, DosVersions) {
  struct Case {
    int major, minor;
    bool accepted;
  };
  const Case cases[] = {{2, 11, false}, {3, 0, false}, {3, 9, false},
                        {3, 10, true},  {4, 0, true},  {5, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(dos_version_acceptable(c.major, c.minor), c.accepted) << c.major << "." << c.minor;
  }
}

// The number is reduced to its low five bits: 37 gives 37 - 32 = 5, and -33 gives -33 + 64 = 31.
// Text without leading digits counts as 0, and "7x" as 7.
TEST_F(StartupTest, TerminalNumberFromTermno) {
  struct Case {
    const char* termno;
    int16_t number;
  };
  // Terminal numbers are 0 to 31: a negative number folds into them too.
  const Case cases[] = {{nullptr, 0}, {"12", 12}, {"37", 5},  {"33", 1},   {"abc", 0},
                        {"7x", 7},    {"-1", 31}, {"-33", 31}, {"-32", 0}, {"-65", 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_number_with(c.termno), c.number) << (c.termno ? c.termno : "unset");
  }
  // Once set up, the number stays until the station is released.
  setenv("TERMNO", "9", 1);
  // Still 31 from the last case, -65, although TERMNO now says 9.
  EXPECT_EQ(setup_station(), 31);
  EXPECT_EQ(sys_terminal_number(), 31);
}

// The limit follows the system type: 3 for type 6, 7 for type 7, and 5 for the others tried. An
// unset variable means type 5, while text that is no number gives type 0.
TEST_F(StartupTest, OsTypeAndPrinterLimit) {
  struct Case {
    const char* ostype;
    int16_t os_type;
    int16_t printer_limit;
  };
  const Case cases[] = {{nullptr, 5, 5}, {"23", 23, 5}, {"6", 6, 3}, {"7", 7, 7}, {"x", 0, 5}};
  for (const Case& c : cases) {
    if (c.ostype) setenv("OSTYPE", c.ostype, 1);
    else unsetenv("OSTYPE");
    check_system();
    EXPECT_EQ(startup_state().os_type, c.os_type);
    EXPECT_EQ(startup_state().printer_limit, c.printer_limit);
  }
}

// The terminal number takes two places in the probe's name, padded with a blank, so 12 uses
// "Q2YXTF12.TMP" and 5 uses "Q2YXTF 5.TMP". A different number per station keeps their probes
// apart.
TEST_F(StartupTest, ProbeFileCarriesTheTerminalNumber) {
  TempDir dir;
  // A directory in the probe file's place makes the probe fail: that shows
  // which name the probe used.
  ASSERT_EQ(mkdir(dir.file("Q2YXTF12.TMP").c_str(), 0777), 0);
  startup_state().terminal_number = 12;
  EXPECT_EQ(probe_directory(dir.path().c_str()), -1);
  startup_state().terminal_number = 5;
  // Succeeds beside the directory made for terminal 12, as terminal 5 probes under another name.
  EXPECT_EQ(probe_directory(dir.path().c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("Q2YXTF 5.TMP").c_str(), 0777), 0);
  EXPECT_EQ(probe_directory(dir.path().c_str()), -1);
  // A good probe leaves nothing behind.
  rmdir(dir.file("Q2YXTF 5.TMP").c_str());
  EXPECT_EQ(probe_directory(dir.path().c_str()), 0);
  EXPECT_NE(access(dir.file("Q2YXTF12.TMP").c_str(), F_OK), -1);
  EXPECT_EQ(access(dir.file("Q2YXTF 5.TMP").c_str(), F_OK), -1);
  EXPECT_EQ(probe_directory((dir.path() + "missing/").c_str()), -1);
}

TEST_F(StartupTest, DirectoryVariables) {
  TempDir dir;
  setenv("AUSER", dir.path().c_str(), 1);
  check_directory_variable("AUSER");  // returns: acceptable
  check_directory_variable("NOT_SET_ANYWHERE");
  setenv("AUSER", (dir.path() + "missing/").c_str(), 1);
  // The check ends the process with code 0 when the directory is missing. EXPECT_EXIT runs it in a
  // child, so the test itself goes on.
  EXPECT_EXIT(check_directory_variable("AUSER"), ::testing::ExitedWithCode(0), "");
  unsetenv("AUSER");
}

// A directory given without its closing "/" is taken as the directory: the
// separator is added to the variable, so that every file name built from
// it lands inside.
TEST_F(StartupTest, DirectoryVariablesWithoutTheSeparator) {
  TempDir dir;
  // The fixture's path ends in "/", which is cut off here to get the form under test.
  const std::string bare = dir.path().substr(0, dir.path().size() - 1);
  for (const char* name : {"AUSER", "APROGS", "AFILES"}) {
    SCOPED_TRACE(name);
    setenv(name, bare.c_str(), 1);
    check_directory_variable(name);
    EXPECT_STREQ(env_value(name), dir.path().c_str());
    setenv(name, (dir.path() + "missing").c_str(), 1);
    EXPECT_EXIT(check_directory_variable(name), ::testing::ExitedWithCode(0), "");
    // Set but empty: the current directory, as it was.
    setenv(name, "", 1);
    check_directory_variable(name);
    // No separator may be added to an empty value: "/" would turn the current directory into the
    // root.
    EXPECT_STREQ(env_value(name), "");
    unsetenv(name);
  }
}

// Builds by hand the state of an open window at level 3 with a heap block as its save buffer, then
// checks that release frees the block and clears the window, the set-up flag and the loaded flag.
TEST_F(StartupTest, ReleaseStationFreesWindowBuffersAndForgetsDirectScreens) {
  heap_reset();
  setup_station();
  ScreenState& screen = screen_state();
  void* block = heap_alloc(100);
  ASSERT_NE(block, nullptr);
  screen.windows[3].save = static_cast<uint16_t*>(block);
  screen.windows[3].save_size = 100;
  screen.window_level = 3;
  station_config().loaded = 1;
  station_config().record[station::kScreenAccess] = 2;
  EXPECT_EQ(release_station(), 0);
  // A size of 0 shows that the heap no longer counts the block as allocated.
  EXPECT_EQ(heap_size(block), 0);  // freed
  EXPECT_EQ(screen.window_level, 0);
  EXPECT_EQ(screen.windows[3].save, nullptr);
  EXPECT_EQ(startup_state().station_set_up, 0);
  EXPECT_EQ(station_config().loaded, 0);
  // The record is shared by later tests, so the screen access set above is put back to 0.
  station_config().record[station::kScreenAccess] = 0;
  heap_reset();
}

}  // namespace
