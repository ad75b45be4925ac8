// The protocol limit of a key lookup: find_key makes the lock of record 0
// (shared with other searches: a read lock), the header read, one node
// read per level and the unlock. Here each of
// those system calls is timed bare (the same call on the same descriptor,
// nothing around it), and find_key's time is set against their sum. The
// same calls made through the service table show how much of the rest is
// the table's own upkeep and how much is the search inside the nodes.
//
// The index: QX_BENCH_LIMIT_RECORDS keys (default 100000) of 8 bytes plus
// the record number, 1 KB nodes of 62 keys, as in storage_bench; every
// figure is the best of several rounds, so that a noisy machine shows the
// cost and not its neighbours.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "record_file_writer.h"
#include "system/handle_table.h"
#include "system/os_call_count.h"
#include "system/region_locks.h"
#include "system/sys_call.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kRowLength = 64;
constexpr uint8_t kKeyFieldLength = 8;
constexpr int16_t kKeyLength = kKeyFieldLength + 4;
constexpr uint16_t kNodeLength = 1024;
constexpr int16_t kMaxKeys = 62;
constexpr int16_t kMaxHeight = 12;
constexpr int kLookupKeys = 8192;
constexpr int kCallsPerRound = 4000;
constexpr int kRounds = 25;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "lookup_limit_bench: %s\n", what.c_str());
  std::exit(2);
}

std::string key_text(uint64_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%08llu",
                static_cast<unsigned long long>((i * 2654435761ull) % 100000000ull));
  return text;
}

struct Files {
  int16_t data = -1;
  int16_t index = -1;
};

Files make_files(const std::string& directory, int32_t records) {
  const std::string data_path = directory + "QXPR0101.DAT";
  const std::string index_path = directory + "QXPR0102.DAT";
  if (write_record_file(data_path, RecordFileShape{kRowLength, records + 16}, true) != 0) {
    give_up("data file");
  }
  IndexFileShape shape{kKeyLength, kMaxKeys, kNodeLength, kMaxHeight, records / (kMaxKeys / 2) * 2 + 64};
  if (write_index_file(index_path, shape, true) != 0) give_up("index file");
  HandFile data;
  data.path = data_path;
  data.company = "01";
  data.file_number = 1;
  data.record_length = kRowLength;
  data.fields = {{1, kDataRecordType, 'T', kKeyFieldLength, kChangedPrimary},
                 {2, kDataRecordType, 'T', kRowLength - kKeyFieldLength, kChangedNotKey}};
  data.keys = {{2, kPrimaryKey}};
  Files files;
  if (open_file_by_hand(data, kOpenShared, &files.data) != 0) give_up("open data file");
  HandFile index;
  index.path = index_path;
  index.company = "01";
  index.file_number = 2;
  index.record_length = kNodeLength;
  index.file_kind = 'K';
  index.fields = {{1, kControlRecordType, 'T', kKeyFieldLength, kChangedNotKey}};
  if (open_file_by_hand(index, kOpenShared, &files.index) != 0) give_up("open index");
  for (int32_t i = 0; i < records; ++i) {
    uint8_t* buffer = hand_record_buffer(files.data);
    std::memset(buffer, ' ', kRowLength);
    std::memcpy(buffer, key_text(static_cast<uint64_t>(i)).data(), kKeyFieldLength);
    int32_t record = 0;
    if (record_io(kDataRecordType, &record, files.data, kModeAdd) != 0) give_up("add");
  }
  return files;
}

// Times of several bodies, measured in turn round after round so that a
// change in the machine's load meets all of them alike.
class Rounds {
 public:
  template <class Body>
  int add(Body body) {
    bodies_.push_back(body);
    times_.emplace_back();
    return static_cast<int>(bodies_.size()) - 1;
  }
  void run() {
    for (int round = 0; round < kRounds; ++round) {
      for (size_t b = 0; b < bodies_.size(); ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < kCallsPerRound; ++i) bodies_[b](i);
        times_[b].push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                            kCallsPerRound);
      }
    }
  }
  // The best time per call, in nanoseconds.
  double best(int b) const { return *std::min_element(times_[b].begin(), times_[b].end()); }
  // The time per call in one round.
  double at(int b, int round) const { return times_[b][static_cast<size_t>(round)]; }

 private:
  std::vector<std::function<void(int)>> bodies_;
  std::vector<std::vector<double>> times_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The child to descend into for a search key: the first key not less than
// it (a plain linear scan over the node's entries).
int32_t child_for(const uint8_t* node, const uint8_t* search) {
  const int count = node[0] << 8 | node[1];
  int i = 0;
  while (i < count && std::memcmp(node + 6 + i * (kKeyLength + 4), search, kKeyLength) < 0) ++i;
  const uint8_t* child = i == 0 ? node + 2 : node + 6 + (i - 1) * (kKeyLength + 4) + kKeyLength;
  return static_cast<int32_t>(static_cast<uint32_t>(child[0]) << 24 | child[1] << 16 | child[2] << 8 | child[3]);
}

bool bare_lock(int fd, short type) {
  struct flock request;
  std::memset(&request, 0, sizeof request);
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = 0;
  request.l_len = kNodeLength;
  return fcntl(fd, F_OFD_SETLK, &request) == 0;
}

}  // namespace

int main() {
  const char* given = std::getenv("QX_BENCH_LIMIT_RECORDS");
  const int32_t records = given != nullptr && *given != 0 ? std::atoi(given) : 100000;
  char pattern[] = "/tmp/qxlimit.XXXXXX";
  if (mkdtemp(pattern) == nullptr) give_up("mkdtemp");
  const std::string directory = std::string(pattern) + "/";

  kit_prepare_process();
  const auto setup_start = Clock::now();
  const Files files = make_files(directory, records);
  const double setup_s = std::chrono::duration<double>(Clock::now() - setup_start).count();

  uint8_t header_bytes[index_header::kSize];
  if (sys_read(header_bytes, 0, index_header::kSize, files.index) != 0) give_up("header");
  const IndexHeader header = decode_index_header(header_bytes);
  const HandleSlot* slot = file_slot(files.index);
  if (slot == nullptr) give_up("index handle");
  const int fd = slot->fd;

  std::mt19937_64 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < kLookupKeys; ++i) keys.push_back(key_text(random() % static_cast<uint64_t>(records)));
  std::vector<int32_t> nodes;
  for (int i = 0; i < kLookupKeys; ++i) {
    nodes.push_back(static_cast<int32_t>(1 + random() % static_cast<uint64_t>(header.nodes_in_use)));
  }

  uint8_t node[kNodeLength];
  uint64_t failures = 0;
  Rounds rounds;
  // find_key itself.
  const int find = rounds.add([&](int i) {
    uint8_t key[kKeyLength] = {};
    std::memcpy(key, keys[static_cast<size_t>(i % kLookupKeys)].data(), kKeyFieldLength);
    if (find_key(std::span<uint8_t>(key), kKeyFieldLength, kFindAtOrAfter, files.index) <= 0) ++failures;
  });
  // The bare system calls.
  const int lock_pair = rounds.add([&](int) {
    bare_lock(fd, F_RDLCK);
    bare_lock(fd, F_UNLCK);
  });
  const int header_read = rounds.add([&](int) {
    if (pread(fd, header_bytes, index_header::kSize, 0) != index_header::kSize) ++failures;
  });
  const int node_read = rounds.add([&](int i) {
    const off_t offset = static_cast<off_t>(nodes[static_cast<size_t>(i % kLookupKeys)]) * kNodeLength;
    if (pread(fd, node, kNodeLength, offset) != kNodeLength) ++failures;
  });
  // The same system calls in a lookup's order, with the least work between
  // them: lock, header, the nodes on the key's path, unlock.
  const int sequence = rounds.add([&](int i) {
    uint8_t search[kKeyLength] = {};
    std::memcpy(search, keys[static_cast<size_t>(i % kLookupKeys)].data(), kKeyFieldLength);
    bare_lock(fd, F_RDLCK);
    if (pread(fd, header_bytes, index_header::kSize, 0) != index_header::kSize) ++failures;
    int32_t number = header.root;
    for (int level = 0; level < header.height && number > 0; ++level) {
      if (pread(fd, node, kNodeLength, static_cast<off_t>(number) * kNodeLength) != kNodeLength) ++failures;
      number = child_for(node, search);
    }
    bare_lock(fd, F_UNLCK);
  });
  // The same calls through the service table, as find_key makes them.
  const int table_lock = rounds.add([&](int) {
    sys_lock_shared(0, kNodeLength, files.index);
    unlock_record(0, files.index);
  });
  const int table_header = rounds.add([&](int) { sys_read(header_bytes, 0, index_header::kSize, files.index); });
  const int table_node = rounds.add([&](int i) {
    sys_read(node, nodes[static_cast<size_t>(i % kLookupKeys)], kNodeLength, files.index);
  });

  const uint64_t calls_before = os_call_count().calls;
  rounds.run();
  const double all_calls = static_cast<double>(os_call_count().calls - calls_before);
  if (failures != 0) give_up("a lookup or a bare read failed");

  const double find_ns = rounds.best(find);
  const double lock_pair_ns = rounds.best(lock_pair);
  const double header_ns = rounds.best(header_read);
  const double node_ns = rounds.best(node_read);
  const double sequence_ns = rounds.best(sequence);
  const double table_lock_ns = rounds.best(table_lock);
  const double table_header_ns = rounds.best(table_header);
  const double table_node_ns = rounds.best(table_node);
  // System calls per find_key: the table calls counted in the same run are
  // known (two per lock pair, one per read).
  const double per_round_table_calls = 4.0 * kCallsPerRound;
  const double calls_per_find =
      (all_calls - per_round_table_calls * kRounds) / (static_cast<double>(kRounds) * kCallsPerRound);
  const int height = header.height;
  const double bare_sum = lock_pair_ns + header_ns + height * node_ns;
  const double table_sum = table_lock_ns + table_header_ns + height * table_node_ns;
  const double ratio = find_ns / bare_sum;
  // The ratio round by round, where both were measured side by side.
  std::vector<double> round_ratios;
  for (int r = 0; r < kRounds; ++r) {
    round_ratios.push_back(rounds.at(find, r) /
                           (rounds.at(lock_pair, r) + rounds.at(header_read, r) + height * rounds.at(node_read, r)));
  }

  std::printf("key lookup against its system calls: %d keys, index height %d, %d-byte nodes "
              "(set up in %.1f s)\n",
              records, height, kNodeLength, setup_s);
  std::printf("  %-44s %9s %12s\n", "", "bare ns", "table ns");
  std::printf("  %-44s %9.0f %12.0f\n", "shared lock and unlock of record 0 (x 2)", lock_pair_ns,
              table_lock_ns);
  std::printf("  %-44s %9.0f %12.0f\n", "header read (pread of 32 bytes)", header_ns, table_header_ns);
  std::printf("  %-44s %9.0f %12.0f\n", "node read (pread of one node)", node_ns, table_node_ns);
  std::printf("  %-44s %9.0f %12.0f\n", ("sum for a lookup (" + std::to_string(height) + " node reads)").c_str(),
              bare_sum, table_sum);
  std::printf("  find_key: %.0f ns per lookup, %.2f system calls (height + 3 = %d)\n", find_ns, calls_per_find,
              height + 3);
  std::printf("  find_key / bare sum: %.2f of the best times, %.2f the median round (goal <= 1.10)%s\n", ratio,
              median(round_ratios), ratio <= 1.10 ? "" : "   NOT MET");
  std::printf("  the bare calls in a lookup's order, on the key's path: %.0f ns; find_key / that: %.2f\n",
              sequence_ns, find_ns / sequence_ns);
  std::printf("  of find_key's time: %.0f%% the bare calls, %.0f%% the service table around them, "
              "%.0f%% the search itself\n",
              100.0 * bare_sum / find_ns, 100.0 * (table_sum - bare_sum) / find_ns,
              100.0 * (find_ns - table_sum) / find_ns);
  std::filesystem::remove_all(directory);
  return 0;
}
