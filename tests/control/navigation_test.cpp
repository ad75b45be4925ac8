// Module navigation against a company file, a path table and an
// application table written by the kit. goto_program and leave_program end
// in return_to_dispatcher, so they run inside run_program, in a program of
// a test table.
#include "control/navigation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "control/dispatcher.h"
#include "control/startup.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "module_fixture.h"
#include "path_table_writer.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup_internal.h"

namespace {

struct Program {
  std::string go_to;            // handed to goto_program
  void (*body)() = nullptr;     // or run instead
};

Program& program() {
  static Program p;
  return p;
}

int16_t navigating_program() {
  std::strcpy(program_identity().module_code, "QXPR");
  program_identity().program_number = 22;
  if (program().body != nullptr) {
    program().body();
  } else {
    goto_program(program().go_to.c_str());
  }
  std::strcpy(next_program_name(), "RETURNED");
  return 0;
}

const ProgramEntry kTable[] = {{"QXPR22", navigating_program, "09"}, {nullptr, nullptr, nullptr}};

// Runs the test program and gives the name it handed to the dispatcher.
std::string run_navigation() {
  int16_t status = -1;
  run_program("QXPR2202.OVR", &status, kTable);
  EXPECT_EQ(status, 0);
  return next_program_name();
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program() = Program{};
    saved_terminal_ = startup_state().terminal_number;
    setenv("APROGS", "/progs/", 1);
    ASSERT_EQ(write_path_table(module_.directory(), {"/opt/qx/", "/opt/qx/pay/", "/opt/qx/t31/"}),
              0);

    // Terminal 5 works with company 02, 7 with 03 (which has no company
    // file), 31 with 04; every other terminal with 01.
    ApplicationModule payroll = ApplicationModule::all_terminals("QXPR", "01");
    payroll.companies[5] = "02";
    payroll.companies[7] = "03";
    payroll.companies[31] = "04";
    ASSERT_EQ(write_application_table(module_.directory(),
                                      {ApplicationModule::all_terminals("QXAR", "09"), payroll}),
              0);

    CompanyFile first;
    first.code = "01";
    first.name = "First Company";
    first.program_bytes[0] = 1;   // the module menu in /opt/qx/
    first.program_bytes[22] = 2;  // /opt/qx/pay/
    first.program_bytes[26] = 9;  // not in the path table: APROGS
    ASSERT_EQ(write_company_file(module_.directory(), "QXPR", first), 0);
    CompanyFile second;
    second.code = "02";
    second.program_bytes[22] = 2;  // neither 25 nor the module menu
    ASSERT_EQ(write_company_file(module_.directory(), "QXPR", second), 0);
    CompanyFile fourth;
    fourth.code = "04";
    fourth.program_bytes[22] = 3;
    ASSERT_EQ(write_company_file(module_.directory(), "QXPR", fourth), 0);
  }
  void TearDown() override {
    unsetenv("APROGS");
    startup_state().terminal_number = saved_terminal_;
    program_identity() = ProgramIdentity{};
  }

  ModuleFixture module_;
  int16_t saved_terminal_ = 0;
};

TEST_F(NavigationTest, GoToNamesBecomeProgramNames) {
  struct Case {
    int16_t terminal;
    const char* go_to;
    const char* expected;
  };
  const Case cases[] = {
      {0, "p22", "/opt/qx/pay/QXPR2202.OVR"},   // directory from the path table
      {0, "P25", "/opt/qx/QXPR0002.OVR"},       // not available: the module menu
      {5, "P25", "QXALL.OVR"},                  // neither is the module menu
      {0, "P00", "/opt/qx/QXPR0002.OVR"},
      {0, "P-5", "/opt/qx/QXPR0002.OVR"},       // outside 0 to 99: program 0
      {0, "P26", "/progs/QXPR2602.OVR"},        // path index not in the table
      {0, "PUTIL02", "UTIL0202.OVR"},           // not a Q module: no company file
      {0, "putil02", "UTIL0202.OVR"},
      {0, "PQXAR12", "QXAR0002.OVR"},           // company 09 has no company file
      {0, "PQXGL05", "QXGL0502.OVR"},           // module not in the application table
      {0, "MAINMENU", "QXALL.OVR"},
      {0, "MainMenu", "QXALL.OVR"},
      {7, "P22", "QXPR0002.OVR"},               // company file missing: module menu
      {31, "P22", "/opt/qx/t31/QXPR2202.OVR"},  // terminal 31's company
      {0, "P2", "RETURNED"},                    // no such form: goto_program returns
      {0, "PQXPR022", "RETURNED"},
      {0, "", "RETURNED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "terminal " << c.terminal << " " << c.go_to);
    startup_state().terminal_number = c.terminal;
    program().go_to = c.go_to;
    EXPECT_EQ(run_navigation(), c.expected);
    module_.clear_message();
  }
}

TEST_F(NavigationTest, MissingCompanyFileIsShownWithItsName) {
  module_.window_messages({1});
  module_.terminal().type("\r");
  startup_state().terminal_number = 7;
  program().go_to = "P22";
  EXPECT_EQ(run_navigation(), "QXPR0002.OVR");
  EXPECT_TRUE(module_.window_shown(65, 1, "QXPR03DS.DAT"));
}

TEST_F(NavigationTest, StationCompanyFromTheApplicationTable) {
  struct Case {
    const char* name;
    const char* module;
    int16_t terminal;
    uint8_t program_number;
    bool remove_table;
    int16_t result;
    const char* company;  // after the call (starts as "--")
    int site;             // message shown, 0 none
    int message;
  };
  const Case cases[] = {
      {"terminal 0", "QXPR", 0, 22, false, 0, "01", 0, 0},
      {"terminal 5", "QXPR", 5, 22, false, 0, "02", 0, 0},
      {"terminal 31 at bytes 98 to 100", "QXPR", 31, 22, false, 0, "04", 0, 0},
      {"module not in the table, in a program", "QXGL", 0, 22, false, 25, "--", 91, 25},
      {"module not in the table, no program", "QXGL", 0, 0, false, 25, "--", 0, 0},
      {"the product menu's module", "ZALL", 0, 0, false, 25, "--", 91, 25},
      {"no table at all", "QXPR", 0, 22, true, 25, "--", 91, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module_.clear_message();
    if (c.remove_table) std::remove((module_.directory() + kApplicationTableName).c_str());
    std::strcpy(program_identity().module_code, c.module);
    program_identity().program_number = c.program_number;
    startup_state().terminal_number = c.terminal;
    char company[3] = "--";
    EXPECT_EQ(station_company(c.module, company), c.result);
    EXPECT_STREQ(company, c.company);
    if (c.site == 0) {
      EXPECT_FALSE(message_pending()) << module_.message_line();
    } else {
      EXPECT_TRUE(module_.message_shown(c.site, c.message)) << module_.message_line();
    }
    for (int16_t handle = 0; handle < kHandleCount; ++handle) {
      EXPECT_EQ(file_slot(handle), nullptr) << "handle " << handle << " left open";
    }
  }
}

TEST_F(NavigationTest, ApplicationTableErrors) {
  // -2 is shown as 66, any other code with the table's name.
  EXPECT_EQ(application_table_error(-2, -1, 91), 66);
  EXPECT_TRUE(module_.message_shown(91, 66));
  module_.clear_message();

  module_.window_messages({5});
  module_.terminal().type("\r");
  char name[160];
  std::snprintf(name, sizeof name, "%s%s", module_.directory().c_str(), kApplicationTableName);
  int16_t handle = -1;
  ASSERT_EQ(sys_open(name, kOpenShared, &handle), 0);
  EXPECT_EQ(application_table_error(5, handle, 91), 5);
  EXPECT_TRUE(module_.window_shown(91, 5, "UTAPPLTB.DAT"));
  EXPECT_EQ(file_slot(handle), nullptr);

  // A message pending already: nothing more is shown, the codes are the same.
  module_.terminal().clear_output();
  EXPECT_EQ(application_table_error(-2, -1, 91), 66);
  EXPECT_EQ(application_table_error(-1, -1, 91), 25);
  EXPECT_EQ(module_.terminal().output(), "");
}

// What a program held when it leaves: files, a lock in the lock table, the
// heap and its open-file entries.
void leaving_with_everything_held() {
  char name[160];
  std::snprintf(name, sizeof name, "%s%s", std::getenv("AUSER"), kApplicationTableName);
  for (int i = 0; i < 4; ++i) {
    int16_t handle = -1;
    ASSERT_EQ(sys_open(name, kOpenShared, &handle), 0);
    OpenFileEntry entry;
    std::strcpy(entry.module_code, "QXPR");
    entry.file_number = static_cast<uint8_t>(i + 1);
    enter_open_file(handle, entry);
  }
  ASSERT_EQ(sys_lock(1, 128, 5), 0);
  ASSERT_GT(held_lock_count(), 0);
  ASSERT_NE(heap_alloc(1000), nullptr);
  std::strcpy(next_program_name(), "QXPR2502.OVR");
  leave_program();
}

TEST_F(NavigationTest, LeaveProgramReleasesWhatTheProgramHeld) {
  startup_state().os_type = 6;  // the own lock routine keeps a lock table
  sys_close(3);
  ASSERT_EQ(handle_table().slots[3].kind, HandleKind::Closed);
  void* first = heap_alloc(16);
  heap_free(first);

  program().body = leaving_with_everything_held;
  EXPECT_EQ(run_navigation(), "QXPR2502.OVR");

  flush_console();
  EXPECT_EQ(module_.terminal().cursor_row(), 23);
  EXPECT_EQ(module_.terminal().cursor_column(), 0);
  EXPECT_EQ(handle_table().slots[0].kind, HandleKind::Console);
  EXPECT_EQ(handle_table().slots[1].kind, HandleKind::Console);
  EXPECT_EQ(handle_table().slots[2].kind, HandleKind::Console);
  EXPECT_EQ(handle_table().slots[4].kind, HandleKind::Printer);
  for (int16_t handle = 3; handle < kHandleCount; ++handle) {
    if (handle == 4) continue;
    EXPECT_EQ(handle_table().slots[handle].kind, HandleKind::Closed) << "handle " << handle;
    EXPECT_EQ(open_file_entry(handle), nullptr) << "handle " << handle;
  }
  EXPECT_EQ(held_lock_count(), 0);
  EXPECT_EQ(heap_alloc(16), first);
  startup_state().os_type = 5;
}

TEST_F(NavigationTest, LeaveProgramClosesTheAuxiliaryHandle) {
  handle_table().slots[3].kind = HandleKind::Auxiliary;
  program().body = [] { leave_program(); };
  std::strcpy(next_program_name(), "QXPR5002.OVR");
  EXPECT_EQ(run_navigation(), "QXPR5002.OVR");
  EXPECT_EQ(handle_table().slots[3].kind, HandleKind::Closed);
}

TEST_F(NavigationTest, UtilityProgramIsTheStationSetUp) {
  module_.window_messages({7});
  module_.terminal().type("\r");
  program().body = [] { run_utility_program(7); };
  EXPECT_EQ(run_navigation(), "UTIL0202.OVR");
  EXPECT_TRUE(module_.window_shown(50, 7, "UTCONFIG.DAT"));

  module_.clear_message();
  module_.terminal().clear_output();
  program().body = [] { run_utility_program(0); };
  EXPECT_EQ(run_navigation(), "UTIL0202.OVR");
  EXPECT_FALSE(message_pending());
}

TEST_F(NavigationTest, ChainToAndTheMenus) {
  program().body = [] { chain_to("/x/", "QXPR", 7); };
  EXPECT_EQ(run_navigation(), "/x/QXPR0702.OVR");
  program().body = [] { goto_product_menu(); };
  EXPECT_EQ(run_navigation(), "QXALL.OVR");
  program().body = [] {
    char path[kProgramPathSize] = "junk";
    goto_module_menu(path, "ZALL", 3);
  };
  EXPECT_EQ(run_navigation(), "QXALL.OVR");
  program().body = [] {
    char path[kProgramPathSize] = "junk";
    goto_module_menu(path, "QXPR", 0);
  };
  EXPECT_EQ(run_navigation(), "QXALL.OVR");
  program().body = [] {
    char path[kProgramPathSize] = "junk";
    goto_module_menu(path, "QXPR", 25);
  };
  EXPECT_EQ(run_navigation(), "/opt/qx/QXPR0002.OVR");
}

}  // namespace
