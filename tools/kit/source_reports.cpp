#include "source_compilers.h"

// Not written yet: its helper replaces this body.
bool compile_reports_source(SourceReader& source, const BuildTarget&) {
  source.problem_at(nullptr, "", "this kind of source is not compiled yet");
  return false;
}

