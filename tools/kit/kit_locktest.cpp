// The driver of qxkit locktest: writes fresh files, starts the changing
// and the searching stations, kills one half way when asked, waits for the
// rest, and has the files verified; and the command with its summary.
#include "kit_locktest.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>

#include "kit_command_line.h"
#include "kit_locktest_internal.h"
#include "kit_setup.h"
#include "system/sys_call.h"

using namespace locktest;

namespace {

using Clock = std::chrono::steady_clock;

void add_fault(LocktestResult* result, const std::string& text) { result->faults.push_back(text); }

}  // namespace

// Runs in fixed stages: check the options, write fresh files, fork the stations, watch them until
// none is left, copy their counters, verify. Faults found on the way do not change the return
// value; only a failure before the stations start gives a code other than 0.
int16_t run_locktest(const LocktestOptions& options, LocktestResult* result) {
  *result = LocktestResult{};
  const int all = options.stations + options.readers;
  // Killing one station needs a second changing station, since the survivors must show that they
  // can go on after the kill.
  if (options.stations < 1 || options.readers < 0 || all > kLocktestMaxStations || options.seconds < 1 ||
      options.records_per_station < 4 || (options.kill_one && options.stations < 2)) {
    return kit_status::kBadParameters;
  }
  result->stations.resize(static_cast<size_t>(all));
  // Changing stations come first and searching ones after them. With 4 stations and 2 readers,
  // numbers 0 to 3 change records and 4 and 5 search.
  for (int s = options.stations; s < all; ++s) result->stations[static_cast<size_t>(s)].searching = true;
  kit_prepare_process(options.os_type);
  int16_t code = write_fresh_files(options);
  if (code != 0) return code;

  // The mapping is shared and made before the forks, so parent and children work on the same
  // counters and flags. Ordinary memory would be copied for each child, and the parent would see
  // none of their counts.
  void* memory = mmap(nullptr, sizeof(LocktestShared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return status::kUnknownError;
  auto* shared = new (memory) LocktestShared();
  // Through this pipe the station to be killed reports with one byte that it has reached its kill
  // point.
  int ready[2];
  if (pipe(ready) != 0) {
    munmap(memory, sizeof(LocktestShared));
    return status::kUnknownError;
  }

  // Each child inherits a copy of unwritten stdio buffers, so text still waiting here could come
  // out more than once.
  std::fflush(nullptr);
  std::vector<pid_t> pids(static_cast<size_t>(all), -1);
  for (int s = 0; s < all; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      // The child leaves through _exit, so it never returns into the parent's code and runs none
      // of the parent's exit handlers.
      _exit(s < options.stations ? run_changing_station(options, s, shared, ready[1])
                                 : run_searching_station(options, s, shared));
    }
    pids[static_cast<size_t>(s)] = pid;
    // A station that could not be forked keeps a pid of -1, which the loops below pass over. The
    // others still run.
    if (pid < 0) add_fault(result, "station " + std::to_string(s) + " cannot be started");
  }
  // With its own write end closed, the parent can see end of file on the pipe once no child holds
  // the other end open. Otherwise a station that died early would be noticed only at the deadline.
  close(ready[1]);

  // The victim is the last changing station, not the last process: with 4 stations and 2 readers
  // it is station 3.
  const int victim = options.kill_one ? options.stations - 1 : -1;
  const auto start = Clock::now();
  // The division drops the fraction, so a run of 5 seconds allows 2 seconds plus the grace time.
  // This deadline is always before end_deadline, so a missing kill point is dealt with before the
  // general timeout.
  const auto kill_deadline = start + std::chrono::seconds(options.seconds / 2 + kGraceSeconds);
  const auto end_deadline = start + std::chrono::seconds(options.seconds + kGraceSeconds);
  bool victim_handled = victim < 0;
  int running = 0;
  for (pid_t pid : pids) running += pid > 0 ? 1 : 0;
  while (running > 0) {
    if (!victim_handled && shared->stop.load() != 0) {
      // The run was stopped: the last station ends as the others do.
      victim_handled = true;
    }
    if (!victim_handled) {
      struct pollfd wait_for{ready[0], POLLIN, 0};
      // The wait of at most 10 ms also paces the loop, which otherwise would spin while the
      // stations work.
      const int ready_now = poll(&wait_for, 1, 10);
      const bool late = Clock::now() > kill_deadline;
      char byte = 0;
      const bool told = ready_now > 0 && read(ready[0], &byte, 1) == 1;
      // A byte means the kill point was reached. A ready pipe without a byte means end of file or
      // a failed read, and a passed deadline means no word came; both add a fault, but the kill
      // goes ahead so that the run can finish.
      if (told || late || ready_now > 0) {
        if (!told) add_fault(result, "station " + std::to_string(victim) + " did not reach its kill point");
        const pid_t pid = pids[static_cast<size_t>(victim)];
        if (pid > 0) {
          kill(pid, SIGKILL);
          // This wait blocks until the process is gone, so victim_dead is set only after the
          // station has really ended.
          waitpid(pid, nullptr, 0);
          pids[static_cast<size_t>(victim)] = -1;
          running -= 1;
        }
        result->stations[static_cast<size_t>(victim)].killed = true;
        shared->victim_dead.store(1);
        victim_handled = true;
      }
    } else {
      poll(nullptr, 0, 10);
    }
    for (int s = 0; s < all; ++s) {
      pid_t& pid = pids[static_cast<size_t>(s)];
      // Until it is handled, the victim is left to the branch above. If it ends early it stays
      // unreaped, so its pid cannot be reused before the kill, and running stays above 0.
      if (pid <= 0 || (s == victim && !victim_handled)) continue;
      int exit_status = 0;
      // WNOHANG gives 0 for a station still at work, so one slow station does not hold up the
      // check of the others.
      if (waitpid(pid, &exit_status, WNOHANG) != pid) continue;
      pid = -1;
      running -= 1;
      // The message shows the raw wait status, not the exit code: on Linux an exit code of 1
      // appears as 256, and an end by SIGKILL as 9.
      if (!WIFEXITED(exit_status) || WEXITSTATUS(exit_status) != 0) {
        add_fault(result, "station " + std::to_string(s) + " ended abnormally (status " + std::to_string(exit_status) + ")");
      }
    }
    // A station stuck on a lock would keep this loop going for ever, so after the grace time each
    // one left is named as a fault, killed and reaped.
    if (running > 0 && Clock::now() > end_deadline) {
      for (int s = 0; s < all; ++s) {
        pid_t& pid = pids[static_cast<size_t>(s)];
        if (pid <= 0) continue;
        add_fault(result, "station " + std::to_string(s) + " did not finish " + std::to_string(kGraceSeconds) +
                              " s after its time (waiting for a lock?)");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
      running = 0;
    }
  }
  close(ready[0]);

  // A number of 0 or more is the station whose journal failed. An error of 0 with it stands for a
  // line that was written only in part, for which there is no errno text.
  const int journal_station = shared->journal_station.load();
  if (journal_station >= 0) {
    const int error = shared->journal_error.load();
    result->stopped = "station " + std::to_string(journal_station) + ": its journal " +
                      journal_path(options.directory, journal_station) + " cannot be written (" +
                      (error != 0 ? std::strerror(error) : "a line was written only in part") +
                      "); the run was stopped, and without whole journals the files are not "
                      "verified";
  }
  for (int s = 0; s < all; ++s) {
    // The counters are copied out now because the mapping is released below. All children have
    // been reaped, so the numbers no longer change.
    const StationCounters& counters = shared->station[s];
    LocktestStation& station = result->stations[static_cast<size_t>(s)];
    station.adds = counters.adds.load();
    station.reads = counters.reads.load();
    station.changes = counters.changes.load();
    station.deletes = counters.deletes.load();
    station.lookups = counters.lookups.load();
    station.checked = counters.checked.load();
    station.after_kill = counters.after_kill.load();
    station.faults = counters.faults.load();
    // Only surviving changing stations are held to this. A survivor with no operation after the
    // kill may have been blocked by what the dead station held; a stopped run is exempt because it
    // ended before its time.
    if (victim >= 0 && s != victim && s < options.stations && station.after_kill == 0 &&
        result->stopped.empty()) {
      add_fault(result, "station " + std::to_string(s) + " finished no operation after station " +
                            std::to_string(victim) + " was killed");
    }
  }
  // The object was built in place in the mapping, so its destructor has to be called by hand
  // before the memory goes.
  shared->~LocktestShared();
  munmap(memory, sizeof(LocktestShared));

  // Verification comes last, when no station is left to change the files while they are read.
  if (result->stopped.empty()) verify_locktest_files(options, result);
  return 0;
}

void print_locktest_summary(const LocktestOptions& options, const LocktestResult& result,
                            std::FILE* out) {
  // The temporary strings behind the c_str() calls live until the end of this statement, so they
  // must be built inside the call.
  std::fprintf(out, "locktest: %d station%s%s for %d s in %s (seed %u, OsType %d)%s\n",
               options.stations, options.stations == 1 ? "" : "s",
               options.readers == 0 ? ""
                                    : (" and " + std::to_string(options.readers) + " searching").c_str(),
               options.seconds,
               directory_text(options.directory).c_str(), options.seed, options.os_type,
               options.kill_one ? ", the last one killed half way" : "");
  int64_t total = 0;
  for (size_t s = 0; s < result.stations.size(); ++s) {
    const LocktestStation& station = result.stations[s];
    if (station.searching) {
      std::fprintf(out, "station %zu (searching): %lld lookups, %lld keys checked against their records; %lld faults found\n",
                   s, static_cast<long long>(station.lookups), static_cast<long long>(station.checked),
                   static_cast<long long>(station.faults));
      continue;
    }
    // The total counts the work of changing stations only; lookups by searching stations are
    // printed on their own lines and left out of it.
    const int64_t operations = station.adds + station.reads + station.changes + station.deletes;
    total += operations;
    std::fprintf(out,
                 "station %zu: %lld operations (%lld adds, %lld reads, %lld changes, %lld deletes), "
                 "%d records at the end",
                 s, static_cast<long long>(operations), static_cast<long long>(station.adds),
                 static_cast<long long>(station.reads), static_cast<long long>(station.changes),
                 static_cast<long long>(station.deletes), station.records);
    if (station.killed) {
      std::fprintf(out, "; killed holding record 0 of the data file and both indexes");
    } else if (options.kill_one) {
      std::fprintf(out, "; %lld after the kill", static_cast<long long>(station.after_kill));
    }
    std::fprintf(out, "; %lld faults found\n", static_cast<long long>(station.faults));
  }
  std::fprintf(out, "final: %lld operations; %d records in use, %d keys in %s, %d keys in %s\n",
               static_cast<long long>(total), result.records, result.index_keys[0],
               kLocktestIndexNames[0], result.index_keys[1], kLocktestIndexNames[1]);
  if (options.kill_one) {
    std::fprintf(out,
                 "reconciled: %d record%s of the killed station found only by the final scan, "
                 "%d journal entr%s overridden by the data file\n",
                 result.discovered, result.discovered == 1 ? "" : "s", result.overridden,
                 result.overridden == 1 ? "y" : "ies");
  }
  // The full number of faults is printed before the list, which stops at kMaxFaultsShown, so a cut
  // list does not hide how many there were.
  std::fprintf(out, "faults: %zu\n", result.faults.size());
  for (size_t i = 0; i < result.faults.size() && i < kMaxFaultsShown; ++i) {
    std::fprintf(out, "  fault: %s\n", result.faults[i].c_str());
  }
  if (result.faults.size() > kMaxFaultsShown) {
    std::fprintf(out, "  ... and %zu more\n", result.faults.size() - kMaxFaultsShown);
  }
}

int kit_locktest_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "locktest",
      "qxkit locktest DIR --stations N --seconds S [--readers M] [--kill-one] [--seed X]\n"
      "                      [--os-type T] [--records R]",
      "N stations add, read, re-key and delete records of one data file with two key\n"
      "indexes in DIR at the same time for S seconds, each with its own journal, while\n"
      "M more only search both indexes and check what they find; then every index,\n"
      "every key and the header counts are verified. Exit 1 on a fault.");
  std::vector<std::string> directories;
  // The variables are 64 bits wide for the option parser; a value set here stays in force when its
  // option is not given.
  int64_t stations = 0, seconds = 0, os_type = 5, records = 48, readers = 0;
  // Only the low 32 bits of the clock are kept, to fit the seed field. The summary prints the
  // seed, so the stations' choices can be asked for again with --seed.
  int64_t seed = static_cast<int64_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
  bool kill_one = false;
  line.words(&directories);
  line.number("--stations", "N", 1, kLocktestMaxStations, &stations,
              "the stations, 1 to " + std::to_string(kLocktestMaxStations))
      ->required();
  line.number("--seconds", "S", 1, 3600, &seconds, "how long each station works")->required();
  line.number("--readers", "M", 0, kLocktestMaxStations - 1, &readers,
              "stations that only search, numbered after the others;\n"
              "N + M is at most " + std::to_string(kLocktestMaxStations));
  line.app().add_flag("--kill-one", kill_one,
                      "kills the last station with SIGKILL half way while it\n"
                      "holds record 0 of the data file and of both indexes");
  line.number("--seed", "X", 0, 0xFFFFFFFFll, &seed,
              "the seed of the stations' choices, by default from the clock");
  line.number("--os-type", "T", 0, 32767, &os_type,
              "the OsType: 5 (the default) the library's locks,\n"
              "6, 7, 9 or 23 the own lock routine");
  line.number("--records", "R", 4, 1000, &records,
              "the most records one station keeps, 4 to 1000, by default 48");
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  if (directories.size() != 1) {
    std::fprintf(streams.err, "qxkit locktest: give one directory\n");
    return kKitExitUsage;
  }
  // Each option's own range cannot catch this: 20 stations and 20 readers are both allowed alone,
  // but together they pass the limit of 32.
  if (stations + readers > kLocktestMaxStations) {
    std::fprintf(streams.err, "qxkit locktest: at most %d stations in all\n", kLocktestMaxStations);
    return kKitExitUsage;
  }
  if (kill_one && stations < 2) {
    std::fprintf(streams.err, "qxkit locktest: --kill-one needs at least 2 stations\n");
    return kKitExitUsage;
  }
  // The narrowing casts lose nothing, because the ranges given above fit the fields: at most 32767
  // for the OsType and 0xFFFFFFFF for the seed.
  LocktestOptions run;
  run.directory = directories[0];
  run.stations = static_cast<int>(stations);
  run.readers = static_cast<int>(readers);
  run.seconds = static_cast<int>(seconds);
  run.kill_one = kill_one;
  run.seed = static_cast<uint32_t>(seed);
  run.os_type = static_cast<int16_t>(os_type);
  run.records_per_station = static_cast<int>(records);
  LocktestResult result;
  const int16_t code = run_locktest(run, &result);
  if (code != 0) {
    std::fprintf(streams.err, "qxkit locktest: %s: the files cannot be written: %s (code %d)\n",
                 directory_text(run.directory).c_str(), kit_status_text(code), code);
    return kKitExitUsage;
  }
  // A stopped run was not verified, so it gives no verdict on the files: it returns kKitExitUsage
  // instead of kKitExitFault and prints no summary.
  if (!result.stopped.empty()) {
    std::fprintf(streams.err, "qxkit locktest: %s\n", result.stopped.c_str());
    return kKitExitUsage;
  }
  print_locktest_summary(run, result, streams.out);
  return result.faults.empty() ? kKitExitOk : kKitExitFault;
}
