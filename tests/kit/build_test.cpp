// qxkit build: the sources of a directory compiled into an installation,
// all or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kit_build.h"
#include "kit_test_files.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each case is a source directory holding one bad file, run through the command itself. The exit
// code, the message and the file tree are all checked, because a correct message alone would not
// show that the target was left untouched.
TEST(KitBuild, AProblemLeavesTheInstallationAsItWas) {
  TempDir dir;
  const std::string sources = dir.file("src/");
  const std::string installation = dir.file("inst");
  fs::create_directories(sources);
  fs::create_directories(installation);
  // The only file in the target. The sources do not produce it, so a build that replaced or
  // cleared the directory would lose it.
  write_text(installation + "/KEEP.DAT", "what a clerk entered");
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"unknown source", "NOTES.toml", "a = 1\n",
       "NOTES.toml: no suite file is made from a source of this name"},
      {"syntax", "UTPATHTB.toml", "[paths\n", "UTPATHTB.toml:1: this is not valid TOML"},
  };
  for (const Case& c : cases) {
    // Emptied for each case; otherwise NOTES.toml from the first case would still be there to fail
    // the second.
    fs::remove_all(sources);
    fs::create_directories(sources);
    write_text(sources + c.file, c.text);
    const CommandRun run = run_command(kit_build_command, {sources, installation});
    EXPECT_EQ(run.exit_code, kKitExitUsage) << c.name;
    EXPECT_NE(run.err.find(c.problem), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find("is unchanged"), std::string::npos) << c.name;
    const auto files = file_tree(installation);
    // An assertion that stops the test, since the next line dereferences begin(), which an empty
    // map does not allow.
    ASSERT_EQ(files.size(), 1u) << c.name;
    EXPECT_EQ(files.begin()->second, "what a clerk entered") << c.name;
  }
  // Nothing is left beside the installation either.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    // The dots on both sides matter: "inst" itself does not match, while a name such as "x.inst.y"
    // would.
    EXPECT_EQ(entry.path().filename().string().find(".inst."), std::string::npos)
        << entry.path();
  }
}

TEST(KitBuild, EmptyOrMissingSourceDirectory) {
  TempDir dir;
  fs::create_directories(dir.file("empty"));
  SourceProblems problems;
  EXPECT_FALSE(build_installation(dir.file("empty"), dir.file("inst"), &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems.all()[0].what.find("no .toml sources"), std::string::npos);
  // A fresh list, so that the count of one below belongs to the second call alone.
  SourceProblems missing;
  EXPECT_FALSE(build_installation(dir.file("nowhere"), dir.file("inst"), &missing));
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing.all()[0].what.find("cannot be read"), std::string::npos);
  // Neither failed call may create the target, not even as an empty directory.
  EXPECT_FALSE(fs::exists(dir.file("inst")));
}

TEST(KitBuild, InstallationPathIsAbsoluteWithSlash) {
  const std::string path = installation_path("demo");
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.back(), '/');
  // The step "x/.." cancels out, and the closing slash lets a file name be appended directly.
  EXPECT_EQ(installation_path("/tmp/x/../y"), "/tmp/y/");
}

}  // namespace

namespace {

// A copy of the installation's sources in directory, with one line of one
// source replaced.
void copy_sources(const std::string& directory, const std::string& file, const std::string& from,
                  const std::string& to) {
  fs::create_directories(directory);
  for (const auto& entry : fs::directory_iterator(QX_DATA_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    std::string text = file_contents(entry.path().string());
    // The file argument must be a bare name with its extension, as it is compared with the last
    // path component only.
    if (entry.path().filename() == file) {
      // Only the first occurrence is replaced, so the text searched for must be specific enough to
      // hit the intended line first.
      const size_t at = text.find(from);
      // A failure here returns from this helper only; the calling test carries on with the sources
      // copied so far.
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    write_text(directory + "/" + entry.path().filename().string(), text);
  }
}

TEST(KitBuild, TheSourcesBuildTheSameBytesEveryTime) {
  TempDir dir;
  SourceProblems problems;
  ASSERT_TRUE(build_installation(QX_DATA_DIR, dir.file("inst"), &problems))
      << (problems.empty() ? "" : SourceProblems::line_of(problems.all()[0]));
  const auto first = file_tree(dir.file("inst"));
  // The second build goes into the directory the first one filled, so replacing an existing
  // installation is covered too.
  ASSERT_TRUE(build_installation(QX_DATA_DIR, dir.file("inst"), &problems));
  const auto second = file_tree(dir.file("inst"));
  // Equal counts, with each name of the first build found in the second, mean that both hold the
  // same set of names.
  EXPECT_EQ(first.size(), second.size());
  for (const auto& [name, bytes] : first) {
    const auto other = second.find(name);
    ASSERT_NE(other, second.end()) << name;
    EXPECT_TRUE(other->second == bytes) << name << " differs between two builds";
  }
  // Two equally incomplete builds would pass the comparison above; these names require a file at
  // the top and one under data/.
  EXPECT_NE(first.count("QXPR01FR.DAT"), 0u);
  EXPECT_NE(first.count("data/QXPR0101.DAT"), 0u);
}

TEST(KitBuild, ABrokenFieldNamesFileAndLineAndKeepsTheInstallation) {
  TempDir dir;
  SourceProblems problems;
  ASSERT_TRUE(build_installation(QX_DATA_DIR, dir.file("inst"), &problems));
  const auto before = file_tree(dir.file("inst"));
  // The employee's federal id widened past the next field's offset.
  copy_sources(dir.file("src"), "QXPR01FR.toml",
               "name = \"federal_id\", type = \"T\", offset = 16, length = 20",
               "name = \"federal_id\", type = \"T\", offset = 16, length = 40");
  // The field took up offsets 16 to 35; with length 40 it runs to 55.
  const CommandRun run = run_command(kit_build_command, {dir.file("src"), dir.file("inst")});
  EXPECT_EQ(run.exit_code, kKitExitUsage);
  // The match ends at the colon, so the line number that follows is not pinned to a value.
  EXPECT_NE(run.err.find(dir.file("src") + "/QXPR01FR.toml:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("is unchanged"), std::string::npos) << run.err;
  const auto after = file_tree(dir.file("inst"));
  EXPECT_EQ(before.size(), after.size());
  // Map equality covers names and contents alike.
  EXPECT_TRUE(before == after) << "the installation changed";
}

}  // namespace
