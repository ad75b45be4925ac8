// The storage engine against SQLite, in the same run and on the same keys:
// key lookups, lookups with the record read, a scan in key order by mode-1
// searches, changes of a record's second key (lock, get, put, unlock: one
// re-key), adds with two keys and deletes, at 10^4 and 10^5 records (and
// 10^6 with QX_BENCH_SIZES=10000,100000,1000000; setting up 10^6 records
// through record_io takes about a minute); then 8 stations on 8 files at
// once against 8 processes on one SQLite database.
//
// SQLite works as a program of this kind would use it: WAL, synchronous
// OFF, one prepared statement executed per operation (autocommit), a
// 400-byte row and an index on each of the two keys our data file keeps.
//
// Environment: QX_BENCH_SIZES (comma-separated record counts),
// QX_BENCH_DIR (where the files go; default a fresh directory in /tmp,
// removed at the end), QX_BENCH_STATION_RECORDS (records per station file,
// default 10000), QX_BENCH_STATION_OPS (operations per station, default
// 20000). At the end the ratios (our time / SQLite's) and the system calls
// per operation are printed.
#include <benchmark/benchmark.h>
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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "control/startup.h"
#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "record_file_writer.h"
#include "system/bytes.h"
#include "system/os_call_count.h"
#include "system/sys_call.h"

namespace {

using Clock = std::chrono::steady_clock;

// The record: two 8-byte keys and 384 bytes of other fields.
constexpr uint16_t kRowLength = 400;
// The two key fields are 8 characters each, as first_key and second_key print them. put_qx_record
// copies exactly this many bytes, so the printed width and this length have to change together.
constexpr uint8_t kKeyFieldLength = 8;
constexpr uint8_t kFillerLength = 192;
// An index key is the 8-byte field value and 4 bytes more, 12 in all. qx_find searches on the
// first 8 only, while the scan passes all 12 as its position.
constexpr int16_t kKeyLength = kKeyFieldLength + 4;
// Nodes of 1 KB: 62 keys of 12 bytes with their children.
constexpr uint16_t kNodeLength = 1024;
// 62 keys of 12 bytes take 744 of a node's 1024 bytes, and the children have to fit in what is
// left.
constexpr int16_t kMaxKeys = 62;
constexpr int16_t kMaxHeight = 12;
// The same number fixes the iterations of the change benchmarks, the spare capacity in
// build_data_set and the name tail that find_run looks for.
constexpr int kChangeOps = 2000;   // adds, and then deletes of what was added
constexpr int kLookupKeys = 8192;  // the same keys for both engines, in the same order
// Sizes the result arrays and the number of go bytes too. The benchmark names and the printed
// report say 8 in plain text, so they need changing along with it.
constexpr int kStations = 8;

// Key values of record i: a permutation of 0 to 10^8 - 1 (the multiplier
// is prime to 10^8), so that adds arrive in no order.
std::string first_key(uint64_t i) {
  char text[16];
  // For i = 1 the product is 2654435761, which leaves 54435761; i = 2 gives "08871522", with the
  // leading zero kept so that text order equals number order. Two indexes below 10^8 never share a
  // key.
  std::snprintf(text, sizeof text, "%08llu",
                static_cast<unsigned long long>((i * 2654435761ull) % 100000000ull));
  return text;
}

std::string second_key(uint64_t i) {
  char text[16];
  // For example i = 0 gives "00000977" and i = 1 gives "00041480". The multiplier is odd and no
  // multiple of 5, so these values are distinct too for indexes below 10^8.
  std::snprintf(text, sizeof text, "%08llu",
                static_cast<unsigned long long>((i * 40503ull + 977ull) % 100000000ull));
  return text;
}

std::string filler_text(uint64_t i) {
  // One text fills both 192-byte filler fields. The label has at most 27 characters (7 and a
  // 20-digit number), so it always fits in the 384.
  std::string text(2 * kFillerLength, ' ');
  const std::string label = "record " + std::to_string(i);
  std::memcpy(text.data(), label.data(), label.size());
  return text;
}

int64_t environment_number(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  // An unset or empty variable gives the fallback, but a text that doesn't start with a number
  // gives 0, as atoll does. The station record count has to be at least 1, because the stations
  // take random() % records.
  return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "storage_bench: %s\n", what.c_str());
  // Status 2 differs from the 1 that main returns when start_bench fails and from the 3 and 4 that
  // the station processes use.
  std::exit(2);
}

// ---------------------------------------------------------------- ours

struct QxFiles {
  // Handles are -1 until open_file_by_hand fills them in. index[0] belongs to the first key and
  // index[1] to the second.
  int16_t data = -1;
  int16_t index[2] = {-1, -1};
  // Filled in by read_heights alone, so they stay 0 for the files a station opens.
  int16_t height[2] = {0, 0};
};

std::string qx_name(const std::string& directory, const std::string& company, int file) {
  char name[32];
  // Company "01" and file 2 give QXPR0102.DAT. The name is appended to the directory as it stands,
  // so the directory must end in a slash.
  std::snprintf(name, sizeof name, "QXPR%s%02d.DAT", company.c_str(), file);
  return directory + name;
}

// Writes and opens a data file of capacity records with two key indexes.
// Each set of files has its own company code, so that the key upkeep
// finds the indexes of its own data file.
QxFiles open_qx_files(const std::string& directory, const std::string& company,
                      int32_t capacity) {
  RecordFileShape shape{kRowLength, capacity};
  if (write_record_file(qx_name(directory, company, 1), shape, true) != 0) give_up("data file");
  IndexFileShape index_shape{kKeyLength, kMaxKeys, kNodeLength, kMaxHeight,
                             capacity / (kMaxKeys / 2) * 2 + 64};
  for (int i = 0; i < 2; ++i) {
    // File 1 is the data file, files 2 and 3 are its indexes. The same numbers come back in
    // data.keys and in index.file_number, and the three places must agree.
    if (write_index_file(qx_name(directory, company, 2 + i), index_shape, true) != 0) {
      give_up("index file");
    }
  }
  HandFile data;
  data.path = qx_name(directory, company, 1);
  data.company = company;
  data.file_number = 1;
  data.record_length = kRowLength;
  // The lengths 8 + 8 + 192 + 192 add up to kRowLength, and put_qx_record fills the buffer in this
  // same order. put_rekey changes field 2 by its number.
  data.fields = {{1, kDataRecordType, 'T', kKeyFieldLength, kChangedPrimary},
                 {2, kDataRecordType, 'T', kKeyFieldLength, kChangedNo},
                 {3, kDataRecordType, 'T', kFillerLength, kChangedNotKey},
                 {4, kDataRecordType, 'T', kFillerLength, kChangedNotKey}};
  // Ties file 2 to the primary key and file 3 to the secondary one, which is why qx_find and the
  // scan, both on the first key, use index[0].
  data.keys = {{2, kPrimaryKey}, {3, kSecondaryKey}};
  QxFiles files;
  if (open_file_by_hand(data, kOpenShared, &files.data) != 0) give_up("open data file");
  for (int i = 0; i < 2; ++i) {
    HandFile index;
    index.path = qx_name(directory, company, 2 + i);
    index.company = company;
    index.file_number = static_cast<uint8_t>(2 + i);
    index.record_length = kNodeLength;
    index.file_kind = 'K';
    // The index's one field carries the number of the data field it serves: 1 in file 2, 2 in file
    // 3.
    index.fields = {{static_cast<uint16_t>(1 + i), kControlRecordType, 'T', kKeyFieldLength,
                     kChangedNotKey}};
    if (open_file_by_hand(index, kOpenShared, &files.index[i]) != 0) give_up("open index");
  }
  return files;
}

// Writes straight into the record buffer that belongs to the open data handle; nothing reaches the
// file until the next record_io on that handle. Whatever record the buffer held before is
// overwritten in full.
void put_qx_record(const QxFiles& files, uint64_t i) {
  uint8_t* buffer = hand_record_buffer(files.data);
  std::memcpy(buffer, first_key(i).data(), kKeyFieldLength);
  std::memcpy(buffer + kKeyFieldLength, second_key(i).data(), kKeyFieldLength);
  std::memcpy(buffer + 2 * kKeyFieldLength, filler_text(i).data(), 2 * kFillerLength);
}

int32_t qx_add(const QxFiles& files, uint64_t i) {
  put_qx_record(files, i);
  int32_t record = 0;
  const int16_t result = record_io(kDataRecordType, &record, files.data, kModeAdd);
  // On success record_io has put the new record's number in record. A failure comes back as the
  // negated result code, so callers take only a value above 0 for a record number.
  return result == 0 ? record : -result;
}

int32_t qx_find(const QxFiles& files, const std::string& key) {
  // find_key takes a writable span, so the key is copied to a local buffer and the shared
  // lookup_keys stay as they are. The last 4 bytes stay zero and lie outside the 8 bytes searched
  // on.
  uint8_t buffer[kKeyLength] = {};
  std::memcpy(buffer, key.data(), kKeyFieldLength);
  return find_key(std::span<uint8_t>(buffer), kKeyFieldLength, kFindAtOrAfter, files.index[0]);
}

void read_heights(QxFiles* files) {
  for (int i = 0; i < 2; ++i) {
    uint8_t header[index_header::kSize];
    // Reads the header from the start of the index file through its handle. If the read fails, the
    // height keeps its old value. The result is a snapshot: adds made later can raise the tree
    // without this number following.
    if (sys_read(header, 0, index_header::kSize, files->index[i]) == 0) {
      files->height[i] = decode_index_header(header).height;
    }
  }
}

// ---------------------------------------------------------------- SQLite

void sql_exec(sqlite3* db, const char* text) {
  char* error = nullptr;
  if (sqlite3_exec(db, text, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is not freed, because give_up ends the process.
    give_up(std::string("sqlite: ") + text + ": " + (error ? error : "?"));
  }
}

sqlite3_stmt* sql_prepare(sqlite3* db, const char* text) {
  sqlite3_stmt* statement = nullptr;
  // The length -1 makes SQLite read up to the terminating zero. The caller owns the statement and
  // has to finalize it before its connection can close.
  if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) {
    give_up(std::string("sqlite: ") + text + ": " + sqlite3_errmsg(db));
  }
  return statement;
}

sqlite3* sql_open(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) give_up("sqlite open " + path);
  // In WAL mode one connection writes at a time. With 8 processes on one database the others wait
  // here for up to 10 seconds instead of failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db, 10000);
  sql_exec(db, "PRAGMA journal_mode=WAL");
  // The journal mode is kept in the database file, but this setting belongs to the connection, so
  // each open has to make it again.
  sql_exec(db, "PRAGMA synchronous=OFF");
  return db;
}

struct SqlStatements {
  sqlite3_stmt* lookup = nullptr;
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* next = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* rekey = nullptr;
};

// Preparing checks the SQL against the schema, so the table must exist by now: sql_load comes
// first, in build_data_set as for the stations.
SqlStatements sql_statements(sqlite3* db) {
  SqlStatements s;
  s.lookup = sql_prepare(db, "SELECT id FROM t WHERE k1 = ?1");
  s.read = sql_prepare(db, "SELECT id, k1, k2, payload FROM t WHERE k1 = ?1");
  // Comparing the pair (k1, id) continues exactly after the last row seen, even among rows with
  // equal k1. With k1 alone, the rest of such a group would be skipped.
  s.next = sql_prepare(db, "SELECT k1, id FROM t WHERE (k1, id) > (?1, ?2) ORDER BY k1, id LIMIT 1");
  s.insert = sql_prepare(db, "INSERT INTO t (k1, k2, payload) VALUES (?1, ?2, ?3)");
  s.remove = sql_prepare(db, "DELETE FROM t WHERE id = ?1");
  s.rekey = sql_prepare(db, "UPDATE t SET k2 = ?1 WHERE id = ?2");
  return s;
}

// Creates the table and loads rows first to first + count - 1 in one
// transaction (the setup is not measured).
void sql_load(sqlite3* db, uint64_t first, uint64_t count) {
  // IF NOT EXISTS matters for the stations' database, where this function runs once per station on
  // the same file. In an empty table an INTEGER PRIMARY KEY hands out 1, 2, 3 and so on, and
  // put_rekey counts on that.
  sql_exec(db,
           "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, k1 TEXT NOT NULL, "
           "k2 TEXT NOT NULL, payload BLOB NOT NULL)");
  sql_exec(db, "CREATE INDEX IF NOT EXISTS t_k1 ON t (k1)");
  sql_exec(db, "CREATE INDEX IF NOT EXISTS t_k2 ON t (k2)");
  sqlite3_stmt* insert = sql_prepare(db, "INSERT INTO t (k1, k2, payload) VALUES (?1, ?2, ?3)");
  // Without this transaction each insert would commit by itself, and loading would take far
  // longer.
  sql_exec(db, "BEGIN");
  for (uint64_t i = first; i < first + count; ++i) {
    const std::string k1 = first_key(i), k2 = second_key(i), payload = filler_text(i);
    // SQLITE_TRANSIENT has SQLite copy the bytes. The strings die at the end of each pass, while
    // the statement keeps its bindings.
    sqlite3_bind_text(insert, 1, k1.data(), kKeyFieldLength, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, k2.data(), kKeyFieldLength, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 3, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE) give_up("sqlite load");
    // A statement that has been stepped must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sql_exec(db, "COMMIT");
  sqlite3_finalize(insert);
}

int64_t sql_insert(sqlite3* db, sqlite3_stmt* insert, uint64_t i) {
  const std::string k1 = first_key(i), k2 = second_key(i), payload = filler_text(i);
  sqlite3_bind_text(insert, 1, k1.data(), kKeyFieldLength, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 2, k2.data(), kKeyFieldLength, SQLITE_TRANSIENT);
  sqlite3_bind_blob(insert, 3, payload.data(), static_cast<int>(payload.size()), SQLITE_TRANSIENT);
  const int result = sqlite3_step(insert);
  sqlite3_reset(insert);
  // The last row id is kept per connection, so inserts by other stations can't change it between
  // the step and this call.
  return result == SQLITE_DONE ? sqlite3_last_insert_rowid(db) : -1;
}

int64_t sql_lookup(sqlite3_stmt* lookup, const std::string& key) {
  // SQLITE_STATIC makes no copy, which is enough because key outlives the step. The binding may
  // dangle after the return, but the next call binds again before it steps.
  sqlite3_bind_text(lookup, 1, key.data(), kKeyFieldLength, SQLITE_STATIC);
  const int64_t id = sqlite3_step(lookup) == SQLITE_ROW ? sqlite3_column_int64(lookup, 0) : -1;
  // Comes after the column is read, since a reset makes the row unavailable. It also ends the read
  // transaction that the step opened.
  sqlite3_reset(lookup);
  return id;
}

bool sql_remove(sqlite3_stmt* remove, int64_t id) {
  sqlite3_bind_int64(remove, 1, id);
  // SQLITE_DONE also comes back when no row has this id, so true means that the statement ran, not
  // that a row went away.
  const bool done = sqlite3_step(remove) == SQLITE_DONE;
  sqlite3_reset(remove);
  return done;
}

// ---------------------------------------------------------------- data sets

struct DataSet {
  // Also serves as the size in the benchmark names and in the SQLite file name, and as the seed of
  // the random numbers.
  int64_t records = 0;
  QxFiles qx;
  sqlite3* db = nullptr;
  SqlStatements sql;
  // Filled once at setup and then only read, so both engines look up the same keys in the same
  // order.
  std::vector<std::string> lookup_keys;
  uint64_t next_new = 0;  // the next record index never added
  // The add benchmarks append here what they created, and the delete benchmarks work through it
  // from the front. The delete therefore has to run after the add.
  std::vector<int32_t> qx_added;
  std::vector<int64_t> sql_added;
};

// Builds both engines' copies of the same rows, 0 to records - 1, and leaves everything open for
// the benchmarks. The caller owns the set and must keep it alive until they have run.
std::unique_ptr<DataSet> build_data_set(const std::string& directory, int64_t records,
                                        int number) {
  auto set = std::make_unique<DataSet>();
  set->records = records;
  char company[16];
  // Set 0 gets company "01" and set 1 gets "02". The codes keep the file names of the sets apart
  // in the one directory.
  std::snprintf(company, sizeof company, "%02d", (number + 1) % 100);
  const auto start = Clock::now();
  // Makes room for the loaded records, all the adds that come before the first delete, and 16
  // more: 10000 records give a capacity of 12016.
  set->qx = open_qx_files(directory, company, static_cast<int32_t>(records + kChangeOps + 16));
  for (int64_t i = 0; i < records; ++i) {
    if (qx_add(set->qx, static_cast<uint64_t>(i)) <= 0) give_up("setup add " + std::to_string(i));
  }
  // Has to wait until the records are in, because the height depends on how many keys the index
  // holds.
  read_heights(&set->qx);
  const double qx_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto sql_start = Clock::now();
  set->db = sql_open(directory + "bench" + std::to_string(records) + ".db");
  sql_load(set->db, 0, static_cast<uint64_t>(records));
  set->sql = sql_statements(set->db);
  const double sql_seconds = std::chrono::duration<double>(Clock::now() - sql_start).count();
  std::fprintf(stderr,
               "set up %lld records: record_io adds %.1f s (index heights %d and %d), "
               "SQLite bulk load %.1f s\n",
               static_cast<long long>(records), qx_seconds, set->qx.height[0], set->qx.height[1],
               sql_seconds);
  // The seed is the record count, so each run with this size draws the same keys.
  std::mt19937_64 random(static_cast<uint64_t>(records));
  for (int i = 0; i < kLookupKeys; ++i) {
    // Draws only among the loaded indexes, so the benchmarks can treat a miss as an error. A key
    // may occur more than once in the list.
    set->lookup_keys.push_back(first_key(random() % static_cast<uint64_t>(records)));
  }
  set->next_new = static_cast<uint64_t>(records);
  return set;
}

// System calls per iteration of the state's loop.
void count_calls(benchmark::State& state, uint64_t before) {
  // The caller reads the counter just before its loop and calls this just after it, so the calls
  // made by the setup don't count.
  const double calls = static_cast<double>(os_call_count().calls - before);
  state.counters["syscalls/op"] = calls / static_cast<double>(state.iterations());
}

// Only registers: the lambdas run later, from RunSpecifiedBenchmarks, and hold the bare pointer,
// so the set must outlive that call. Benchmarks run in the order of registration, which puts each
// add before its delete.
void register_data_set(DataSet* set) {
  const std::string n = "/" + std::to_string(set->records);
  benchmark::RegisterBenchmark(("find_key/qx" + n).c_str(), [set](benchmark::State& state) {
    size_t i = 0;
    const uint64_t before = os_call_count().calls;
    for (auto _ : state) {
      // Goes round the 8192 keys as often as the library asks for iterations: pass 8192 uses key 0
      // again.
      const int32_t record = qx_find(set->qx, set->lookup_keys[i++ % kLookupKeys]);
      // A run marked with an error is left out by ComparingReporter, so its row is missing from
      // the comparison instead of showing a false time.
      if (record <= 0) state.SkipWithError("key not found");
      benchmark::DoNotOptimize(record);
    }
    count_calls(state, before);
    state.counters["height"] = set->qx.height[0];
  });
  benchmark::RegisterBenchmark(("find_key/sqlite" + n).c_str(), [set](benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
      const int64_t id = sql_lookup(set->sql.lookup, set->lookup_keys[i++ % kLookupKeys]);
      if (id <= 0) state.SkipWithError("key not found");
      benchmark::DoNotOptimize(id);
    }
  });

  benchmark::RegisterBenchmark(("lookup_read/qx" + n).c_str(), [set](benchmark::State& state) {
    size_t i = 0;
    const uint64_t before = os_call_count().calls;
    for (auto _ : state) {
      int32_t record = qx_find(set->qx, set->lookup_keys[i++ % kLookupKeys]);
      if (record <= 0 || record_io(kDataRecordType, &record, set->qx.data, kModeGet) != 0) {
        state.SkipWithError("record not read");
      }
      // Names a byte of the record as used, so that the compiler can't treat the result of the
      // read as unneeded.
      benchmark::DoNotOptimize(hand_record_buffer(set->qx.data)[0]);
    }
    count_calls(state, before);
  });
  benchmark::RegisterBenchmark(("lookup_read/sqlite" + n).c_str(), [set](benchmark::State& state) {
    size_t i = 0;
    uint8_t row[kRowLength];
    sqlite3_stmt* read = set->sql.read;
    for (auto _ : state) {
      const std::string& key = set->lookup_keys[i++ % kLookupKeys];
      // The key is a reference into lookup_keys, which doesn't change during the run, so SQLite
      // needs no copy.
      sqlite3_bind_text(read, 1, key.data(), kKeyFieldLength, SQLITE_STATIC);
      if (sqlite3_step(read) != SQLITE_ROW) state.SkipWithError("row not read");
      // The columns are copied out because the other engine delivers the whole record in a buffer
      // as well: 8 + 8 + 384 bytes fill the 400 of row. The column pointers hold only until the
      // reset, so the copies come first.
      std::memcpy(row, sqlite3_column_text(read, 1), kKeyFieldLength);
      std::memcpy(row + 8, sqlite3_column_text(read, 2), kKeyFieldLength);
      std::memcpy(row + 16, sqlite3_column_blob(read, 3), 2 * kFillerLength);
      sqlite3_reset(read);
      benchmark::DoNotOptimize(row[0]);
    }
  });

  benchmark::RegisterBenchmark(("scan_mode1/qx" + n).c_str(), [set](benchmark::State& state) {
    // All zero bytes sort before every key of digits, so the first search finds the first key.
    uint8_t key[kKeyLength] = {};
    const uint64_t before = os_call_count().calls;
    for (auto _ : state) {
      // Nothing else in the loop moves the position on a hit: it advances because find_key writes
      // the key it found back into the span. The full 12 bytes are passed so that the search goes
      // on from that exact entry.
      const int32_t record = find_key(std::span<uint8_t>(key), kKeyLength, kFindAfter, set->qx.index[0]);
      if (record <= 0) std::memset(key, 0, sizeof key);  // past the last key: start again
      benchmark::DoNotOptimize(record);
    }
    count_calls(state, before);
  });
  benchmark::RegisterBenchmark(("scan_mode1/sqlite" + n).c_str(), [set](benchmark::State& state) {
    std::string key(kKeyFieldLength, '\0');
    int64_t id = 0;
    sqlite3_stmt* next = set->sql.next;
    for (auto _ : state) {
      // The copy is needed here: key gets its new value below while the statement is still active
      // and bound.
      sqlite3_bind_text(next, 1, key.data(), kKeyFieldLength, SQLITE_TRANSIENT);
      sqlite3_bind_int64(next, 2, id);
      if (sqlite3_step(next) == SQLITE_ROW) {
        // Takes the next position from the row itself, and has to do so before the reset
        // invalidates the column pointer.
        key.assign(reinterpret_cast<const char*>(sqlite3_column_text(next, 0)), kKeyFieldLength);
        id = sqlite3_column_int64(next, 1);
      } else {
        // Past the last row the scan starts again from the lowest position, as ours does.
        key.assign(kKeyFieldLength, '\0');
        id = 0;
      }
      sqlite3_reset(next);
    }
  });

  // The same records get the same new second keys in both engines:
  // record r of ours is row r of SQLite's (both were loaded in order).
  benchmark::RegisterBenchmark(("put_rekey/qx" + n).c_str(), [set](benchmark::State& state) {
    // The SQLite run below uses the same seed and draws in the same order, first the record and
    // then the key. One more or one fewer draw on either side would make the two change different
    // records.
    std::mt19937_64 random(static_cast<uint64_t>(set->records) + 1);
    const int16_t data = set->qx.data;
    const uint64_t before = os_call_count().calls;
    for (auto _ : state) {
      // Record numbers start at 1, so the remainder 0 to records - 1 is moved up by one.
      int32_t record = static_cast<int32_t>(1 + random() % static_cast<uint64_t>(set->records));
      const std::string key = second_key(random() % 100000000ull);
      // The order matters: the get fills the buffer with the whole record, store_field changes
      // field 2 in it, and the put writes all of it back. The chain stops at the first failure, so
      // a record that wasn't read is never written.
      if (lock_record(record, data) != 0 || record_io(kDataRecordType, &record, data, kModeGet) != 0 ||
          store_field(kDataRecordType, 2, key.c_str(), data) != 0 ||
          record_io(kDataRecordType, &record, data, kModePut) != 0) {
        state.SkipWithError("change failed");
      }
      unlock_record(record, data);
    }
    count_calls(state, before);
  })->Iterations(kChangeOps);
  benchmark::RegisterBenchmark(("put_rekey/sqlite" + n).c_str(), [set](benchmark::State& state) {
    std::mt19937_64 random(static_cast<uint64_t>(set->records) + 1);
    sqlite3_stmt* rekey = set->sql.rekey;
    for (auto _ : state) {
      const int64_t id = static_cast<int64_t>(1 + random() % static_cast<uint64_t>(set->records));
      const std::string key = second_key(random() % 100000000ull);
      sqlite3_bind_text(rekey, 1, key.data(), kKeyFieldLength, SQLITE_TRANSIENT);
      sqlite3_bind_int64(rekey, 2, id);
      // An UPDATE that matches no row also ends with SQLITE_DONE, so the count of changed rows is
      // checked as well.
      if (sqlite3_step(rekey) != SQLITE_DONE || sqlite3_changes(set->db) != 1) {
        state.SkipWithError("update failed");
      }
      sqlite3_reset(rekey);
    }
  })->Iterations(kChangeOps);

  benchmark::RegisterBenchmark(("add_two_keys/qx" + n).c_str(), [set](benchmark::State& state) {
    // The number of iterations is fixed for the benchmarks that change data. Left to choose, the
    // library would call the function again with growing counts, and the adds would outgrow the
    // capacity set aside for them.
    const uint64_t before = os_call_count().calls;
    for (auto _ : state) {
      // next_new moves on even when the add fails, so no record index is used twice.
      const int32_t record = qx_add(set->qx, set->next_new++);
      if (record <= 0) state.SkipWithError("add failed");
      set->qx_added.push_back(record);
    }
    count_calls(state, before);
  })->Iterations(kChangeOps);
  benchmark::RegisterBenchmark(("add_two_keys/sqlite" + n).c_str(), [set](benchmark::State& state) {
    // Starts at the first index that wasn't loaded, where next_new starts too, so both engines add
    // the same rows.
    uint64_t i = static_cast<uint64_t>(set->records);
    for (auto _ : state) {
      const int64_t id = sql_insert(set->db, set->sql.insert, i++);
      if (id <= 0) state.SkipWithError("insert failed");
      set->sql_added.push_back(id);
    }
  })->Iterations(kChangeOps);

  benchmark::RegisterBenchmark(("delete/qx" + n).c_str(), [set](benchmark::State& state) {
    const uint64_t before = os_call_count().calls;
    size_t i = 0;
    for (auto _ : state) {
      // The list is empty when a filter on the command line left out the add benchmark. The run
      // then ends with an error instead of reading past the end.
      if (i >= set->qx_added.size()) {
        state.SkipWithError("nothing left to delete");
        break;
      }
      int32_t record = set->qx_added[i++];
      if (record_io(kDataRecordType, &record, set->qx.data, kModeDelete) != 0) {
        state.SkipWithError("delete failed");
      }
    }
    count_calls(state, before);
  })->Iterations(kChangeOps);
  benchmark::RegisterBenchmark(("delete/sqlite" + n).c_str(), [set](benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
      if (i >= set->sql_added.size()) {
        state.SkipWithError("nothing left to delete");
        break;
      }
      if (!sql_remove(set->sql.remove, set->sql_added[i++])) state.SkipWithError("delete failed");
    }
  })->Iterations(kChangeOps);
}

// ---------------------------------------------------------------- stations

// Results of the station processes, in a shared mapping.
struct StationShared {
  // Each station writes only its own element, and the parent reads them after waitpid, so no two
  // processes write the same one.
  std::atomic<int64_t> operations[kStations];
  // Only qx_station fills this in. It stays 0 for the SQLite stations, and report_stations is told
  // not to show it.
  std::atomic<int64_t> calls[kStations];
  std::atomic<int64_t> failures[kStations];
};

// Each operation of a station: two lookups, an add, a delete of its oldest
// added record, in turn.
enum class Step { Lookup, Add, Delete };
Step step_of(int64_t op) {
  // Operations 0 and 1 look up, 2 adds, 3 deletes, then it starts over. 20000 operations make
  // 10000 lookups, 5000 adds and 5000 deletes, so a station's files end with as many records as
  // were loaded.
  const int k = static_cast<int>(op % 4);
  return k < 2 ? Step::Lookup : (k == 2 ? Step::Add : Step::Delete);
}

// Runs in a forked child and never returns. It builds its own files first, reports ready, waits
// for the go signal and only then does the counted work.
void qx_station(const std::string& directory, int station, int64_t records, int64_t operations,
                int ready_fd, int go_fd, StationShared* shared) {
  kit_prepare_process();
  // The parent's handles came along with the fork; this station opens its own.
  for (int16_t h = 5; h < kHandleCount; ++h) sys_close(h);
  // A directory for each station lets all of them use company "01" and the same file names without
  // meeting.
  const std::string own = directory + "station" + std::to_string(station) + "/";
  std::filesystem::create_directories(own);
  // Allows for every operation being an add, though only one in four is: 10000 + 20000 + 16 =
  // 30016 records.
  QxFiles files = open_qx_files(own, "01", static_cast<int32_t>(records + operations + 16));
  for (int64_t i = 0; i < records; ++i) qx_add(files, static_cast<uint64_t>(i));
  // sql_station uses the same seed for the same station number, so both engines look up the same
  // sequence of record positions.
  std::mt19937_64 random(static_cast<uint64_t>(station));
  std::vector<int32_t> added;
  size_t oldest = 0;
  uint64_t next = static_cast<uint64_t>(records);
  char byte = 'r';
  // The byte written tells the parent that loading is over; the read then blocks until the go byte
  // comes. Status 3 makes run_stations report a failed station.
  if (write(ready_fd, &byte, 1) != 1 || read(go_fd, &byte, 1) != 1) _exit(3);
  const uint64_t before = os_call_count().calls;
  int64_t failures = 0;
  for (int64_t op = 0; op < operations; ++op) {
    switch (step_of(op)) {
      case Step::Lookup:
        if (qx_find(files, first_key(random() % static_cast<uint64_t>(records))) <= 0) ++failures;
        break;
      case Step::Add: {
        const int32_t record = qx_add(files, next++);
        if (record <= 0) ++failures; else added.push_back(record);
        break;
      }
      case Step::Delete:
        // There is nothing to delete only if an earlier add failed. That add was counted as a
        // failure already, so this step isn't counted again.
        if (oldest < added.size()) {
          int32_t record = added[oldest++];
          if (record_io(kDataRecordType, &record, files.data, kModeDelete) != 0) ++failures;
        }
        break;
    }
  }
  shared->operations[station] = operations;
  shared->calls[station] = static_cast<int64_t>(os_call_count().calls - before);
  shared->failures[station] = failures;
  // _exit leaves out the exit handlers and the stdio flush that the child inherited, which belong
  // to the parent.
  _exit(0);
}

// The counterpart of qx_station, except that all stations share one database, which the parent has
// filled beforehand. It never returns either.
void sql_station(const std::string& database, int station, int64_t records, int64_t operations,
                 int ready_fd, int go_fd, StationShared* shared) {
  // Opened after the fork, because a SQLite connection must not be carried from one process into
  // another.
  sqlite3* db = sql_open(database);
  SqlStatements sql = sql_statements(db);
  // Each station works on its own range of keys of the one table.
  const uint64_t base = static_cast<uint64_t>(station) * 10000000ull;
  std::mt19937_64 random(static_cast<uint64_t>(station));
  std::vector<int64_t> added;
  size_t oldest = 0;
  uint64_t next = base + static_cast<uint64_t>(records);
  char byte = 'r';
  if (write(ready_fd, &byte, 1) != 1 || read(go_fd, &byte, 1) != 1) _exit(3);
  int64_t failures = 0;
  for (int64_t op = 0; op < operations; ++op) {
    switch (step_of(op)) {
      case Step::Lookup:
        if (sql_lookup(sql.lookup, first_key(base + random() % static_cast<uint64_t>(records))) <= 0) ++failures;
        break;
      case Step::Add: {
        const int64_t id = sql_insert(db, sql.insert, next++);
        if (id <= 0) ++failures; else added.push_back(id);
        break;
      }
      case Step::Delete:
        // The bound is tested first, so oldest moves on only when there is a row to delete.
        if (oldest < added.size() && !sql_remove(sql.remove, added[oldest++])) ++failures;
        break;
    }
  }
  shared->operations[station] = operations;
  shared->failures[station] = failures;
  _exit(0);
}

// Starts the stations, lets them load, and times their work from the go
// signal to the last one's end.
template <class Run>
double run_stations(Run run) {
  // Two pipes: the stations write to ready and the parent reads it; the parent writes to go and
  // the stations read it.
  int ready[2], go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) give_up("pipe");
  // Output still in the stdio buffers would be copied into every child and could be printed more
  // than once.
  std::fflush(nullptr);
  std::vector<pid_t> pids;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Each side closes the pipe ends it doesn't use. A read reports the end of a pipe only when
      // no process holds its write end any more.
      close(ready[0]);
      close(go[1]);
      run(s, ready[1], go[0]);
      // Reached only if run returns. It keeps a child from going on with the parent's loop and
      // starting stations of its own.
      _exit(4);
    }
    pids.push_back(pid);
  }
  close(ready[1]);
  close(go[0]);
  char byte = 0;
  for (int s = 0; s < kStations; ++s) {
    // One byte comes from each station, in whatever order they finish loading, so eight reads mean
    // that all are ready.
    if (read(ready[0], &byte, 1) != 1) give_up("a station did not get ready");
  }
  // Taken before the go bytes are written, so the time covers all the work of the stations but
  // none of their loading.
  const auto start = Clock::now();
  const char go_bytes[kStations] = {};
  // One write releases all the stations: it carries eight bytes, and each station takes exactly
  // one.
  if (write(go[1], go_bytes, kStations) != kStations) give_up("go");
  for (pid_t pid : pids) {
    int status = 0;
    // Waiting in the order of starting does no harm: the loop ends when the last station has
    // ended, whichever that is.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) give_up("a station failed");
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(ready[0]);
  close(go[1]);
  return seconds;
}

StationShared* new_station_shared() {
  // A shared mapping stays common to parent and children across fork, where ordinary memory would
  // become a private copy. It must therefore be made before run_stations.
  void* memory = mmap(nullptr, sizeof(StationShared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) give_up("mmap");
  return new (memory) StationShared();
}

void report_stations(benchmark::State& state, StationShared* shared, double seconds, bool calls) {
  int64_t operations = 0, total_calls = 0, failures = 0;
  for (int s = 0; s < kStations; ++s) {
    operations += shared->operations[s];
    total_calls += shared->calls[s];
    failures += shared->failures[s];
  }
  // Replaces the time measured by the library, which would include the forks and the loading. It
  // works together with UseManualTime at the registration.
  state.SetIterationTime(seconds);
  // Adds up all stations: 8 times 20000 operations in 4 seconds give 40000 per second.
  state.counters["ops/s"] = static_cast<double>(operations) / seconds;
  if (calls) state.counters["syscalls/op"] = static_cast<double>(total_calls) / static_cast<double>(operations);
  if (failures != 0) state.SkipWithError("operations failed");
}

void register_stations(const std::string& directory) {
  const int64_t records = environment_number("QX_BENCH_STATION_RECORDS", 10000);
  const int64_t operations = environment_number("QX_BENCH_STATION_OPS", 20000);
  // The lambda captures by value because it runs long after this function has returned and its
  // locals are gone.
  benchmark::RegisterBenchmark("stations8/qx", [=](benchmark::State& state) {
    for (auto _ : state) {
      StationShared* shared = new_station_shared();
      const double seconds = run_stations(
          [&](int s, int ready_fd, int go_fd) {
            qx_station(directory, s, records, operations, ready_fd, go_fd, shared);
          });
      report_stations(state, shared, seconds, true);
      munmap(shared, sizeof(StationShared));
    }
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("stations8/sqlite", [=](benchmark::State& state) {
    const std::string database = directory + "stations.db";
    // The indexes on the keys aren't unique, so loading into a database left from an earlier run
    // would add every row a second time.
    std::filesystem::remove(database);
    {
      sqlite3* db = sql_open(database);
      for (int s = 0; s < kStations; ++s) {
        // Loads for station s the range that sql_station computes as its base; the two multipliers
        // must stay equal.
        sql_load(db, static_cast<uint64_t>(s) * 10000000ull, static_cast<uint64_t>(records));
      }
      // Closed before the stations are forked, so that no child inherits this open connection.
      sqlite3_close(db);
    }
    for (auto _ : state) {
      StationShared* shared = new_station_shared();
      const double seconds = run_stations(
          [&](int s, int ready_fd, int go_fd) {
            sql_station(database, s, records, operations, ready_fd, go_fd, shared);
          });
      report_stations(state, shared, seconds, false);
      munmap(shared, sizeof(StationShared));
    }
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// ---------------------------------------------------------------- report

// Keeps every run for the comparison printed at the end.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  struct Result {
    double seconds = 0;  // real time per iteration
    std::map<std::string, double> counters;
  };

  // Called by the library as results come in. It stores what the comparison needs and then passes
  // the runs on, so the usual console table still appears.
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      // Leaves out aggregates such as means over repetitions, and runs that ended with an error.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // With repetitions the name is the same each time, so the last run replaces the earlier
      // ones.
      Result& result = results_[run.benchmark_name()];
      // The adjusted time is per iteration in the run's own unit. Dividing by the multiplier gives
      // seconds: 250 ns / 10^9 = 0.00000025 s, whether the run reports in ns or ms.
      result.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(reports);
  }

  const Result* find(const std::string& name) const {
    const auto it = results_.find(name);
    return it == results_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Result> results_;
};

// The benchmark's own name, without the /manual_time or /iterations tails.
const ComparingReporter::Result* find_run(const ComparingReporter& reporter, const std::string& name) {
  // The library adds these tails for a fixed iteration count or manual time, so delete/qx/10000 is
  // stored as delete/qx/10000/iterations:2000. A change to Iterations or UseManualTime at a
  // registration has to be repeated here, or the row silently drops out.
  for (const std::string& tail : {std::string(), "/iterations:" + std::to_string(kChangeOps), std::string("/iterations:1/manual_time")}) {
    if (const auto* result = reporter.find(name + tail)) return result;
  }
  return nullptr;
}

void print_comparison(const ComparingReporter& reporter, const std::vector<int64_t>& sizes,
                      const std::map<int64_t, DataSet*>& sets) {
  std::printf("\nour time / SQLite's time per operation (below 1: ours is faster)\n");
  std::printf("%-14s %9s %12s %12s %7s %12s\n", "operation", "records", "ours ns", "SQLite ns",
              "ratio", "syscalls/op");
  for (const char* op : {"find_key", "lookup_read", "scan_mode1", "put_rekey", "add_two_keys", "delete"}) {
    for (int64_t size : sizes) {
      const std::string n = "/" + std::to_string(size);
      const auto* ours = find_run(reporter, std::string(op) + "/qx" + n);
      const auto* theirs = find_run(reporter, std::string(op) + "/sqlite" + n);
      // One side is missing when it was filtered out or failed, and no ratio can be formed then.
      if (ours == nullptr || theirs == nullptr) continue;
      const auto calls = ours->counters.find("syscalls/op");
      std::printf("%-14s %9lld %12.0f %12.0f %7.2f %12.2f", op, static_cast<long long>(size),
                  ours->seconds * 1e9, theirs->seconds * 1e9, ours->seconds / theirs->seconds,
                  calls != ours->counters.end() ? calls->second : 0.0);
      // Shows the height as it was after loading, from read_heights, next to the measured calls
      // per lookup.
      if (std::string(op) == "find_key") {
        std::printf("   (height %d: height + 3 = %d)", sets.at(size)->qx.height[0],
                    sets.at(size)->qx.height[0] + 3);
      }
      std::printf("\n");
    }
  }
  const auto* ours = find_run(reporter, "stations8/qx");
  const auto* theirs = find_run(reporter, "stations8/sqlite");
  if (ours != nullptr && theirs != nullptr) {
    // at() throws if the counter is missing, but report_stations sets ops/s for every run it
    // reports.
    const double a = ours->counters.at("ops/s");
    const double b = theirs->counters.at("ops/s");
    std::printf("\n8 stations, 8 files: %.0f ops/s (%.2f syscalls/op); 8 processes, one SQLite "
                "database: %.0f ops/s; ratio of throughputs %.2f (above 1: ours is faster)\n",
                a, ours->counters.count("syscalls/op") ? ours->counters.at("syscalls/op") : 0.0, b,
                a / b);
  }
  if (os_call_count().calls == 0) {
    std::printf("\nos_call_count() stayed 0: the service table does not count its calls\n");
  }
}

// "10000,x,500" gives 10000 and 500: entries that don't come out above 0 are dropped. The result
// may be empty, and then only the station benchmarks are registered.
std::vector<int64_t> bench_sizes() {
  const char* text = std::getenv("QX_BENCH_SIZES");
  std::vector<int64_t> sizes;
  std::string list = text != nullptr && *text != 0 ? text : "10000,100000";
  size_t start = 0;
  while (start < list.size()) {
    const size_t comma = list.find(',', start);
    // For the last entry comma is npos, and substr cuts the huge length down to what is left of
    // the text.
    const int64_t n = std::atoll(list.substr(start, comma - start).c_str());
    if (n > 0) sizes.push_back(n);
    // Has to come before the next line, where npos + 1 would wrap to 0 and start the list again.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  if (!start_bench(&argc, argv)) return 1;

  bool remove_directory = false;
  const std::string directory = bench_directory("qxbench", &remove_directory);
  if (directory.empty()) give_up("mkdtemp");

  kit_prepare_process();
  const std::vector<int64_t> sizes = bench_sizes();
  // The sets sit behind pointers, so their addresses stay the same when the vector grows; the
  // registered lambdas depend on that.
  std::vector<std::unique_ptr<DataSet>> sets;
  std::map<int64_t, DataSet*> by_size;
  for (size_t i = 0; i < sizes.size(); ++i) {
    sets.push_back(build_data_set(directory, sizes[i], static_cast<int>(i)));
    // If a size is given twice, the later set is the one found here.
    by_size[sizes[i]] = sets.back().get();
    register_data_set(sets.back().get());
  }
  register_stations(directory);

  // Colours only on a terminal (the console reporter's own choice is not
  // made for a reporter passed in).
  ComparingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
  // Everything registered above runs inside this call, so the sets, their files and the directory
  // must exist until it returns.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_comparison(reporter, sizes, by_size);

  for (auto& set : sets) {
    sqlite3_stmt* statements[] = {set->sql.lookup, set->sql.read, set->sql.next, set->sql.insert,
                                  set->sql.remove, set->sql.rekey};
    // The statements go first: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
    sqlite3_close(set->db);
  }
  // Comes after the databases are closed, and only when bench_directory has set the flag.
  if (remove_directory) std::filesystem::remove_all(directory);
  benchmark::Shutdown();
  return 0;
}
