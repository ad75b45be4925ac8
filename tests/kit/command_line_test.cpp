// The command line of every qxkit command: --help tells the command's usage
// and options on its output and touches no file, and a usage error is one
// line that names the option.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit_build.h"
#include "kit_check.h"
#include "kit_check_installation.h"
#include "kit_check_keys.h"
#include "kit_demo.h"
#include "kit_dump.h"
#include "kit_export.h"
#include "kit_import.h"
#include "kit_locktest.h"
#include "kit_newfile.h"
#include "kit_rebuild.h"
#include "kit_repair.h"
#include "kit_synth.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

using Command = int (*)(const KitArgs&, const KitStreams&);

struct Named {
  const char* usage;  // the start of the help's first line
  Command command;
  const char* option;  // an option the help lists
};

const Named kCommands[] = {
    {"usage: qxkit build SRC DEST", kit_build_command, "-h,--help"},
    {"usage: qxkit demo DIR", kit_demo_command, "--source SRC"},
    {"usage: qxkit synth DIR --employees N", kit_synth_command, "--seed S"},
    {"usage: qxkit check FILE...", kit_check_command, "--node-length N"},
    {"usage: qxkit check DIR", kit_check_installation_command, "-h,--help"},
    {"usage: qxkit check-keys AUSER-DIR", kit_check_keys_command, "-h,--help"},
    {"usage: qxkit newfile FILE", kit_newfile_command, "--capacity C"},
    {"usage: qxkit newindex FILE", kit_newindex_command, "--max-height H"},
    {"usage: qxkit dump FILE", kit_dump_command, "--hex"},
    {"usage: qxkit rebuild AUSER-DIR", kit_rebuild_command, "-h,--help"},
    {"usage: qxkit repair AUSER-DIR", kit_repair_command, "-h,--help"},
    {"usage: qxkit export AUSER-DIR", kit_export_command, "--out FILE.csv"},
    {"usage: qxkit import AUSER-DIR", kit_import_command, "--replace"},
    {"usage: qxkit locktest DIR", kit_locktest_command, "--kill-one"},
};

TEST(CommandLine, EveryCommandTellsItsUsage) {
  TempDir dir;
  for (const Named& c : kCommands) {
    // The help wins over the words and the required options around it.
    for (const KitArgs& args : {KitArgs{"--help"}, KitArgs{dir.file("NEW"), "-h"}}) {
      const CommandRun run = run_command(c.command, args);
      EXPECT_EQ(run.exit_code, kKitExitOk) << c.usage << "\n" << run.err;
      EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
      EXPECT_NE(run.out.find("\n  " + std::string(c.option) + " "), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, UsageErrorsNameTheOption) {
  TempDir dir;
  const std::string file = dir.file("QXPR0101.DAT");
  struct Case {
    Command command;
    KitArgs args;
    const char* err;  // all of the error stream
  };
  const Case cases[] = {
      // An unknown option is told before the required ones it may stand for.
      {kit_newfile_command, {file, "--lenght", "32", "--capacity", "4"},
       "qxkit newfile: unknown option --lenght\n"},
      {kit_newfile_command, {file, "--record-length=32", "--capacity=4", "--force=yes"},
       "qxkit newfile: unknown option --force\n"},
      {kit_locktest_command, {dir.path(), "--stations", "2"},
       "qxkit locktest: --seconds is required\n"},
      {kit_synth_command, {dir.path(), "--employees", "0x10"},
       "qxkit synth: --employees: \"0x10\" is not a whole number\n"},
      {kit_dump_command, {file, "--record-length", "15"},
       "qxkit dump: --record-length: 15 lies outside 16 to 65535\n"},
      {kit_dump_command, {file, "--index", "--data"}, "qxkit dump: --index excludes --data\n"},
      {kit_check_command, {file, "--data", "--node-length", "64"},
       "qxkit check: --node-length excludes --data\n"},
      {kit_export_command, {dir.path(), "QXPR", "01", "1", "--replace"},
       "qxkit export: unknown option --replace\n"},
      {kit_rebuild_command, {dir.path(), "QXPR", "01", "1", "--all"},
       "qxkit rebuild: unknown option --all\n"},
  };
  for (const Case& c : cases) {
    const CommandRun run = run_command(c.command, c.args);
    EXPECT_EQ(run.exit_code, kKitExitUsage) << c.args.back() << "\n" << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // After "--" every word is a word, whatever it starts with: dump takes
  // "--hex" for the file's name.
  EXPECT_NE(run_command(kit_dump_command, {"--", "--hex"}).err.find("--hex: file not found"),
            std::string::npos);
}

}  // namespace
