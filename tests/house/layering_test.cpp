// The house keeps its layers: every #include in src/ and tools/ names a
// header of its own folder or of a folder below it. The order is the one
// table below; a reader who adds a folder adds it here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

struct UpwardInclude {
  std::string file;     // relative to the root
  int line;
  std::string from;     // layer of the file
  std::string to;       // layer of the included header
  std::string header;   // as written
  std::string text() const {
    return file + ":" + std::to_string(line) + ": " + from + " includes " + to + " (" + header + ")";
  }
};

// The quoted header of an include line, or "" when the line is none.
std::string included_header(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  const size_t open = line.find('"', at + 7);
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return "";
  return line.substr(open + 1, close - open - 1);
}

// Every include under root/src and root/tools that runs upward.
std::vector<UpwardInclude> upward_includes(const fs::path& root) {
  std::vector<UpwardInclude> found;
  for (const char* top : {"src", "tools"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      const std::string from = layer_of_file(relative);
      const int from_rank = rank_of(from);
      if (from_rank < 0) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string header = included_header(line);
        const size_t slash = header.find('/');
        if (slash == std::string::npos) continue;
        const std::string to = header.substr(0, slash);
        const int to_rank = rank_of(to);
        if (to_rank < 0 || to == from) continue;
        if (to_rank >= from_rank) found.push_back({relative, number, from, to, header});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const UpwardInclude& a, const UpwardInclude& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The checker itself: what it must report and what it must let pass.
TEST(LayeringTest, CheckerNamesFileLineAndLayers) {
  struct Case {
    const char* file;
    const char* text;
    const char* expected;  // "" when the include is allowed
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    TempDir dir;
    write_file(fs::path(dir.path()) / c.file, c.text);
    const std::vector<UpwardInclude> found = upward_includes(dir.path());
    if (c.expected[0] == 0) {
      EXPECT_TRUE(found.empty()) << c.file << ": " << c.text;
    } else {
      ASSERT_EQ(found.size(), 1u) << c.file << ": " << c.text;
      EXPECT_EQ(found[0].text(), c.expected);
    }
  }
}

TEST(LayeringTest, NoIncludeRunsUpward) {
  for (const UpwardInclude& include : upward_includes(QX_SOURCE_DIR)) {
    ADD_FAILURE() << include.text() << ": an include may name its own layer or one below";
  }
}

}  // namespace
