// The dispatcher against a table of test programs, and the real table.
#include "control/dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "control/program_table.h"
#include "control/startup.h"
#include "station_fixture.h"
#include "system/process_context.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/station_startup_internal.h"
#include "temp_dir.h"

namespace {

// Programs in the table are plain functions without arguments, so this record is how a test tells
// them what to do and learns what they did.
struct Calls {
  int first = 0;
  int deep = 0;
  int destroyed = 0;
  std::string successor;
};

// Returns a reference, so a test can set the successor in place and SetUp can overwrite the whole
// record. The object outlives each test.
Calls& calls() {
  static Calls c;
  return c;
}

// Leaves the ordinary way, by returning, after copying the successor into the dispatcher's name
// buffer. The copy is unbounded, so the successor must fit that buffer.
int16_t first_program() {
  calls().first++;
  std::strcpy(next_program_name(), calls().successor.c_str());
  return 0;
}

// Counts destructor runs, which shows whether leaving a program unwinds its stack frames or skips
// them.
struct Guard {
  ~Guard() { calls().destroyed++; }
};

void deep_inside() {
  Guard g;
  // The next program has to be named first, because control does not come back from the call
  // below.
  std::strcpy(next_program_name(), "QXPR2202.OVR");
  return_to_dispatcher(0);
}

// Its own guard and the one in deep_inside make two destructor runs for each pass. The failure
// line is reached only if the jump out did not happen.
int16_t leaving_program() {
  Guard g;
  calls().deep++;
  deep_inside();
  ADD_FAILURE() << "return_to_dispatcher came back";
  return 0;
}

// Module QXPR, this executable is group 09.
const ProgramEntry kTestTable[] = {
    {"QXPR22", first_program, "09"},
    {"QXPR23", nullptr, "07"},
    {"QXPR60", leaving_program, "09"},
    {nullptr, nullptr, nullptr},
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is static, so counts from an earlier test would otherwise carry over.
    calls() = Calls{};
    next_program_name()[0] = 0;
    // No launcher anywhere: the current directory and APROGS are empty.
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    setenv("APROGS", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("APROGS");
    // The fixture's members are destroyed after TearDown, so the process has left the temporary
    // directory by the time dir_ goes.
    EXPECT_EQ(chdir(cwd_), 0);
  }
  StationFixture station_;
  TempDir dir_;
  char cwd_[4096] = {};
};

TEST_F(DispatcherTest, ResidentProgramsRunAndComeBack) {
  calls().successor = "QXPR5002.OVR";
  // No expected status is -5, so a run_program that never stores a result fails the check.
  int16_t status = -5;
  run_program("QXPR2202.OVR", &status, kTestTable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls().first, 1);
  EXPECT_STREQ(next_program_name(), "QXPR5002.OVR");
  // A directory in front of the name does not matter.
  run_program("/usr/local/qx/progs/QXPR2202.OVR", &status, kTestTable);
  EXPECT_EQ(status, 0);
  // The count goes from 1 to 2 because nothing resets it between the two runs.
  EXPECT_EQ(calls().first, 2);
}

TEST_F(DispatcherTest, LeavingFromDeepInsideUnwindsToTheDispatchPoint) {
  int16_t status = -5;
  run_program("QXPR6002.OVR", &status, kTestTable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls().deep, 1);
  EXPECT_EQ(calls().destroyed, 2);  // both frames were unwound
  EXPECT_STREQ(next_program_name(), "QXPR2202.OVR");
  EXPECT_EQ(dispatcher_state().armed, 0);
}

TEST_F(DispatcherTest, ProgramsThatCannotBeRun) {
  struct Case {
    const char* name;
  };
  // Not in the table though of this module; too short for a key; in
  // another group or module while no launcher can be started.
  const Case cases[] = {{"QXPR3002.OVR"}, {"AB.OVR"}, {"QXPR2302.OVR"}, {"QXGL1102.OVR"},
                        {"QXALL.OVR"}};
  // QXPR2302.OVR does have a row, but with a null entry and group 07, so a matching key alone is
  // not enough to run here.
  for (const Case& c : cases) {
    int16_t status = -5;
    run_program(c.name, &status, kTestTable);
    EXPECT_EQ(status, 1) << c.name;
  }
  EXPECT_EQ(calls().first, 0);
  // The launcher attempts gave the station back set up.
  EXPECT_EQ(startup_state().station_set_up, 1);
}

// The name is rewritten in the caller's buffer even though the start fails: 23 gives way to group
// 07, the 02 stays, and OVR becomes EXE.
TEST_F(DispatcherTest, StartExecutableBuildsTheNameAndFailsWithoutALauncher) {
  char name[kProgramNameSize] = "QXPR2302.OVR";
  EXPECT_EQ(start_executable(name, "07"), 1);
  EXPECT_STREQ(name, "QXPR0702.EXE");
}

TEST(ExecutableNameTest, GroupCodeReplacesTheProgramNumber) {
  struct Case {
    const char* program;
    const char* group;
    const char* executable;
  };
  const Case cases[] = {
      {"QXPR2202.OVR", "08", "QXPR0802.EXE"},
      {"QXGL1102.OVR", "00", "QXGL0002.EXE"},
      {"QXALL.OVR", "00", "QXALL.EXE"},
      {"/opt/qx/QXPR2202.OVR", "09", "/opt/qx/QXPR0902.EXE"},
  };
  // QXALL.OVR has no program digits to replace, so only its extension changes. A directory in
  // front is kept.
  for (const Case& c : cases) {
    char name[kProgramNameSize];
    std::strcpy(name, c.program);
    build_executable_name(name, c.group);
    EXPECT_STREQ(name, c.executable) << c.program;
  }
}

// Rows count from 1, which leaves 0 free for a key without a row: QXPR00 is row 1 and gives -1,
// QXPR22 is row 23. The positive results here belong to the four programs that ResidentProgramTest
// runs.
TEST(ProgramTableTest, FindProgramBySignedRow) {
  struct Case {
    const char* key;
    int row;
  };
  const Case cases[] = {
      {"QXPR00", -1}, {"QXPR09", -10}, {"QXPR22", 23}, {"QXPR25", 26}, {"QXPR26", 27},
      {"QXPR50", 29}, {"QXPR58", -37}, {"QXPR30", 0},  {"QXGL00", 0},  {"QXALL.OVR", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(find_program(c.key), c.row) << c.key;
}

TEST(ProgramTableTest, ExactlyTheRowsOfThisGroupHaveEntryRoutines) {
  int rows = 0;
  // The row with a null name ends the table and is not counted.
  for (const ProgramEntry* e = ProgramTable; e->name != nullptr; ++e, ++rows) {
    const bool own = std::strcmp(e->group, "09") == 0;
    EXPECT_EQ(e->entry != nullptr, own) << e->name;
  }
  EXPECT_EQ(rows, kProgramTableRows);
}

TEST(ProgramTableTest, ProgramKeys) {
  char key[8];
  EXPECT_TRUE(program_key("QXPR2202.OVR", key));
  EXPECT_STREQ(key, "QXPR22");
  EXPECT_TRUE(program_key("C:/DIR/QXPR5002.OVR", key));
  EXPECT_STREQ(key, "QXPR50");
  // Two digits after the module are not enough: QXPR2202 yields a key, QXPR22 does not.
  EXPECT_FALSE(program_key("QXPR22.OVR", key));
}

// Each resident program fills its identity first and then, on a station
// without a configuration file, hands the dispatcher the station set-up
// program.
TEST(ResidentProgramTest, EachIdentifiesItselfAndAsksForTheStationSetUp) {
  struct Case {
    const char* name;
    uint8_t number;
    const char* version;
    const char* title;
  };
  const Case cases[] = {
      {"QXPR2202.OVR", 22, "02.00", "Employee History"},
      {"QXPR2502.OVR", 25, "02.02", "Tax Returns"},
      {"QXPR2602.OVR", 26, "02.03", "W-2's/1099's"},
      {"QXPR5002.OVR", 50, "02.02", "System Defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir user;
    setenv("AUSER", user.path().c_str(), 1);
    StationFixture station;
    station_config().loaded = 0;  // the configuration is read from AUSER, where there is none
    // The buffer starts with the program's own name, so finding UTIL0202.OVR there afterwards
    // proves the run replaced it.
    std::strcpy(next_program_name(), c.name);
    int16_t status = -5;
    run_program(c.name, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(program_identity().module_code, "QXPR");
    EXPECT_EQ(program_identity().program_number, c.number);
    EXPECT_STREQ(program_identity().version, c.version);
    EXPECT_STREQ(program_identity().title, c.title);
    EXPECT_STREQ(next_program_name(), "UTIL0202.OVR");
    unsetenv("AUSER");
  }
}

}  // namespace
