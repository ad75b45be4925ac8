// Compiling the installation's readable sources in the kit's tests: one
// source (a file, or a text standing in for one) through one of the kit's
// compilers into a directory, and the problems in their printed form.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "source_compilers.h"
#include "source_document.h"

using SourceCompiler = bool (*)(SourceReader&, const BuildTarget&);

// The problems one to a line, each ended by '\n'.
inline std::string problem_lines(const SourceProblems& problems) {
  std::string lines;
  for (const SourceProblem& p : problems.all()) lines += SourceProblems::line_of(p) + "\n";
  return lines;
}

// Lines joined, each ended by '\n'.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Compiles text as the source path (its stem names the file) into
// directory; the problems. A source with problems must write nothing.
inline SourceProblems compile_text(SourceCompiler compiler, const std::string& text,
                                   const std::string& path, const std::string& directory) {
  SourceProblems problems;
  SourceDocument document;
  if (!document.load_text(text, path, &problems)) return problems;
  SourceReader reader(document, &problems);
  BuildTarget target;
  target.output = directory;
  target.installation = directory;
  const bool written = compiler(reader, target);
  EXPECT_EQ(written, problems.empty()) << "a source with problems must write nothing";
  return problems;
}

// Compiles a source file (text null) or a text standing in for it into
// directory, with the payroll dictionary among the build's sources when
// asked; the problems in their printed form.
inline std::vector<std::string> compile_source(SourceCompiler compiler, const std::string& path,
                                               const std::string* text,
                                               const std::string& directory,
                                               bool with_dictionary = false) {
  SourceProblems problems;
  SourceDocument document;
  const bool loaded = text == nullptr ? document.load(path, &problems)
                                      : document.load_text(*text, path, &problems);
  std::map<std::string, SourceDocument> documents;
  if (with_dictionary) {
    SourceDocument dictionary;
    EXPECT_TRUE(dictionary.load(std::string(QX_DATA_DIR) + "/QXPR01FR.toml", &problems));
    documents.emplace("QXPR01FR", std::move(dictionary));
  }
  if (loaded) {
    SourceReader source(document, &problems);
    BuildTarget target;
    target.output = directory;
    target.installation = directory;
    target.documents = &documents;
    compiler(source, target);
  }
  std::vector<std::string> lines;
  for (const SourceProblem& problem : problems.all()) {
    lines.push_back(SourceProblems::line_of(problem));
  }
  return lines;
}
