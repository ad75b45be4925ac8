// The qxkit executable: its commands are reached by name, each tells its
// usage and options with --help, and its exit codes tell success, a fault
// and a usage error apart.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit_test_files.h"
#include "temp_dir.h"

namespace {

// QX_BIN_DIR comes from the build. The test skips itself when nothing exists at this path, so a
// partial build does not count as a failure.
const std::string kKit = std::string(QX_BIN_DIR) + "/qxkit";

struct Finished {
  // Stays -1 unless the command ended by exiting. A process's exit code lies in 0 to 255, so -1
  // cannot be mistaken for one.
  int exit_code = -1;
  std::string out;
};

// The arguments reach the shell unquoted, which is what splits one string into several; a path put
// into them must therefore hold no blanks or shell characters. Both streams go to out.txt, so a
// case finds its text whether it was printed as help or as an error, and the next run overwrites
// the file.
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
  // The cases run in order on one file. The faulty newfile calls come first, the good one then
  // makes the file that check and dump read, and the call with --replace makes it again with
  // capacity 10 before the last check of it. Moving a case can change what a later one sees.
  const Case cases[] = {
      {"", kKitExitUsage, "usage: qxkit COMMAND"},
      {"help", kKitExitOk, "\n  locktest "},
      {"--help", kKitExitOk, "\n  check-keys "},
      {"frobnicate", kKitExitUsage, "unknown command \"frobnicate\""},
      // Each command's help: its usage and its options.
      {"locktest --help", kKitExitOk, "usage: qxkit locktest DIR --stations N --seconds S"},
      {"dump -h", kKitExitOk, "\n  --hex "},
      {"help newindex", kKitExitOk, "usage: qxkit newindex FILE --key-length K"},
      {"--help export", kKitExitOk, "\n  --all-fields "},
      {"help frobnicate", kKitExitUsage, "give one command"},
      // A usage error names the option.
      {"newfile " + file + " --record-length 32 --capacity 3 --lenght 4", kKitExitUsage,
       "qxkit newfile: unknown option --lenght"},
      {"newfile " + file + " --record-length 32 --capacity 3x", kKitExitUsage,
       "--capacity: \"3x\" is not a whole number"},
      {"newfile " + file + " --record-length 32 --capacity 3 --capacity 4", kKitExitUsage,
       "--capacity"},
      {"newfile " + file + " --record-length 32 --capacity", kKitExitUsage, "--capacity"},
      {"check " + file + " --index --data", kKitExitUsage, "--index excludes --data"},
      {"newfile " + file + " --record-length 32 --capacity 3", kKitExitOk, "empty record file"},
      {"check " + file, kKitExitOk, "sound"},
      {"dump " + file, kKitExitOk, "records 1 to 3: free"},
      {"check " + file + " --node-length 32", kKitExitFault, "fault:"},
      {"check " + dir.file("NONE.DAT"), kKitExitUsage, "file not found"},
      // Numbers are decimal: 010 is ten, not eight.
      {"newfile " + file + " --record-length 020 --capacity 010 --replace", kKitExitOk,
       "record length 20, capacity 10"},
      {"check -- " + file, kKitExitOk, "sound"},
      {"check " + dir.path(), kKitExitUsage, "is not an installation"},
  };
  for (const Case& c : cases) {
    const Finished finished = run_kit(dir, c.arguments);
    EXPECT_EQ(finished.exit_code, c.exit_code) << c.arguments << "\n" << finished.out;
    // Only a part of the output has to match. The expected texts that begin with a line break and
    // two blanks match only at the start of an indented line, so a command or option mentioned in
    // running text does not satisfy them.
    EXPECT_NE(finished.out.find(c.text), std::string::npos) << c.arguments << "\n" << finished.out;
  }
}

}  // namespace
