// Many clerks searching one index: 1, 8 and 32 stations (processes of their
// own, as real stations are, each with its own handles and so its own region
// locks) look keys up with find_key in one shared employee index at the same
// time, against as many processes reading one SQLite database in WAL mode
// with the same lookups. Printed: lookups per second of all stations
// together and their growth over one station.
//
// The last rows have one station changing the index (a key inserted, then
// removed again) while 8 or 32 others search it: how many changes it gets
// through, and its longest wait for the index, show whether searches
// that share the index still let a change in.
//
// Environment: QX_BENCH_READERS_RECORDS (employees in the index, default
// 100000), QX_BENCH_READERS_SECONDS (how long each run lasts, default 1).
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "system/bytes.h"
#include "system/sys_call.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t kKeyFieldLength = 8;  // the employee number
constexpr int16_t kKeyLength = kKeyFieldLength + 4;
constexpr uint16_t kNodeLength = 1024;
constexpr int16_t kMaxKeys = 62;
constexpr int16_t kMaxHeight = 12;
constexpr int kMaxStations = 33;  // up to 32 searching and one changing
constexpr int kStationCounts[] = {1, 8, 32};

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "readers_bench: %s\n", what.c_str());
  std::exit(2);
}

int64_t environment_number(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

// Employee number i: a permutation of 0 to 10^8 - 1, so that the keys
// arrive in no order.
std::string employee_number(uint64_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%08llu",
                static_cast<unsigned long long>((i * 2654435761ull) % 100000000ull));
  return text;
}

// ---------------------------------------------------------------- ours

HandFile index_description(const std::string& directory) {
  HandFile index;
  index.path = directory + "QXPR0102.DAT";
  index.company = "01";
  index.file_number = 2;
  index.record_length = kNodeLength;
  index.file_kind = 'K';
  index.fields = {{1, kControlRecordType, 'T', kKeyFieldLength, kChangedNotKey}};
  return index;
}

std::vector<uint8_t> key_value(const std::string& number, int32_t record) {
  std::vector<uint8_t> key(number.begin(), number.end());
  key.resize(kKeyLength);
  put_be32(key.data() + kKeyFieldLength, static_cast<uint32_t>(record));
  return key;
}

int16_t open_index(const std::string& directory) {
  int16_t handle = -1;
  if (open_file_by_hand(index_description(directory), kOpenShared, &handle) != 0) {
    give_up("open index");
  }
  return handle;
}

void build_index(const std::string& directory, int64_t records) {
  IndexFileShape shape{kKeyLength, kMaxKeys, kNodeLength, kMaxHeight,
                       static_cast<int32_t>(records / (kMaxKeys / 2) * 2 + 64)};
  if (write_index_file(index_description(directory).path, shape, true) != 0) give_up("index file");
  const int16_t index = open_index(directory);
  for (int64_t i = 0; i < records; ++i) {
    const std::vector<uint8_t> key =
        key_value(employee_number(static_cast<uint64_t>(i)), static_cast<int32_t>(i + 1));
    if (insert_key(key, index) != 0) give_up("insert " + std::to_string(i));
  }
  close_file_by_hand(index);
}

// ---------------------------------------------------------------- SQLite

sqlite3* sql_open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) give_up("sqlite open " + path);
  sqlite3_busy_timeout(db, 10000);
  char* error = nullptr;
  for (const char* text : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=OFF"}) {
    if (sqlite3_exec(db, text, nullptr, nullptr, &error) != SQLITE_OK) give_up(text);
  }
  return db;
}

void sql_exec(sqlite3* db, const char* text) {
  char* error = nullptr;
  if (sqlite3_exec(db, text, nullptr, nullptr, &error) != SQLITE_OK) {
    give_up(std::string("sqlite: ") + text + ": " + (error ? error : "?"));
  }
}

void build_database(const std::string& path, int64_t records) {
  sqlite3* db = sql_open(path);
  sql_exec(db, "CREATE TABLE employee (id INTEGER PRIMARY KEY, number TEXT NOT NULL)");
  sql_exec(db, "CREATE INDEX employee_number ON employee (number)");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO employee (id, number) VALUES (?1, ?2)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    give_up("sqlite prepare");
  }
  sql_exec(db, "BEGIN");
  for (int64_t i = 0; i < records; ++i) {
    const std::string number = employee_number(static_cast<uint64_t>(i));
    sqlite3_bind_int64(insert, 1, i + 1);
    sqlite3_bind_text(insert, 2, number.data(), kKeyFieldLength, SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) give_up("sqlite load");
    sqlite3_reset(insert);
  }
  sql_exec(db, "COMMIT");
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// ---------------------------------------------------------------- stations

struct StationCounts {
  std::atomic<int64_t> lookups{0};
  std::atomic<int64_t> failures{0};
  std::atomic<int64_t> changes{0};
  std::atomic<int64_t> longest_change_ns{0};
};

struct Shared {
  StationCounts station[kMaxStations];
};

struct Run {
  double lookups_per_second = 0;
  double changes_per_second = 0;
  double longest_change_ms = 0;
};

// Forks the stations, lets each open its own files, starts them together
// and waits for their ends. body(station, ready, go, counts) runs in the
// child; it says it is ready and waits for go before it starts its clock.
Run run_stations(int count, double seconds, const std::function<void(int, int, int, StationCounts&)>& body) {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) give_up("mmap");
  auto* shared = new (memory) Shared();
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) give_up("pipe");
  std::fflush(nullptr);
  std::vector<pid_t> pids;
  for (int s = 0; s < count; ++s) {
    const pid_t pid = fork();
    if (pid < 0) give_up("fork");
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      body(s, ready[1], go[0], shared->station[s]);
      _exit(0);
    }
    pids.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  char byte = 0;
  for (int s = 0; s < count; ++s) {
    if (read(ready[0], &byte, 1) != 1) give_up("a station did not get ready");
  }
  const std::vector<char> go_bytes(static_cast<size_t>(count), 'g');
  if (write(go[1], go_bytes.data(), go_bytes.size()) != static_cast<ssize_t>(go_bytes.size())) give_up("go");
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) give_up("a station failed");
  }
  close(ready[0]);
  close(go[1]);
  Run run;
  int64_t lookups = 0, failures = 0, changes = 0, longest = 0;
  for (int s = 0; s < count; ++s) {
    lookups += shared->station[s].lookups;
    failures += shared->station[s].failures;
    changes += shared->station[s].changes;
    longest = std::max<int64_t>(longest, shared->station[s].longest_change_ns);
  }
  munmap(memory, sizeof(Shared));
  if (failures != 0) give_up(std::to_string(failures) + " lookups or changes failed");
  run.lookups_per_second = static_cast<double>(lookups) / seconds;
  run.changes_per_second = static_cast<double>(changes) / seconds;
  run.longest_change_ms = static_cast<double>(longest) / 1e6;
  return run;
}

// Tells the parent this station is ready and waits for the start.
void ready_and_wait(int ready_fd, int go_fd) {
  // The parent writes one byte per station into the go pipe.
  char byte = 'r';
  if (write(ready_fd, &byte, 1) != 1 || read(go_fd, &byte, 1) != 1) _exit(3);
}

struct Setting {
  std::string directory;
  std::string database;
  int64_t records = 0;
  double seconds = 1;
};

// A searching station's run: from the start until the setting's seconds
// are over, rounds of 64 lookups of random employees (the same sequence for
// every searcher of the same station number); found(number) makes one
// lookup and says whether it found the employee.
template <typename Found>
void count_lookups(const Setting& setting, int station, int ready_fd, int go_fd,
                   StationCounts& counts, Found found) {
  std::mt19937_64 random(static_cast<uint64_t>(station) + 1);
  ready_and_wait(ready_fd, go_fd);
  const auto end = Clock::now() + std::chrono::duration<double>(setting.seconds);
  int64_t lookups = 0, failures = 0;
  while (Clock::now() < end) {
    for (int i = 0; i < 64; ++i) {
      if (!found(employee_number(random() % static_cast<uint64_t>(setting.records)))) ++failures;
      ++lookups;
    }
  }
  counts.lookups = lookups;
  counts.failures = failures;
}

void qx_searcher(const Setting& setting, int station, int ready_fd, int go_fd, StationCounts& counts) {
  kit_prepare_process();
  // The parent's handles came along with the fork, sharing its lock
  // owner: this station opens its own.
  for (int16_t h = 5; h < kHandleCount; ++h) sys_close(h);
  const int16_t index = open_index(setting.directory);
  count_lookups(setting, station, ready_fd, go_fd, counts, [index](const std::string& number) {
    uint8_t key[kKeyLength] = {};
    std::memcpy(key, number.data(), kKeyFieldLength);
    return find_key(std::span<uint8_t>(key), kKeyFieldLength, kFindAtOrAfter, index) > 0;
  });
}

// A station that changes the index all the time: one key in, then out
// again. Its longest change shows how long it waited for the index.
void qx_changer(const Setting& setting, int ready_fd, int go_fd, StationCounts& counts) {
  kit_prepare_process();
  for (int16_t h = 5; h < kHandleCount; ++h) sys_close(h);
  const int16_t index = open_index(setting.directory);
  ready_and_wait(ready_fd, go_fd);
  const auto end = Clock::now() + std::chrono::duration<double>(setting.seconds);
  int64_t changes = 0, failures = 0, longest = 0;
  std::vector<uint8_t> key = key_value("99999999", static_cast<int32_t>(setting.records + 1));
  while (Clock::now() < end) {
    const auto start = Clock::now();
    const int16_t result = changes % 2 == 0 ? insert_key(key, index) : delete_key(key, index);
    const int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    if (result != 0) ++failures;
    longest = std::max(longest, took);
    ++changes;
  }
  // Leave the index as it was.
  if (changes % 2 == 1 && delete_key(key, index) != 0) ++failures;
  counts.changes = changes;
  counts.failures = failures;
  counts.longest_change_ns = longest;
}

void sql_searcher(const Setting& setting, int station, int ready_fd, int go_fd, StationCounts& counts) {
  sqlite3* db = sql_open(setting.database);
  sqlite3_stmt* lookup = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT id FROM employee WHERE number = ?1", -1, &lookup, nullptr) !=
      SQLITE_OK) {
    give_up("sqlite prepare");
  }
  count_lookups(setting, station, ready_fd, go_fd, counts, [lookup](const std::string& number) {
    sqlite3_bind_text(lookup, 1, number.data(), kKeyFieldLength, SQLITE_STATIC);
    const bool found = sqlite3_step(lookup) == SQLITE_ROW;
    sqlite3_reset(lookup);
    return found;
  });
  sqlite3_finalize(lookup);
  sqlite3_close(db);
}

}  // namespace

int main() {
  Setting setting;
  setting.records = environment_number("QX_BENCH_READERS_RECORDS", 100000);
  setting.seconds = static_cast<double>(environment_number("QX_BENCH_READERS_SECONDS", 1));
  if (setting.records < 1 || setting.seconds <= 0) give_up("bad QX_BENCH_READERS_* setting");
  char pattern[] = "/tmp/qxreaders.XXXXXX";
  if (mkdtemp(pattern) == nullptr) give_up("mkdtemp");
  setting.directory = std::string(pattern) + "/";
  setting.database = setting.directory + "employees.db";

  kit_prepare_process();
  const auto setup_start = Clock::now();
  build_index(setting.directory, setting.records);
  build_database(setting.database, setting.records);
  const double setup_s = std::chrono::duration<double>(Clock::now() - setup_start).count();

  std::printf("stations searching one employee index of %lld keys at once, %.0f s per run "
              "(set up in %.1f s); %ld processors\n",
              static_cast<long long>(setting.records), setting.seconds, setup_s,
              sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("  %-9s %14s %9s %16s %9s %12s\n", "stations", "ours lookups/s", "x one", "SQLite lookups/s",
              "x one", "ours/SQLite");
  double ours_one = 0, theirs_one = 0, ours_32 = 0;
  for (const int count : kStationCounts) {
    const Run ours = run_stations(count, setting.seconds, [&](int s, int ready_fd, int go_fd, StationCounts& counts) {
      qx_searcher(setting, s, ready_fd, go_fd, counts);
    });
    const Run theirs = run_stations(count, setting.seconds, [&](int s, int ready_fd, int go_fd, StationCounts& counts) {
      sql_searcher(setting, s, ready_fd, go_fd, counts);
    });
    if (count == 1) {
      ours_one = ours.lookups_per_second;
      theirs_one = theirs.lookups_per_second;
    }
    if (count == 32) ours_32 = ours.lookups_per_second;
    std::printf("  %-9d %14.0f %9.2f %16.0f %9.2f %12.2f\n", count, ours.lookups_per_second,
                ours.lookups_per_second / ours_one, theirs.lookups_per_second,
                theirs.lookups_per_second / theirs_one, ours.lookups_per_second / theirs.lookups_per_second);
  }
  std::printf("  32 stations reach %.2fx one station's lookups (goal: 4x)\n",
              ours_32 / ours_one);

  for (const int count : {8, 32}) {
    const Run mixed = run_stations(count + 1, setting.seconds, [&](int s, int ready_fd, int go_fd, StationCounts& counts) {
      if (s == count) {
        qx_changer(setting, ready_fd, go_fd, counts);
      } else {
        qx_searcher(setting, s, ready_fd, go_fd, counts);
      }
    });
    std::printf("  %d searching and 1 changing: %.0f lookups/s; the changing station %.0f changes/s, "
                "its longest %.1f ms\n",
                count, mixed.lookups_per_second, mixed.changes_per_second, mixed.longest_change_ms);
  }
  std::filesystem::remove_all(setting.directory);
  return 0;
}
