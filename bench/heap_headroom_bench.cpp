// The heap headroom of the four payroll programs on a fresh demo
// installation: each program runs in this process on a station of the demo
// and is walked from its menu through its largest step and out again (see
// tools/kit/program_headroom.h). Printed per program: the free bytes and
// the largest block it could still get at its menu, after its largest step
// and at the lowest point of the walk; a program must keep 8 KB in one
// piece after its initialisation. The benchmark's time is one whole walk.
//
// Environment: QX_BENCH_DIR (where the demo goes; default a fresh
// directory in /tmp, removed at the end).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "control/startup.h"
#include "kit_demo.h"
#include "bench_support.h"
#include "program_headroom.h"

namespace {

constexpr uint16_t kNeededInOnePiece = 8192;

struct Measured {
  const HeadroomWalk* walk = nullptr;
  ProgramHeadroom figures;
};

std::string g_installation;

void walk_program(benchmark::State& state, Measured* measured) {
  for (auto _ : state) measured->figures = measure_headroom(g_installation, *measured->walk);
  const ProgramHeadroom& figures = measured->figures;
  if (!figures.error.empty()) {
    state.SkipWithError(figures.error.c_str());
    return;
  }
  state.counters["menu_free"] = figures.at_menu().free_bytes;
  state.counters["menu_largest"] = figures.at_menu().largest_block;
  state.counters["lowest_free"] = figures.lowest.free_bytes;
  state.counters["lowest_largest"] = figures.lowest.largest_block;
}

void print_table(const std::vector<Measured>& measured) {
  std::printf("\nHeap headroom on the demo (free bytes in all / largest block in one piece)\n");
  bool short_of_room = false;
  for (const Measured& m : measured) {
    const ProgramHeadroom& figures = m.figures;
    std::printf("%-17s %s\n", figures.title.c_str(), figures.program.c_str());
    if (!figures.error.empty()) {
      std::printf("  walk failed: %s\n", figures.error.c_str());
      short_of_room = true;
      continue;
    }
    for (const HeadroomFigure& figure : figures.figures) {
      std::printf("  %-22s %6u / %6u\n", figure.label.c_str(), figure.headroom.free_bytes,
                  figure.headroom.largest_block);
    }
    std::printf("  %-22s %6u / %6u\n", "lowest at any wait", figures.lowest.free_bytes,
                figures.lowest.largest_block);
    if (figures.at_menu().largest_block < kNeededInOnePiece) {
      std::printf("  less than %u bytes in one piece after its initialisation\n",
                  kNeededInOnePiece);
      short_of_room = true;
    }
  }
  if (short_of_room) {
    std::printf("Some program is short of room.\n");
  } else {
    std::printf("Every program keeps %u bytes in one piece after its initialisation.\n",
                kNeededInOnePiece);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!start_bench(&argc, argv)) return 1;

  bool remove_directory = false;
  const std::string directory = bench_directory("qxheadroom", &remove_directory);
  if (directory.empty()) {
    std::perror("mkdtemp");
    return 1;
  }
  g_installation = directory + "demo/";
  std::filesystem::remove_all(g_installation);

  SourceProblems problems;
  std::string error;
  if (!build_demo(QX_DATA_DIR, g_installation, &problems, &error)) {
    problems.print(stderr);
    std::fprintf(stderr, "heap_headroom_bench: the demo was not built: %s\n", error.c_str());
    return 1;
  }

  const std::vector<HeadroomWalk> walks = demo_headroom_walks();
  std::vector<Measured> measured(walks.size());
  for (size_t i = 0; i < walks.size(); ++i) {
    measured[i].walk = &walks[i];
    benchmark::RegisterBenchmark(("BM_Headroom/" + std::string(walks[i].program)).c_str(),
                                 walk_program, &measured[i])
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  // Walks a filter left out are measured for the table all the same.
  for (Measured& m : measured) {
    if (m.figures.program.empty()) m.figures = measure_headroom(g_installation, *m.walk);
  }
  print_table(measured);

  if (remove_directory) std::filesystem::remove_all(directory);
  benchmark::Shutdown();
  return 0;
}
