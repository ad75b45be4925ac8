// The compilers of the installation's readable sources, one per kind of
// suite file. Each reads its document through a SourceReader (every problem
// recorded there) and writes its suite file into target.output. A compiler
// returns true when it wrote its file; false when the source had problems
// (recorded) or the file could not be written (recorded as a problem of the
// whole source).
//
//   UTCONFIG.toml   UTCONFIG.DAT, station and printer records    source_config.cpp
//   UTAPPLTB.toml   UTAPPLTB.DAT, company per module and station source_application.cpp
//   UTPATHTB.toml   UTPATHTB.DAT, directories of path indexes    source_paths.cpp
//   mmmmccDS.toml   a module's company file                      source_company.cpp
//   mmmmccFR.toml   a module's definitions file, and the empty   source_definitions.cpp
//                   data files and key indexes it defines
//   mmmmSCFM.toml   a module's screen formats                    source_screens.cpp
//   mmmmccPL.toml   a module's report formats                    source_reports.cpp
//   UTMESSAG.toml   UTMESSAG.DAT, the message texts              source_messages.cpp
//   UTILHELP.toml,  the standard help and a module's help        source_help.cpp
//   mmmmHELP.toml
#pragma once

#include <map>
#include <string>

#include "source_document.h"

// Where a build writes, and what it can look up in the other sources.
struct BuildTarget {
  // The directory the files are written into now, ending in '/'. The build
  // writes into a fresh directory beside the installation and puts it in
  // place only when every source compiled.
  std::string output;
  // The installation's own directory as it will be when the build is done:
  // absolute, ending in '/'. Directories written into files (the path
  // table) are given relative to it in the sources.
  std::string installation;
  // Every source of the build by its stem ("UTPATHTB", "QXPR01FR", ...),
  // for compilers that check against another source.
  const std::map<std::string, SourceDocument>* documents = nullptr;

  const SourceDocument* document(const std::string& stem) const {
    if (documents == nullptr) return nullptr;
    const auto found = documents->find(stem);
    return found == documents->end() ? nullptr : &found->second;
  }
};

bool compile_config_source(SourceReader& source, const BuildTarget& target);
bool compile_application_source(SourceReader& source, const BuildTarget& target);
bool compile_path_source(SourceReader& source, const BuildTarget& target);
bool compile_company_source(SourceReader& source, const BuildTarget& target);
bool compile_definitions_source(SourceReader& source, const BuildTarget& target);
bool compile_screens_source(SourceReader& source, const BuildTarget& target);
bool compile_reports_source(SourceReader& source, const BuildTarget& target);
bool compile_messages_source(SourceReader& source, const BuildTarget& target);
bool compile_help_source(SourceReader& source, const BuildTarget& target);
