// The station work file: its name from the definitions file's work-file
// record and the path table, its creation with a first block of data, and
// its deletion.
#include "datafiles/work_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "control/startup.h"
#include "forms/messages.h"
#include "module_fixture.h"
#include "open_files_check.h"
#include "path_table_writer.h"
#include "system/handle_table.h"
#include "system/process_context.h"
#include "system/station_startup_internal.h"
#include "temp_dir.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class WorkFilesTest : public ::testing::Test {
 protected:
  // The terminal number and program identity are process-wide, so they must be in place before a
  // test asks for a name, and TearDown has to undo them for the tests that follow.
  void SetUp() override {
    saved_terminal_ = startup_state().terminal_number;
    startup_state().terminal_number = 7;
    std::strcpy(program_identity().module_code, "QXPR");
    std::strcpy(program_identity().company_code, "01");
    // Path index 3 holds the work files' directory.
    module_.paths.push_back(module_.directory() + "work/");
    mkdir((module_.directory() + "work/").c_str(), 0777);
    // Path indexes count from 1: index 3 is the entry just pushed, paths[2]. Both the entry and
    // the index must be set before write() puts them on disk.
    module_.description.work_file_path_index = 3;
    module_.write();
  }
  void TearDown() override {
    startup_state().terminal_number = saved_terminal_;
    program_identity() = ProgramIdentity{};
  }

  // Module code QXPR, terminal 7 as two digits, then WK.DAT; the company code plays no part in
  // this name.
  std::string work_path() const { return module_.directory() + "work/QXPR07WK.DAT"; }

  ModuleFixture module_;
  int16_t saved_terminal_ = 0;
};

TEST_F(WorkFilesTest, NameComesFromTheWorkFileRecordAndThePathTable) {
  char name[kWorkFileNameSize] = "";
  EXPECT_EQ(work_file_name(name), 0);
  EXPECT_EQ(std::string(name), work_path());
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());
}

TEST_F(WorkFilesTest, NamingFailuresLeaveTheNameWithoutDirectory) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the fixture as their
    // argument.
    void (*spoil)(ModuleFixture&);
    int16_t result;
    int site;
    int message;
  };
  const Case cases[] = {
      {"no definitions file",
       [](ModuleFixture& m) { std::remove((m.directory() + "QXPR01FR.DAT").c_str()); }, 1, 96, 1},
      {"work-file path index not in the path table",
       [](ModuleFixture& m) {
         // The 9 stays in the description after this case, since write() renews the files and not
         // this field. The next case is unaffected because its file ends before the record that
         // holds the index.
         m.description.work_file_path_index = 9;
         m.write_definitions();
       },
       -1, 96, 39},
      {"definitions file cut short before its work-file record",
       [](ModuleFixture& m) {
         const std::string path = m.directory() + "QXPR01FR.DAT";
         ASSERT_EQ(truncate(path.c_str(), 3 * 148), 0);
       },
       5, 96, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back whatever the previous case removed or changed on disk.
    module_.write();
    c.spoil(module_);
    char name[kWorkFileNameSize] = "";
    EXPECT_EQ(work_file_name(name), c.result);
    EXPECT_STREQ(name, "QXPR07WK.DAT");
    EXPECT_TRUE(module_.message_shown(c.site, c.message)) << module_.message_line();
    EXPECT_TRUE(no_file_open());
    // Otherwise the next case could pass on this case's message.
    module_.clear_message();
  }
}

TEST_F(WorkFilesTest, CreateWritesTheBufferAndEmptiesAnOldFile) {
  {
    // The inner scope closes the stream, so the 300 bytes are on disk before the create. They
    // outnumber the 16 written later, so any left over would show.
    std::ofstream old(work_path(), std::ios::binary);
    old << std::string(300, 'o');
  }
  int16_t handle = -1;
  const char data[] = "first block";
  ASSERT_EQ(create_work_file(data, 11, &handle), 0);
  ASSERT_GE(handle, 0);
  EXPECT_NE(file_slot(handle), nullptr);  // left open for the program
  // The program goes on writing behind its first block.
  EXPECT_EQ(sys_write("+more", -1, 5, handle), 0);
  EXPECT_EQ(sys_close(handle), 0);
  EXPECT_EQ(file_contents(work_path()), "first block+more");

  // Nothing to write: the file is only made empty.
  ASSERT_EQ(create_work_file(data, 0, &handle), 0);
  sys_close(handle);
  EXPECT_EQ(file_contents(work_path()), "");

  EXPECT_EQ(delete_work_file(), 0);
  EXPECT_FALSE(exists(work_path()));
  EXPECT_EQ(delete_work_file(), 0) << "a missing file is no error";
  EXPECT_FALSE(message_pending());
}

TEST_F(WorkFilesTest, CreateFailureIsShownWithTheWorkFileName) {
  // The name still resolves, but its directory does not exist, so it is the creation that fails.
  module_.paths[2] = module_.directory() + "missing/";
  module_.write();
  module_.window_messages({1});
  // The Enter is queued beforehand because the test cannot type while the call is showing its
  // window.
  module_.terminal().type("\r");
  // Starts at 5 so that the -1 below can only come from the call.
  int16_t handle = 5;
  EXPECT_EQ(create_work_file("x", 1, &handle), 1);
  EXPECT_EQ(handle, -1);
  EXPECT_TRUE(module_.window_shown(96, 1, module_.directory() + "missing/QXPR07WK.DAT"));
  EXPECT_TRUE(no_file_open());
}

TEST_F(WorkFilesTest, DeleteGivesTheNamingError) {
  std::remove((module_.directory() + "QXPR01FR.DAT").c_str());
  EXPECT_EQ(delete_work_file(), 1);
  EXPECT_TRUE(module_.message_shown(96, 1));
}

}  // namespace
