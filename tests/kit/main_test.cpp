// The qxkit executable: its commands are reached by name and its exit codes
// tell success, a fault and a usage error apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

const std::string kKit = std::string(QX_BIN_DIR) + "/qxkit";

struct Finished {
  int exit_code = -1;
  std::string out;
};

Finished run_kit(const TempDir& dir, const std::string& arguments) {
  const std::string out = dir.file("out.txt");
  const std::string line = kKit + " " + arguments + " >" + out + " 2>&1";
  const int status = std::system(line.c_str());
  Finished finished;
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  finished.out = text.str();
  return finished;
}

TEST(QxkitExecutable, CommandsAndExitCodes) {
  if (!std::filesystem::exists(kKit)) GTEST_SKIP() << "qxkit is not built: " << kKit;
  TempDir dir;
  const std::string file = dir.file("QXPR0101.DAT");
  struct Case {
    std::string arguments;
    int exit_code;
    const char* text;
  };
  const Case cases[] = {
      {"", kKitExitUsage, "usage: qxkit COMMAND"},
      {"help", kKitExitOk, "qxkit locktest DIR"},
      {"frobnicate", kKitExitUsage, "unknown command \"frobnicate\""},
      {"newfile " + file + " --record-length 32 --capacity 3", kKitExitOk, "empty record file"},
      {"check " + file, kKitExitOk, "sound"},
      {"dump " + file, kKitExitOk, "records 1 to 3: free"},
      {"check " + file + " --node-length 32", kKitExitFault, "fault:"},
      {"check " + dir.file("NONE.DAT"), kKitExitUsage, "file not found"},
  };
  for (const Case& c : cases) {
    const Finished finished = run_kit(dir, c.arguments);
    EXPECT_EQ(finished.exit_code, c.exit_code) << c.arguments << "\n" << finished.out;
    EXPECT_NE(finished.out.find(c.text), std::string::npos) << c.arguments << "\n" << finished.out;
  }
}

}  // namespace
