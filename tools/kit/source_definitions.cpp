// A module's definitions source, mmmmccFR.toml: the definitions file and
// the empty data files and key indexes it describes, each made in the
// directory of its path index within the installation.
#include <string>
#include <vector>

#include "definitions_source.h"
#include "source_compilers.h"

bool compile_definitions_source(SourceReader& source, const BuildTarget& target) {
  // The path table's own problems are reported by its compiler; here it
  // only tells which path indexes have a directory.
  std::vector<std::string> directories;
  if (const SourceDocument* paths = target.document("UTPATHTB")) {
    SourceProblems ignored;
    SourceReader path_source(*paths, &ignored);
    read_path_source(path_source, &directories);
  }
  Dictionary dictionary;
  if (!read_definitions_source(source, &directories, &dictionary)) return false;

  std::vector<std::string> output_directories;
  for (const std::string& directory : directories) {
    output_directories.push_back(target.output + directory);
  }
  std::string error;
  if (write_dictionary(dictionary, target.output, output_directories, &error) != 0) {
    source.problem_at(nullptr, "", error);
    return false;
  }
  return true;
}
