/*
 * Compiles a directory of .toml sources into an installation and swaps it in as a whole. Each
 * source's stem selects a row of kSourceKinds, and that row's compile function writes into a
 * hidden directory beside the destination. Problems from loading and compiling gather in one
 * SourceProblems list, which is tested between the stages, so the renames start only when it is
 * empty. The command at the end parses the two directories, runs the build and prints the result.
 */
#include "kit_build.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "kit_command_line.h"
#include "source_compilers.h"

namespace fs = std::filesystem;

namespace {

// The cast matters because isupper is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool module_code(const std::string& text) {
  return text.size() == 4 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
}

bool company_code(const std::string& text) {
  return text.size() == 2 &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c));
         });
}

// "mmmmccXX": module, company, then the two letters of the kind.
bool company_file_of(const std::string& stem, const char* kind) {
  // "QXPR01DS" with kind "DS" splits into module QXPR, company 01 and the kind. The size test
  // comes first because substr throws when its start lies past the end of the text.
  return stem.size() == 8 && module_code(stem.substr(0, 4)) && company_code(stem.substr(4, 2)) &&
         stem.compare(6, 2, kind) == 0;
}

// "mmmmXXXX": module, then four letters of the kind.
bool module_file_of(const std::string& stem, const char* kind) {
  return stem.size() == 8 && module_code(stem.substr(0, 4)) && stem.compare(4, 4, kind) == 0;
}

// One kind of source: matches tests the file's stem, and compile returns false when its output was
// not made. The description completes the general message for a compile that fails without giving
// a reason.
struct SourceKind {
  const char* description;
  bool (*matches)(const std::string& stem);
  bool (*compile)(SourceReader& source, const BuildTarget& target);
};

// In the order they are compiled: the tables the others may look up first.
const SourceKind kSourceKinds[] = {
    {"path table", [](const std::string& s) { return s == "UTPATHTB"; }, compile_path_source},
    {"station configuration", [](const std::string& s) { return s == "UTCONFIG"; },
     compile_config_source},
    {"application table", [](const std::string& s) { return s == "UTAPPLTB"; },
     compile_application_source},
    {"company file", [](const std::string& s) { return company_file_of(s, "DS"); },
     compile_company_source},
    {"definitions file", [](const std::string& s) { return company_file_of(s, "FR"); },
     compile_definitions_source},
    {"screen formats", [](const std::string& s) { return module_file_of(s, "SCFM"); },
     compile_screens_source},
    {"report formats", [](const std::string& s) { return company_file_of(s, "PL"); },
     compile_reports_source},
    {"message file", [](const std::string& s) { return s == "UTMESSAG"; },
     compile_messages_source},
    {"help file",
     [](const std::string& s) { return s == "UTILHELP" || module_file_of(s, "HELP"); },
     compile_help_source},
};

// The first matching row wins, and its address serves as the identity of the kind. Null means that
// no row accepts the stem.
const SourceKind* kind_of(const std::string& stem) {
  for (const SourceKind& kind : kSourceKinds) {
    if (kind.matches(stem)) return &kind;
  }
  return nullptr;
}

std::string with_slash(std::string directory) {
  // The empty test must come first, since back() on an empty string is undefined.
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

// The sources of a build: every *.toml file directly in the directory, in
// name order (so the build reads them the same way every time).
std::vector<std::string> source_files(const std::string& directory, SourceProblems* problems) {
  std::vector<std::string> files;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) {
    // The caller sees the failure through the problem list; the empty result alone would look like
    // a directory without sources.
    problems->add(directory, 0, "", "the source directory cannot be read (" + error.message() + ")");
    return files;
  }
  for (const fs::directory_entry& entry : it) {
    // Subdirectories are passed over, and so is an entry whose status cannot be read.
    if (!entry.is_regular_file(error)) continue;
    if (entry.path().extension() != ".toml") continue;
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Removes a whole tree and drops any error, so that a failed cleanup does not change the outcome
// of the build.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

std::string installation_path(const std::string& directory) {
  std::error_code error;
  // Works on the text of the path, so the directory need not exist yet. From /srv, "kit/../demo"
  // becomes "/srv/demo/". If the current directory cannot be determined, the path is used as
  // given.
  fs::path absolute = fs::absolute(fs::path(directory), error);
  if (error) absolute = fs::path(directory);
  std::string text = absolute.lexically_normal().string();
  return with_slash(text);
}

bool build_installation(const std::string& source_directory,
                        const std::string& installation_directory, SourceProblems* problems) {
  const std::string sources = with_slash(source_directory);
  const std::vector<std::string> names = source_files(sources, problems);
  if (!problems->empty()) return false;
  if (names.empty()) {
    problems->add(sources, 0, "", "there are no .toml sources in this directory");
    return false;
  }

  std::map<std::string, SourceDocument> documents;
  for (const std::string& name : names) {
    SourceDocument document;
    document.load(sources + name, problems);
    // The loop goes on after a bad name or a failed load, so one run reports the problems of all
    // sources.
    if (kind_of(document.stem()) == nullptr) {
      problems->add(sources + name, 0, "",
                    "no suite file is made from a source of this name (see data/README.md)");
    }
    documents.emplace(document.stem(), std::move(document));
  }
  if (!problems->empty()) return false;

  // The new installation is written beside the old one and swapped in.
  const std::string installation = installation_path(installation_directory);
  // The installation path ends in a slash, so the first parent_path only strips it: "/srv/demo/"
  // gives "/srv/demo", then parent "/srv" and base "demo".
  const fs::path final_path = fs::path(installation).parent_path();
  const fs::path parent = final_path.parent_path();
  const std::string base = final_path.filename().string();
  const std::string suffix = std::to_string(static_cast<long>(getpid()));
  // Both work directories share the destination's parent, so putting them in place is a rename and
  // not a copy. The process number keeps simultaneous builds apart: process 4711 writes to
  // "/srv/.demo.building-4711".
  const fs::path building = parent / ("." + base + ".building-" + suffix);
  const fs::path previous = parent / ("." + base + ".previous-" + suffix);
  // A directory left by an earlier process with the same number would otherwise mix its files into
  // this build.
  remove_quietly(building);
  std::error_code error;
  fs::create_directories(building, error);
  if (error) {
    problems->add(installation_directory, 0, "",
                  "the installation cannot be written here (" + error.message() + ")");
    return false;
  }

  BuildTarget target;
  target.output = with_slash(building.string());
  // The compilers write to output but are given the final path as the installation, because the
  // building directory's name is gone after the swap.
  target.installation = installation;
  target.documents = &documents;
  for (const SourceKind& kind : kSourceKinds) {
    // The outer loop sets the order of the kinds; within a kind the map yields its documents in
    // stem order.
    for (const auto& [stem, document] : documents) {
      if (kind_of(stem) != &kind) continue;
      SourceReader reader(document, problems);
      // Comparing the count before and after shows whether the compiler gave its own reason. If it
      // did not, a general problem is added, since the test after the loops looks only at the list
      // and would miss the failure.
      const size_t before = problems->size();
      if (!kind.compile(reader, target) && problems->size() == before) {
        problems->add(document.path(), 0, "", std::string("the ") + kind.description +
                                                  " could not be written");
      }
    }
  }
  if (!problems->empty()) {
    remove_quietly(building);
    return false;
  }

  const bool existed = fs::exists(final_path, error);
  if (existed) {
    fs::rename(final_path, previous, error);
    if (error) {
      problems->add(installation_directory, 0, "",
                    "the old installation cannot be moved aside (" + error.message() + ")");
      remove_quietly(building);
      return false;
    }
  }
  // At this point the old installation, if there was one, stands under its previous name. If this
  // rename fails, it is moved back before the half of the swap already done is given up.
  fs::rename(building, final_path, error);
  if (error) {
    problems->add(installation_directory, 0, "",
                  "the new installation cannot be put in place (" + error.message() + ")");
    if (existed) fs::rename(previous, final_path, error);
    remove_quietly(building);
    return false;
  }
  // The old files are deleted only once the new ones are in place, because until then they are the
  // way back.
  if (existed) remove_quietly(previous);
  return true;
}

int kit_build_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "build", "qxkit build SRC DEST",
      "compiles the readable sources of an installation (the .toml files of SRC,\n"
      "see data/README.md) into the installation directory DEST. On a problem every\n"
      "problem is listed with its source file, line and key, and DEST is unchanged.");
  std::vector<std::string> directories;
  line.words(&directories);
  int exit_code = kKitExitOk;
  // A false result ends the command with the exit code that parse has set.
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (directories.size() != 2) {
    std::fprintf(streams.err,
                 "qxkit build: give the source directory and the installation directory\n"
                 "usage: qxkit build SRC DEST\n");
    return kKitExitUsage;
  }
  const std::string& source = directories[0];
  const std::string& destination = directories[1];
  kit_prepare_process();
  SourceProblems problems;
  if (!build_installation(source, destination, &problems)) {
    problems.print(streams.err);
    std::fprintf(streams.err, "qxkit build: %zu problem%s; %s is unchanged\n", problems.size(),
                 problems.size() == 1 ? "" : "s", destination.c_str());
    return kKitExitUsage;
  }
  // Shows the normalized absolute path, the same text that the compilers received as the
  // installation.
  std::fprintf(streams.out, "built %s from %s\n", installation_path(destination).c_str(),
               source.c_str());
  return kKitExitOk;
}
