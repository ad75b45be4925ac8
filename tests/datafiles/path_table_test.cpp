// The path table: lookups by path index, the empty table made when none
// exists, and its error routine.
#include "datafiles/path_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "datafiles/record_header.h"
#include "forms/messages.h"
#include "module_fixture.h"
#include "open_files_check.h"
#include "path_table_writer.h"
#include "system/handle_table.h"
#include "temp_dir.h"

namespace {

TEST(PathTableTest, LooksUpEveryIndexOfTheTable) {
  ModuleFixture module;
  // The third entry is written with 53 characters, this string plus "yz", and index 3 must give
  // back just these 51. The lookup therefore has to cut a longer path and still end it with a null
  // inside the buffer.
  const std::string longest(51, 'x');
  ASSERT_EQ(write_path_table(module.directory(), {"/data/pay/", "", longest + "yz"}, nullptr, 5),
            0);
  struct Case {
    int16_t index;
    int16_t result;
    std::string directory;
  };
  // An empty entry, index 2, still counts as found: the result is 0 and the buffer becomes an
  // empty string. Indexes past the last entry, zero and negative ones give -1 and leave the buffer
  // alone.
  const Case cases[] = {
      {1, 0, "/data/pay/"},  {2, 0, ""}, {3, 0, longest},
      {4, -1, "unchanged"},  {0, -1, "unchanged"}, {-3, -1, "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Filled afresh for each case, so a path left by an earlier lookup cannot pass for an
    // untouched buffer.
    char directory[kPathRecordLength] = "unchanged";
    EXPECT_EQ(find_path(c.index, directory), c.result);
    EXPECT_EQ(std::string(directory), c.directory);
  }
  EXPECT_FALSE(message_pending());
  // Every lookup closed the table again.
  EXPECT_TRUE(no_file_open());
}

TEST(PathTableTest, MissingTableIsCreatedEmpty) {
  ModuleFixture module;
  const std::string path = module.directory() + kPathTableName;
  ASSERT_EQ(std::remove(path.c_str()), 0);
  char directory[kPathRecordLength] = "unchanged";
  // The lookup that creates the table still answers -1, since the new table has no entry 1.
  EXPECT_EQ(find_path(1, directory), -1);
  EXPECT_STREQ(directory, "unchanged");
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());

  const std::string bytes = file_contents(path);
  // The new file is a single record long, the header record. Paths start at record 1, which is why
  // next_free is 1 while the other counts are 0.
  ASSERT_EQ(bytes.size(), kPathRecordLength);
  const RecordHeader header = decode_record_header(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(header.next_free, 1);
  EXPECT_EQ(header.records_in_use, 0);
  EXPECT_EQ(header.capacity, 0);
  EXPECT_EQ(header.highest_in_use, 0);
  EXPECT_EQ(bytes.substr(record_header::kSize), std::string(kPathRecordLength - 16, '\0'));
}

TEST(PathTableTest, ServiceErrorsAreShownWithTheTableName) {
  ModuleFixture module;
  // A table whose header promises a record the file does not hold.
  const std::string path = module.directory() + kPathTableName;
  ASSERT_EQ(write_path_table(module.directory(), {"/a/", "/b/"}), 0);
  // Two entries take records 0 to 2. Cutting the file to two record lengths keeps the header and
  // record 1, so index 2 passes the header's range but its read fails with 5.
  ASSERT_EQ(truncate(path.c_str(), 2 * kPathRecordLength), 0);
  module.window_messages({5});
  module.terminal().type("\r");
  char directory[kPathRecordLength] = "unchanged";
  EXPECT_EQ(find_path(2, directory), 5);
  EXPECT_TRUE(module.window_shown(87, 5, "UTPATHTB.DAT"));
  EXPECT_TRUE(no_file_open());  // closed by the error routine
  EXPECT_STREQ(directory, "unchanged");
}

TEST(PathTableTest, FullTableMessageWaitsForReturn) {
  ModuleFixture module;
  char name[160];
  std::snprintf(name, sizeof name, "%s%s", module.directory().c_str(), kPathTableName);
  int16_t handle = -1;
  // The error routine takes over this handle and closes it, as the check for open files below
  // shows.
  ASSERT_EQ(sys_open(name, kOpenShared, &handle), 0);

  // The key is queued before the call, because the routine waits for it before returning. That no
  // key is left afterwards proves it was read.
  module.terminal().type("\r");
  EXPECT_EQ(report_path_error(kPathTableFull, handle), kPathTableFull);
  const std::string& output = module.terminal().output();
  const size_t full = output.find("Path Table Full\a");
  const size_t prompt = output.find("Please Enter RTN To Continue:");
  ASSERT_NE(full, std::string::npos);
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_LT(full, prompt);
  EXPECT_EQ(module.terminal().keys_left(), 0u);
  EXPECT_TRUE(message_pending());
  EXPECT_TRUE(no_file_open());

  // With a message pending already, nothing is shown and nothing awaited.
  module.terminal().clear_output();
  // The message left pending by the first call silences this one, yet the code is still returned.
  // No key is queued here, and -1 stands for no open table.
  EXPECT_EQ(report_path_error(kPathTableFull, -1), kPathTableFull);
  EXPECT_EQ(module.terminal().output().find("Path Table Full"), std::string::npos);
}

}  // namespace
