// --help and --version of the group executable and the launcher: a usage
// text with the environment variables (or the versions) on standard
// output and exit status 0, with no directory set and no terminal, and
// nothing taken for a program or an executable to start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace {

const std::string kGroupExecutable = std::string(QX_BIN_DIR) + "/QXPR0902.EXE";
const std::string kLauncher = std::string(QX_BIN_DIR) + "/QXALLC.EXE";

struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the executable from an empty directory with only the environment
// given and standard input that is no terminal.
Finished run(const TempDir& dir, const std::string& environment, const std::string& executable,
             const std::string& argument) {
  const std::string line = "cd " + dir.path() + " && env -i " + environment + " " + executable +
                           " " + argument +
                           " </dev/null >out.txt 2>err.txt";
  const int status = std::system(line.c_str());
  Finished finished;
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.out = file_contents(dir.file("out.txt"));
  finished.err = file_contents(dir.file("err.txt"));
  return finished;
}

struct Case {
  const char* environment;
  const std::string* executable;
  const char* argument;
  const char* first_line;
};

TEST(UsageTest, HelpAndVersionAnswerAndEndWithStatusZero) {
  const Case cases[] = {
      {"", &kGroupExecutable, "--help", "usage: QXPR0902.EXE [PROGRAM]\n"},
      {"", &kGroupExecutable, "-h", "usage: QXPR0902.EXE [PROGRAM]\n"},
      // No start-up check runs: a directory that does not exist is no fault.
      {"AUSER=/no/such/directory/", &kGroupExecutable, "--help", "usage: QXPR0902.EXE [PROGRAM]\n"},
      {"", &kGroupExecutable, "--version",
       "QXPR0902.EXE: the payroll programs of group 09, framework 02.09\n"},
      {"", &kLauncher, "--help", "usage: QXALLC.EXE [EXECUTABLE [PROGRAM]]\n"},
      {"APROGS=/no/such/directory/", &kLauncher, "--version",
       "QXALLC.EXE: the launcher of the payroll installation, framework 02.09\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Finished finished = run(dir, c.environment, *c.executable, c.argument);
    const std::string what = *c.executable + " " + c.argument;
    EXPECT_EQ(finished.exit_code, 0) << what << "\n" << finished.out << finished.err;
    EXPECT_EQ(finished.out.substr(0, std::string(c.first_line).size()), c.first_line) << what;
    EXPECT_EQ(finished.err, "") << what;
    // Plain lines for a pager or a file: no carriage returns, no screen
    // sequences.
    EXPECT_EQ(finished.out.find('\r'), std::string::npos) << what;
    EXPECT_EQ(finished.out.find('\x1b'), std::string::npos) << what;
    if (std::string(c.argument) != "--version") {
      for (const char* variable : {"AUSER", "AFILES", "APROGS", "OSTYPE", "TERMNO", "AHELP"}) {
        EXPECT_NE(finished.out.find("  " + std::string(variable) + " "), std::string::npos)
            << what << " names " << variable;
      }
    }
  }
}

}  // namespace
