/*
 * Prepares a benchmark's process and picks its working directory, named or temporary.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "control/startup.h"

bool start_bench(int* argc, char** argv) {
  connect_layers();
  // Initialize removes the flags it knows, leaving the rest for the check below.
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

std::string bench_directory(const char* prefix, bool* fresh) {
  *fresh = false;
  // An empty value counts as unset, so back() has a character to read.
  if (const char* given = std::getenv("QX_BENCH_DIR"); given != nullptr && *given != 0) {
    std::string directory = given;
    if (directory.back() != '/') directory += '/';
    std::filesystem::create_directories(directory);
    return directory;
  }
  std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
  // mkdtemp fills in the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) return "";
  *fresh = true;
  return pattern + "/";
}
