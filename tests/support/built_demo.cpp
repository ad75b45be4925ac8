/*
 * Builds the demo in the constructor and turns a failure into text: the error, then one line per
 * problem.
 */
#include "built_demo.h"

#include "kit_demo.h"
#include "source_document.h"

BuiltDemo::BuiltDemo() {
  SourceProblems problems;
  std::string error;
  built_ = build_demo(QX_DATA_DIR, installation(), &problems, &error);
  if (!built_) {
    failure_ = "the demo was not built: " + error;
    for (const SourceProblem& p : problems.all()) failure_ += "\n" + SourceProblems::line_of(p);
  }
}
