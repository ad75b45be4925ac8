// The path table source, UTPATHTB.toml: the directory of each path index,
// relative to the installation. The build writes them as absolute
// directories of the installation it makes.
#include <string>
#include <vector>

#include "datafiles/path_table.h"
#include "definitions_source.h"
#include "path_table_writer.h"
#include "source_compilers.h"

namespace {

// The longest directory a path table record holds: 52 bytes with the NUL.
constexpr size_t kLongestDirectory = kPathRecordLength - 1;

// Keeps the TOML table and its location beside the directory, so that a later check, such as the
// length check in compile_path_source, can still report at the entry's own place. The table
// belongs to the source document and must not outlive it.
struct PathEntry {
  std::string directory;  // relative, ending in '/' (empty: the installation itself)
  const toml::table* table = nullptr;
  std::string where;
};

// Compares each part between slashes with "..", so "a/../b/" is refused although it would end up
// inside, while "..data/" passes because the whole part must match.
bool inside_installation(const std::string& directory) {
  size_t start = 0;
  while (start <= directory.size()) {
    size_t end = directory.find('/', start);
    if (end == std::string::npos) end = directory.size();
    if (directory.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool read_entries(SourceReader& source, std::vector<PathEntry>* entries) {
  // Problems recorded before this call must not fail it, so the result at the end compares against
  // this count.
  const size_t before = source.problem_count();
  source.check_keys(source.root(), "", {"directories"});
  const toml::array* list = source.array(source.root(), "directories", "");
  if (list == nullptr) return false;
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string where = SourceReader::element("directories", i);
    const toml::table* table = source.table_at(*list, i, where);
    if (table == nullptr) continue;
    source.check_keys(*table, where, {"index", "directory"});
    int64_t index = 0;
    PathEntry entry;
    entry.table = table;
    entry.where = where;
    // An index that cannot be read skips the order check, so it gets one problem and not two. With
    // indexes 1, 3, 3 only the second entry is reported: it still takes slot 2, and 3 is then due.
    if (source.integer(*table, "index", where, 1, 255, &index) &&
        index != static_cast<int64_t>(entries->size()) + 1) {
      source.problem(table->get("index"), where, "index",
                     "path index " + std::to_string(index) + " stands where path index " +
                         std::to_string(entries->size() + 1) +
                         " is due: the indexes run 1, 2, 3, ... in order");
    }
    // The entry is kept even without a usable directory, because the next index due is counted
    // from the size of entries.
    if (!source.text(*table, "directory", where, kLongestDirectory, &entry.directory)) {
      entries->push_back(entry);
      continue;
    }
    std::string& directory = entry.directory;
    // An empty directory stays empty: a slash added here would make it look absolute to the next
    // test.
    if (!directory.empty() && directory.back() != '/') directory += '/';
    if (!directory.empty() && directory[0] == '/') {
      source.problem(table->get("directory"), where, "directory",
                     "write the directory relative to the installation, like \"data/\"");
    } else if (!inside_installation(directory)) {
      source.problem(table->get("directory"), where, "directory",
                     "\"" + directory + "\" leads out of the installation directory");
    }
    entries->push_back(entry);
  }
  if (entries->empty()) {
    source.problem(list, "", "directories", "path index 1 needs a directory");
  }
  return source.problem_count() == before;
}

}  // namespace

// The list is replaced and filled even when the result is false; path index n stands at position n
// - 1.
bool read_path_source(SourceReader& source, std::vector<std::string>* directories) {
  std::vector<PathEntry> entries;
  const bool ok = read_entries(source, &entries);
  directories->clear();
  for (const PathEntry& entry : entries) directories->push_back(entry.directory);
  return ok;
}

bool compile_path_source(SourceReader& source, const BuildTarget& target) {
  std::vector<PathEntry> entries;
  if (!read_entries(source, &entries)) return false;
  std::vector<std::string> absolute;
  bool ok = true;
  for (const PathEntry& entry : entries) {
    // Nothing is put between the two parts, so target.installation must bring its own closing
    // separator.
    const std::string directory = target.installation + entry.directory;
    // The added slash counts: 46 characters of installation and "data/" make 51 and fit, 47 make
    // 52 and do not.
    if (directory.size() > kLongestDirectory) {
      source.problem(entry.table->get("directory"), entry.where, "directory",
                     "in this installation the directory is " + directory + ", " +
                         std::to_string(directory.size()) + " characters long; a path table "
                         "record holds " + std::to_string(kLongestDirectory) +
                         ": build the installation in a directory with a shorter path");
      ok = false;
    }
    absolute.push_back(directory);
  }
  // Waiting until here lets every directory that is too long be reported in one run, before
  // anything is written.
  if (!ok) return false;
  std::string error;
  if (write_path_table(target.output, absolute, &error) != 0) {
    source.problem_at(nullptr, "", "UTPATHTB.DAT cannot be written: " + error);
    return false;
  }
  return true;
}
