// qxkit repair on the files a station leaves when it dies in the middle of
// an add: the check before names the faults, the rebuild makes the header
// and the keys afresh, and the check after finds the files sound.
#include "kit_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "kit_test_files.h"
#include "module_fixture.h"

namespace {

KitArgs module_args(const ModuleFixture& module) {
  return {module.directory(), "QXPR", "01", "1"};
}

void add_person(ModuleFixture& module, const char* code, const char* name) {
  ASSERT_EQ(store_field(2, 1, code, module.data), 0);
  ASSERT_EQ(store_field(2, 2, name, module.data), 0);
  int32_t r = 0;
  ASSERT_EQ(record_io(2, &r, module.data, 'A'), 0);
}

TEST(RepairTest, AnAddCutShortIsRepaired) {
  ModuleFixture module;
  ASSERT_EQ(module.open_module(), 0);
  add_person(module, "A1", "SMITH");
  add_person(module, "A2", "JONES");
  // The third record is on disk, without its keys and not counted.
  ASSERT_EQ(store_field(2, 1, "A3", module.data), 0);
  ASSERT_EQ(store_field(2, 2, "BROWN", module.data), 0);
  ASSERT_EQ(sys_write(field_bytes(*first_field_entry(module.data, 2)), 3, 64, module.data), 0);
  module.close_all();

  const CommandRun run = run_command(kit_repair_command, module_args(module));
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out << run.err;
  EXPECT_NE(run.out.find("QXPR0101.DAT: before: 3 records in use: 4 faults"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("fault: QXPR0101.DAT: header counts 2 records in use, 3 hold data"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("QXPR0101.DAT: header set from the records: 3 in use"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("QXPR0101.DAT: after: 3 records in use: keys sound"), std::string::npos)
      << run.out;

  // Repairing sound files changes nothing and says they are sound.
  const CommandRun again = run_command(kit_repair_command, module_args(module));
  EXPECT_EQ(again.exit_code, kKitExitOk) << again.out << again.err;
  EXPECT_NE(again.out.find("QXPR0101.DAT: before: 3 records in use: keys sound"), std::string::npos)
      << again.out;
  EXPECT_EQ(again.out.find("header set"), std::string::npos) << again.out;
}

TEST(RepairTest, Usage) {
  ModuleFixture module;
  const CommandRun run = run_command(kit_repair_command, {module.directory(), "QXPR", "01"});
  EXPECT_EQ(run.exit_code, kKitExitUsage);
  EXPECT_EQ(run.err, "qxkit repair: give AUSER-DIR MODULE COMPANY FILE-NUMBER\n");
}

}  // namespace
