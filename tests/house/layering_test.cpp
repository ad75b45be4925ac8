// The house keeps its layers: every #include in src/ and tools/ names a
// header of its own folder or of a folder below it. The order is the one
// table below; a reader who adds a folder adds it here. The system layer's
// tests keep the same order: they build and link with the system library
// alone, so they include nothing of src/ above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The allowed order, lowest first: a folder may include its own headers
// and those of any folder with a lower rank. Folders of equal rank may not
// include each other.
struct Layer {
  const char* folder;  // as written in an include: "system/screen.h"
  int rank;
};
constexpr Layer kLayers[] = {
    {"system", 0}, {"datafiles", 1}, {"forms", 2},    {"reports", 3},
    {"payroll", 4}, {"control", 5},  {"launcher", 6}, {"tools", 6},
};

int rank_of(const std::string& folder) {
  for (const Layer& layer : kLayers) {
    if (folder == layer.folder) return layer.rank;
  }
  return -1;
}

// The layer a source file belongs to, from its path below the tree's root:
// src/<folder>/... or tools/...; "" for a file outside the layers.
std::string layer_of_file(const std::string& relative) {
  if (relative.rfind("tools/", 0) == 0) return "tools";
  if (relative.rfind("src/", 0) != 0) return "";
  const size_t end = relative.find('/', 4);
  if (end == std::string::npos) return "";
  return relative.substr(4, end - 4);
}

// An include that breaks the layering.
struct WrongInclude {
  std::string file;     // relative to the root
  int line;
  std::string from;     // layer of the file
  std::string to;       // layer of the included header, or where it lies
  std::string header;   // as written
  std::string text() const {
    return file + ":" + std::to_string(line) + ": " + from + " includes " + to + " (" + header + ")";
  }
};

// The header an include line names, "name" or <name>; header "" when the
// line is no include.
struct Include {
  std::string header;
  bool quoted = false;
};
Include include_of(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  const size_t open = line.find_first_not_of(" \t", at + 7);
  if (open == std::string::npos || (line[open] != '"' && line[open] != '<')) return {};
  const char closing = line[open] == '"' ? '"' : '>';
  const size_t close = line.find(closing, open + 1);
  if (close == std::string::npos) return {};
  return {line.substr(open + 1, close - open - 1), closing == '"'};
}

// What a rule says of one include: the layer of the including file, and
// where the include leads when it is not allowed (to "" when it is).
struct Verdict {
  std::string from;
  std::string to;
};
// A rule is given the including file (relative to the root), its folder
// and the include.
using IncludeRule =
    std::function<Verdict(const std::string& relative, const fs::path& folder, const Include&)>;

// Every include in the .cpp and .h files under the folders tops of root
// that rule does not allow, by file and line.
std::vector<WrongInclude> scan_includes(const fs::path& root, std::span<const char* const> tops,
                                        const IncludeRule& rule) {
  std::vector<WrongInclude> found;
  for (const char* top : tops) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const Include include = include_of(line);
        if (include.header.empty()) continue;
        const Verdict verdict = rule(relative, entry.path().parent_path(), include);
        if (!verdict.to.empty()) {
          found.push_back({relative, number, verdict.from, verdict.to, include.header});
        }
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const WrongInclude& a, const WrongInclude& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

// The folders of the layers.
constexpr const char* kLayerFolders[] = {"src", "tools"};

// A file of a layer may include, in quotes, a header of its own layer or
// of one with a lower rank, and any header of no layer.
Verdict upward_include(const std::string& relative, const fs::path&, const Include& include) {
  const std::string from = layer_of_file(relative);
  const int from_rank = rank_of(from);
  if (from_rank < 0 || !include.quoted) return {};
  const size_t slash = include.header.find('/');
  if (slash == std::string::npos) return {};
  const std::string to = include.header.substr(0, slash);
  const int to_rank = rank_of(to);
  if (to_rank < 0 || to == from || to_rank < from_rank) return {};
  return {from, to};
}

// Every include under root/src and root/tools that runs upward.
std::vector<WrongInclude> upward_includes(const fs::path& root) {
  return scan_includes(root, kLayerFolders, upward_include);
}

// The folders of the system layer's tests and their support.
constexpr const char* kSystemTestFolders[] = {"tests/system", "tests/support/system"};
constexpr const char* kSystemSupport = "tests/support/system";
constexpr const char* kOutsideSystem = "a header outside system/ and tests/support/system";

// Where an include of a system test leads when it is not allowed, or ""
// when it is: a header of src/system ("system/..."), a header of the
// system support or of the file's own folder (a bare name), gtest, the
// standard library and the platform (<...> outside the layer folders).
std::string system_test_include_fault(const fs::path& root, const fs::path& folder,
                                      const Include& include) {
  const size_t slash = include.header.find('/');
  if (slash == std::string::npos) {
    if (!include.quoted) return "";
    const bool known = fs::exists(root / kSystemSupport / include.header) ||
                       fs::exists(folder / include.header);
    return known ? "" : kOutsideSystem;
  }
  const std::string to = include.header.substr(0, slash);
  if (to == "system") return "";
  if (rank_of(to) >= 0) return to;
  return include.quoted ? kOutsideSystem : "";
}

// Every include under the system tests' folders of root that reaches
// above the system layer.
std::vector<WrongInclude> system_test_includes_above(const fs::path& root) {
  return scan_includes(root, kSystemTestFolders,
                       [&root](const std::string&, const fs::path& folder, const Include& include) {
                         return Verdict{"system test",
                                        system_test_include_fault(root, folder, include)};
                       });
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A case of a checker's own test: one file of a scratch tree, and what
// the checker must say of it.
struct CheckerCase {
  const char* file;
  const char* text;
  const char* expected;  // "" when the include is allowed
};

// Each case's file in a scratch tree of its own (with what prepare adds
// beside it), and what checker finds there held against the case.
void expect_checker_cases(std::span<const CheckerCase> cases,
                          std::vector<WrongInclude> (*checker)(const fs::path&),
                          void (*prepare)(const fs::path&) = nullptr) {
  for (const CheckerCase& c : cases) {
    TempDir dir;
    if (prepare != nullptr) prepare(dir.path());
    write_file(fs::path(dir.path()) / c.file, c.text);
    const std::vector<WrongInclude> found = checker(dir.path());
    if (c.expected[0] == 0) {
      EXPECT_TRUE(found.empty()) << c.file << ": " << c.text;
    } else {
      ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.text;
      EXPECT_EQ(found[0].text(), c.expected);
    }
  }
}

// The checker itself: what it must report and what it must let pass.
TEST(LayeringTest, CheckerNamesFileLineAndLayers) {
  const CheckerCase cases[] = {
      {"src/system/a.cpp", "#include \"system/b.h\"\n", ""},
      {"src/system/a.cpp", "// x\n#include \"control/startup.h\"\n",
       "src/system/a.cpp:2: system includes control (control/startup.h)"},
      {"src/datafiles/a.cpp", "#include \"forms/messages.h\"\n",
       "src/datafiles/a.cpp:1: datafiles includes forms (forms/messages.h)"},
      {"src/forms/a.h", "  #  include \"datafiles/record_file.h\"\n", ""},
      {"src/payroll/a.cpp", "#include \"reports/report_lines.h\"\n#include <cstdint>\n", ""},
      {"src/reports/a.cpp", "#include \"payroll/w2_1099.h\"\n",
       "src/reports/a.cpp:1: reports includes payroll (payroll/w2_1099.h)"},
      {"src/control/a.cpp", "#include \"payroll/tax_returns.h\"\n", ""},
      {"src/control/a.cpp", "#include \"launcher/payroll_menu.h\"\n",
       "src/control/a.cpp:1: control includes launcher (launcher/payroll_menu.h)"},
      {"src/launcher/a.cpp", "#include \"tools/kit/csv.h\"\n",
       "src/launcher/a.cpp:1: launcher includes tools (tools/kit/csv.h)"},
      {"tools/kit/a.cpp", "#include \"control/startup.h\"\n", ""},
      {"src/system/a.cpp", "#include \"index_internal.h\"\n", ""},
  };
  expect_checker_cases(cases, upward_includes);
}

TEST(LayeringTest, NoIncludeRunsUpward) {
  for (const WrongInclude& include : upward_includes(QX_SOURCE_DIR)) {
    ADD_FAILURE() << include.text() << ": an include may name its own layer or one below";
  }
}

// The system tests' checker: what it must report and what it must let
// pass. Every case has the support header temp_dir.h beside it.
TEST(LayeringTest, SystemTestCheckerNamesFileLineAndHeader) {
  const CheckerCase cases[] = {
      {"tests/system/a_test.cpp", "#include \"system/heap.h\"\n#include <gtest/gtest.h>\n", ""},
      {"tests/system/a_test.cpp", "#include <cstdint>\n#include <sys/wait.h>\n", ""},
      {"tests/system/a_test.cpp", "#include \"temp_dir.h\"\n", ""},
      {"tests/support/system/a.h", "#include \"temp_dir.h\"\n", ""},
      {"tests/system/a_test.cpp", "// x\n#include \"datafiles/record_file.h\"\n",
       "tests/system/a_test.cpp:2: system test includes datafiles (datafiles/record_file.h)"},
      {"tests/support/system/a.cpp", "#include <forms/messages.h>\n",
       "tests/support/system/a.cpp:1: system test includes forms (forms/messages.h)"},
      {"tests/system/a_test.cpp", "#include \"control/startup.h\"\n",
       "tests/system/a_test.cpp:1: system test includes control (control/startup.h)"},
      {"tests/system/a_test.cpp", "#include \"payroll_fixture.h\"\n",
       "tests/system/a_test.cpp:1: system test includes a header outside system/ and "
       "tests/support/system (payroll_fixture.h)"},
      {"tests/support/system/a.cpp", "#include \"../reports/report_fixture.h\"\n",
       "tests/support/system/a.cpp:1: system test includes a header outside system/ and "
       "tests/support/system (../reports/report_fixture.h)"},
      // Tests of the layers above may include what they need.
      {"tests/forms/a_test.cpp", "#include \"payroll_fixture.h\"\n", ""},
  };
  expect_checker_cases(cases, system_test_includes_above, [](const fs::path& root) {
    write_file(root / kSystemSupport / "temp_dir.h", "#pragma once\n");
  });
}

TEST(LayeringTest, SystemTestsIncludeOnlyTheSystemLayer) {
  for (const WrongInclude& include : system_test_includes_above(QX_SOURCE_DIR)) {
    ADD_FAILURE() << include.text()
                  << ": the system tests link the system library alone; they may include "
                     "system/ headers, tests/support/system, gtest and the standard library";
  }
}

}  // namespace
