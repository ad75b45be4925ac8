#include "kit_locktest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <sstream>

#include "datafiles/definitions.h"
#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "control/startup.h"
#include "index_file_writer.h"
#include "kit_command_line.h"
#include "kit_open_file.h"
#include "record_file_writer.h"
#include "system/bytes.h"
#include "system/pause.h"
#include "system/sys_call.h"

namespace {

using Clock = std::chrono::steady_clock;

// The data record: owner, two key fields, a version and filler.
constexpr uint16_t kRecordLength = 64;
constexpr uint16_t kOwnerField = 1;    // "NNssssss": station and serial of the add
constexpr uint16_t kKeyField = 2;      // "Annddddd": the first index's key, unique per station
constexpr uint16_t kGroupField = 3;    // "Gddd": shared by many records of all stations
constexpr uint16_t kVersionField = 4;  // changes with every re-key
constexpr uint16_t kFillerField = 5;
constexpr uint8_t kOwnerLength = 8;
constexpr uint8_t kKeyLength = 8;
constexpr uint8_t kGroupLength = 4;
constexpr uint8_t kVersionLength = 8;
constexpr uint8_t kFillerLength = 36;
constexpr int kGroups = 50;

// Index A (file 2, primary): the key field. Index B (file 3, secondary):
// group, then the key field; a change of either field re-keys it. Small
// nodes give deep trees, many splits and merges.
constexpr uint8_t kDataFileNumber = 1;
constexpr uint8_t kIndexFileNumber[2] = {2, 3};
constexpr int16_t kIndexKeyLength[2] = {kKeyLength + 4, kGroupLength + kKeyLength + 4};
constexpr int16_t kIndexMaxKeys[2] = {8, 6};
constexpr int16_t kIndexMaxHeight = 16;

// How long the stations and the parent wait for what should come at once.
constexpr int kGraceSeconds = 30;
constexpr int kOwnLockWaitMs = 5000;
constexpr int kMaxFaultLines = 50;      // per station journal
constexpr size_t kMaxFaultsShown = 40;  // in the summary

struct StationCounters {
  std::atomic<int64_t> adds{0};
  std::atomic<int64_t> reads{0};
  std::atomic<int64_t> changes{0};
  std::atomic<int64_t> deletes{0};
  std::atomic<int64_t> after_kill{0};
  std::atomic<int64_t> faults{0};
};

// Shared between the parent and the stations (an anonymous shared mapping).
struct LocktestShared {
  std::atomic<int> victim_dead{0};
  // Set when a station cannot write its journal: every station stops, and
  // the first one to fail names itself and its error number.
  std::atomic<int> stop{0};
  std::atomic<int> journal_station{-1};
  std::atomic<int> journal_error{0};
  StationCounters station[kLocktestMaxStations];
};

std::string directory_text(const std::string& directory) {
  if (directory.empty()) return "./";
  return directory.back() == '/' ? directory : directory + "/";
}

std::string journal_path(const std::string& directory, int station) {
  char name[32];
  std::snprintf(name, sizeof name, "LOCKTEST%02d.JNL", station);
  return directory_text(directory) + name;
}

HandFile data_file(const std::string& directory) {
  HandFile file;
  file.path = directory_text(directory) + kLocktestDataName;
  file.file_number = kDataFileNumber;
  file.record_length = kRecordLength;
  file.fields = {{kOwnerField, kDataRecordType, 'T', kOwnerLength, kChangedNotKey},
                 {kKeyField, kDataRecordType, 'T', kKeyLength, kChangedNo},
                 {kGroupField, kDataRecordType, 'T', kGroupLength, kChangedNo},
                 {kVersionField, kDataRecordType, 'T', kVersionLength, kChangedNotKey},
                 {kFillerField, kDataRecordType, 'T', kFillerLength, kChangedNotKey}};
  file.keys = {{kIndexFileNumber[0], kPrimaryKey}, {kIndexFileNumber[1], kSecondaryKey}};
  return file;
}

uint16_t index_node_length(int i) {
  return static_cast<uint16_t>(node_length_for(kIndexMaxKeys[i], kIndexKeyLength[i]));
}

HandFile index_file(const std::string& directory, int i) {
  HandFile file;
  file.path = directory_text(directory) + kLocktestIndexNames[i];
  file.file_number = kIndexFileNumber[i];
  file.record_length = index_node_length(i);
  file.file_kind = 'K';
  if (i == 0) {
    file.fields = {{kKeyField, kControlRecordType, 'T', kKeyLength, kChangedNotKey}};
  } else {
    file.fields = {{kGroupField, kControlRecordType, 'T', kGroupLength, kChangedNotKey},
                   {kKeyField, kControlRecordType, 'T', kKeyLength, kChangedNotKey}};
  }
  return file;
}

// What a station knows of one of its records.
struct Owned {
  std::string key;      // 8 characters
  std::string group;    // 4
  std::string version;  // 8
  bool operator==(const Owned&) const = default;
};

// The key values of a record in index A and index B.
std::vector<uint8_t> key_value(int index, int32_t record, const Owned& values) {
  std::vector<uint8_t> key;
  if (index == 1) key.insert(key.end(), values.group.begin(), values.group.end());
  key.insert(key.end(), values.key.begin(), values.key.end());
  uint8_t number[4];
  put_be32(number, static_cast<uint32_t>(record));
  key.insert(key.end(), number, number + 4);
  return key;
}

std::string printable(const std::vector<uint8_t>& key) {
  std::string text;
  for (size_t i = 0; i + 4 < key.size(); ++i) text += key[i] >= 0x20 && key[i] < 0x7F ? static_cast<char>(key[i]) : '.';
  text += " record " + std::to_string(get_be32s(key.data() + key.size() - 4));
  return text;
}

std::string field_text(int16_t handle, uint16_t field_number) {
  const FieldEntry* field = find_field_entry(kDataRecordType, field_number, handle);
  if (field == nullptr || field_bytes(*field) == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(field_bytes(*field)), field->length);
}

// One station: a process of its own with its own handles, so its region
// locks exclude the other stations'.
class Station {
 public:
  Station(const LocktestOptions& options, int number, LocktestShared* shared, int ready_fd)
      : options_(options), number_(number), counters_(shared->station[number]), shared_(shared),
        ready_fd_(ready_fd), random_(options.seed * 2654435761u + static_cast<uint32_t>(number) * 40503u + 17u) {}

  int run() {
    kit_prepare_process(options_.os_type);
    startup_state().terminal_number = static_cast<int16_t>(number_);
    journal_fd_ = open(journal_path(options_.directory, number_).c_str(),
                       O_WRONLY | O_APPEND | O_CLOEXEC);
    if (journal_fd_ < 0) {
      journal_failed(errno);
      return 0;
    }
    int16_t result = open_file_by_hand(data_file(options_.directory), kOpenShared, &data_);
    for (int i = 0; i < 2 && result == 0; ++i) {
      result = open_file_by_hand(index_file(options_.directory, i), kOpenShared, &index_[i]);
    }
    if (result != 0) {
      fault("the files cannot be opened (code " + std::to_string(result) + ")");
      return 2;
    }
    const bool victim = options_.kill_one && number_ == options_.stations - 1;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options_.seconds);
    const auto kill_point = start + std::chrono::milliseconds(options_.seconds * 500);
    while (Clock::now() < end && shared_->stop.load() == 0) {
      if (victim && Clock::now() >= kill_point) die_at_kill_point();
      const bool after_kill = shared_->victim_dead.load() != 0;
      if (!one_operation()) break;
      if (after_kill) counters_.after_kill += 1;
    }
    return 0;
  }

 private:
  // Chooses and runs one operation; false when the station cannot go on.
  bool one_operation() {
    const size_t held = owned_.size();
    const int choice = static_cast<int>(random_() % 100);
    if (held < 4 || (choice < 30 && held < static_cast<size_t>(options_.records_per_station))) {
      return add();
    }
    if (held >= static_cast<size_t>(options_.records_per_station) || choice >= 80) return remove();
    if (choice < 55) return read();
    return change();
  }

  bool add() {
    Owned values{new_key(), new_group(), "00000001"};
    int32_t record = 0;
    if (!store_record(values)) return false;
    const int16_t result = record_io(kDataRecordType, &record, data_, kModeAdd);
    if (result != 0) {
      fault("add: code " + std::to_string(result));
      return result != record_status::kFileFull;
    }
    if (owned_.count(record) != 0) fault("add gave record " + std::to_string(record) + ", which the station holds");
    owned_[record] = values;
    write_journal("A", record, values);
    counters_.adds += 1;
    verify_keys(record, values, true, "add");
    return true;
  }

  bool read() {
    const int32_t record = pick();
    int32_t number = record;
    const char mode = random_() % 2 == 0 ? kModeGet : kModeGetNoWait;
    const int16_t result = record_io(kDataRecordType, &number, data_, mode);
    if (result != 0) {
      fault("read of record " + std::to_string(record) + ": code " + std::to_string(result));
      return true;
    }
    const Owned& values = owned_[record];
    verify_record(record, values, "read");
    verify_keys(record, values, true, "read");
    counters_.reads += 1;
    return true;
  }

  bool change() {
    const int32_t record = pick();
    if (!lock_own(record)) return true;
    int32_t number = record;
    int16_t result = record_io(kDataRecordType, &number, data_, kModeGet);
    Owned before = owned_[record];
    if (result == 0) verify_record(record, before, "change");
    Owned after = before;
    const int what = static_cast<int>(random_() % 3);
    if (what != 1) after.key = new_key();
    if (what != 0) after.group = new_group();
    after.version = next_version(before.version);
    if (result == 0 && !store_record(after, false)) result = -1;
    if (result == 0) result = record_io(kDataRecordType, &number, data_, kModePut);
    unlock_record(record, data_);
    if (result != 0) {
      fault("change of record " + std::to_string(record) + ": code " + std::to_string(result));
      return true;
    }
    owned_[record] = after;
    write_journal("C", record, after);
    counters_.changes += 1;
    verify_keys(record, after, true, "change");
    // The old key is gone from index A when the key field changed, and
    // from index B when either of its fields did.
    const bool key_changed = after.key != before.key;
    const int stale = (key_changed ? 1 : 0) | (key_changed || after.group != before.group ? 2 : 0);
    verify_keys(record, before, false, "change (old keys)", stale);
    return true;
  }

  bool remove() {
    const int32_t record = pick();
    if (!lock_own(record)) return true;
    int32_t number = record;
    const int16_t result = record_io(kDataRecordType, &number, data_, kModeDelete);
    if (result != 0) {
      unlock_record(record, data_);
      fault("delete of record " + std::to_string(record) + ": code " + std::to_string(result));
      return true;
    }
    const Owned values = owned_[record];
    owned_.erase(record);
    write_journal("D", record, values);
    counters_.deletes += 1;
    verify_keys(record, values, false, "delete");
    return true;
  }

  // Half way the last station stops in the middle of its work: it has
  // added a record it has not yet written down, has begun changing it
  // (its lock is held), and holds record 0 of the data file and of both
  // indexes, which every add, delete, search and re-key of the others
  // needs. Then it tells the parent, which kills it. Were its locks not
  // released with its descriptors, every other station would wait forever.
  [[noreturn]] void die_at_kill_point() {
    Owned values{new_key(), new_group(), "00000001"};
    int32_t record = 0;
    if (store_record(values) && record_io(kDataRecordType, &record, data_, kModeAdd) == 0) {
      lock_own(record);
      Owned changed = values;
      changed.key = new_key();
      store_record(changed, false);
    }
    lock_record_waiting(0, data_);
    lock_record_waiting(0, index_[0]);
    lock_record_waiting(0, index_[1]);
    const char ready = 'k';
    if (write(ready_fd_, &ready, 1) != 1) _exit(3);
    for (;;) pause();
  }

  // Locks a record of this station's own; nobody else should hold it
  // for long (an add's free-record scan passes only free records).
  bool lock_own(int32_t record) {
    for (int waited = 0;; ++waited) {
      const int16_t result = lock_record(record, data_);
      if (result == 0) return true;
      if (result != status::kLocked || waited >= kOwnLockWaitMs) {
        fault("lock of own record " + std::to_string(record) + ": code " + std::to_string(result));
        return false;
      }
      sys_sleep_ms(1);
    }
  }

  bool store_record(const Owned& values, bool with_owner = true) {
    char owner[16];
    std::snprintf(owner, sizeof owner, "%02d%06d", number_, serial_++ % 1000000);
    char filler[40];
    std::snprintf(filler, sizeof filler, "station %02d", number_);
    int16_t result = 0;
    if (with_owner) result = store_field(kDataRecordType, kOwnerField, owner, data_);
    if (result == 0) result = store_field(kDataRecordType, kKeyField, values.key.c_str(), data_);
    if (result == 0) result = store_field(kDataRecordType, kGroupField, values.group.c_str(), data_);
    if (result == 0) result = store_field(kDataRecordType, kVersionField, values.version.c_str(), data_);
    if (result == 0 && with_owner) result = store_field(kDataRecordType, kFillerField, filler, data_);
    if (result != 0) fault("store_field: code " + std::to_string(result));
    return result == 0;
  }

  void verify_record(int32_t record, const Owned& values, const char* during) {
    const std::string owner = field_text(data_, kOwnerField);
    char mine[3];
    std::snprintf(mine, sizeof mine, "%02d", number_);
    const Owned read{field_text(data_, kKeyField), field_text(data_, kGroupField),
                     field_text(data_, kVersionField)};
    if (owner.compare(0, 2, mine) != 0 || !(read == values)) {
      fault(std::string(during) + ": record " + std::to_string(record) + " holds owner " + owner +
            " key " + read.key + " group " + read.group + " version " + read.version +
            ", the journal says key " + values.key + " group " + values.group + " version " +
            values.version);
    }
  }

  // Looks the record's keys up in both indexes: present, each must lead to
  // the record; absent, none may be found.
  // indexes: bit i for index i.
  void verify_keys(int32_t record, const Owned& values, bool present, const char* during,
                   int indexes = 3) {
    for (int i = 0; i < 2; ++i) {
      if ((indexes & (1 << i)) == 0) continue;
      std::vector<uint8_t> key = key_value(i, record, values);
      const int32_t found = find_key(key, kIndexKeyLength[i], kFindAtOrAfter, index_[i]);
      const bool right = present ? found == record : found == -record_status::kKeyNotFound;
      if (!right) {
        fault(std::string(during) + ": find_key in " + kLocktestIndexNames[i] + " for " +
              printable(key_value(i, record, values)) + " gave " + std::to_string(found) +
              (present ? ", the key should be there" : ", the key should be gone"));
      }
    }
  }

  int32_t pick() {
    auto it = owned_.begin();
    std::advance(it, static_cast<long>(random_() % owned_.size()));
    return it->first;
  }

  std::string new_key() {
    char text[16];
    std::snprintf(text, sizeof text, "A%02d%05u", number_, static_cast<unsigned>(random_() % 100000));
    return text;
  }

  std::string new_group() {
    char text[8];
    std::snprintf(text, sizeof text, "G%03u", static_cast<unsigned>(random_() % kGroups));
    return text;
  }

  static std::string next_version(const std::string& version) {
    char text[16];
    std::snprintf(text, sizeof text, "%08ld", (std::atol(version.c_str()) + 1) % 100000000);
    return text;
  }

  void write_journal(const char* what, int32_t record, const Owned& values) {
    std::string line = std::string(what) + " " + std::to_string(record);
    if (what[0] != 'D') line += " " + values.key + " " + values.group + " " + values.version;
    line += "\n";
    journal_line(line);
  }

  void fault(const std::string& text) {
    counters_.faults += 1;
    if (fault_lines_++ < kMaxFaultLines) journal_line("F " + text + "\n");
  }

  void journal_line(const std::string& line) {
    // One write per line: a killed station loses at most the line it had
    // not begun to write. A line that cannot be written whole (a full
    // disk) leaves a journal that no longer tells what the station did:
    // the run stops.
    if (journal_fd_ < 0) return;
    errno = 0;
    const ssize_t n = write(journal_fd_, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) return;
    journal_failed(n < 0 ? errno : 0);
    close(journal_fd_);
    journal_fd_ = -1;
  }

  void journal_failed(int error) {
    int none = -1;
    if (shared_->journal_station.compare_exchange_strong(none, number_)) {
      shared_->journal_error.store(error);
    }
    shared_->stop.store(1);
  }

  const LocktestOptions& options_;
  const int number_;
  StationCounters& counters_;
  LocktestShared* shared_;
  const int ready_fd_;
  std::mt19937 random_;
  int journal_fd_ = -1;
  int16_t data_ = -1;
  int16_t index_[2] = {-1, -1};
  std::map<int32_t, Owned> owned_;
  uint32_t serial_ = 1;
  int fault_lines_ = 0;
};

int16_t write_fresh_files(const LocktestOptions& options) {
  const int32_t capacity = options.stations * (options.records_per_station + 2);
  RecordFileShape shape;
  shape.record_length = kRecordLength;
  shape.capacity = capacity;
  int16_t result = write_record_file(data_file(options.directory).path, shape, true);
  for (int i = 0; i < 2 && result == 0; ++i) {
    IndexFileShape index;
    index.key_length = kIndexKeyLength[i];
    index.max_keys = kIndexMaxKeys[i];
    index.node_length = index_node_length(i);
    index.max_height = kIndexMaxHeight;
    // A node holds at least one key: as many nodes as records always do.
    index.capacity = capacity + 2 * kIndexMaxHeight;
    result = write_index_file(index_file(options.directory, i).path, index, true);
  }
  for (int s = 0; s < options.stations && result == 0; ++s) {
    const int fd = open(journal_path(options.directory, s).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) result = status::kInvalidPath;
    if (fd >= 0) close(fd);
  }
  return result;
}

// A journal replayed: the records the station owns, and its own faults.
struct Journal {
  std::map<int32_t, Owned> records;
  std::vector<std::string> faults;
  std::vector<std::string> problems;  // lines that do not follow each other
};

Journal replay_journal(const std::string& path) {
  Journal journal;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 2 && line[0] == 'F') {
      journal.faults.push_back(line.substr(2));
      continue;
    }
    std::istringstream words(line);
    std::string what;
    int32_t record = 0;
    Owned values;
    words >> what >> record >> values.key >> values.group >> values.version;
    const bool known = journal.records.count(record) != 0;
    if (what == "A" && !known) {
      journal.records[record] = values;
    } else if (what == "C" && known) {
      journal.records[record] = values;
    } else if (what == "D" && known) {
      journal.records.erase(record);
    } else {
      journal.problems.push_back("journal line \"" + line + "\" does not follow the lines before it");
    }
  }
  return journal;
}

// A live record as the final scan reads it.
struct LiveRecord {
  int owner = -1;
  Owned values;
  std::vector<uint8_t> keys[2];
};

void add_fault(LocktestResult* result, const std::string& text) {
  result->faults.push_back(text);
}

}  // namespace

void verify_locktest_files(const LocktestOptions& options, LocktestResult* result) {
  result->stations.resize(static_cast<size_t>(options.stations));
  kit_prepare_process(options.os_type);
  int16_t data = -1;
  int16_t index[2] = {-1, -1};
  int16_t code = open_file_by_hand(data_file(options.directory), kOpenShared, &data);
  for (int i = 0; i < 2 && code == 0; ++i) {
    code = open_file_by_hand(index_file(options.directory, i), kOpenShared, &index[i]);
  }
  if (code != 0) {
    add_fault(result, "the files cannot be opened for the final check (code " + std::to_string(code) + ")");
    return;
  }

  const IntegrityReport data_report = check_record_file(data, kRecordLength);
  for (const std::string& finding : data_report.findings) add_fault(result, std::string(kLocktestDataName) + ": " + finding);
  IntegrityReport index_report[2];
  for (int i = 0; i < 2; ++i) {
    index_report[i] = check_key_index(index[i], index_node_length(i), true);
    for (const std::string& finding : index_report[i].findings) {
      add_fault(result, std::string(kLocktestIndexNames[i]) + ": " + finding);
    }
    result->index_keys[i] = index_report[i].items;
  }

  // The live records, with the key values make_key builds from them.
  uint8_t header_bytes[record_header::kSize];
  sys_read(header_bytes, 0, record_header::kSize, data);
  const RecordHeader header = decode_record_header(header_bytes);
  uint8_t* buffer = hand_record_buffer(data);
  std::map<int32_t, LiveRecord> live;
  for (int32_t r = 1; r <= header.capacity; ++r) {
    if (sys_read(buffer, r, kRecordLength, data) != 0) break;
    if (is_deleted_marker(buffer, kRecordLength)) continue;
    LiveRecord record;
    const std::string owner = field_text(data, kOwnerField);
    record.owner = std::isdigit(static_cast<unsigned char>(owner[0])) && std::isdigit(static_cast<unsigned char>(owner[1]))
                       ? std::atoi(owner.substr(0, 2).c_str())
                       : -1;
    record.values = Owned{field_text(data, kKeyField), field_text(data, kGroupField),
                          field_text(data, kVersionField)};
    for (int i = 0; i < 2; ++i) {
      uint8_t key[64];
      int16_t length = 0;
      if (make_key(std::span<uint8_t>(key), r, data, index[i], &length) != 0) {
        add_fault(result, "make_key fails for record " + std::to_string(r));
        continue;
      }
      record.keys[i].assign(key, key + length);
    }
    if (record.owner < 0 || record.owner >= options.stations) {
      add_fault(result, "record " + std::to_string(r) + " has no station as its owner: \"" + owner + "\"");
    }
    live[r] = record;
  }
  result->records = static_cast<int32_t>(live.size());

  // Every live record's keys are in each index exactly once, and every key
  // leads to a live record whose fields make that very key.
  for (int i = 0; i < 2; ++i) {
    const std::string name = kLocktestIndexNames[i];
    std::map<std::vector<uint8_t>, int> seen;
    for (const std::vector<uint8_t>& key : index_report[i].keys) {
      if (++seen[key] == 2) add_fault(result, name + " holds " + printable(key) + " twice");
      const int32_t r = get_be32s(key.data() + key.size() - 4);
      const auto found = live.find(r);
      if (found == live.end()) {
        add_fault(result, name + " holds " + printable(key) + ", but the record is free");
      } else if (found->second.keys[i] != key) {
        add_fault(result, name + " holds " + printable(key) + ", but the record's fields make " +
                              printable(found->second.keys[i]));
      }
    }
    for (const auto& [r, record] : live) {
      if (!record.keys[i].empty() && seen.count(record.keys[i]) == 0) {
        add_fault(result, name + " lacks the key " + printable(record.keys[i]));
      }
    }
  }

  // The journals against the live records. A station that ran to its end
  // wrote down every operation it finished; the killed one may have
  // finished one more than it wrote.
  for (int s = 0; s < options.stations; ++s) {
    LocktestStation& station = result->stations[static_cast<size_t>(s)];
    const Journal journal = replay_journal(journal_path(options.directory, s));
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "station %d: ", s);
    for (const std::string& text : journal.faults) add_fault(result, prefix + text);
    for (const std::string& text : journal.problems) add_fault(result, prefix + text);
    int differences = 0;
    std::vector<std::string> notes;
    for (const auto& [r, record] : live) {
      if (record.owner != s) continue;
      station.records += 1;
      const auto entry = journal.records.find(r);
      if (entry == journal.records.end()) {
        differences += 1;
        if (station.killed) result->discovered += 1;
        notes.push_back("record " + std::to_string(r) + " is live but not in the journal");
      } else if (!(entry->second == record.values)) {
        differences += 1;
        if (station.killed) result->overridden += 1;
        notes.push_back("record " + std::to_string(r) + " holds key " + record.values.key + " group " + record.values.group + ", the journal says " + entry->second.key + " " + entry->second.group);
      }
    }
    for (const auto& [r, values] : journal.records) {
      const auto found = live.find(r);
      if (found == live.end() || found->second.owner != s) {
        differences += 1;
        if (station.killed) result->overridden += 1;
        notes.push_back("record " + std::to_string(r) + " of the journal is not live as the station's");
      }
    }
    if (differences > (station.killed ? 1 : 0)) {
      for (const std::string& note : notes) add_fault(result, prefix + note);
    }
  }
  for (int i = 0; i < 2; ++i) close_file_by_hand(index[i]);
  close_file_by_hand(data);
}

int16_t run_locktest(const LocktestOptions& options, LocktestResult* result) {
  *result = LocktestResult{};
  if (options.stations < 1 || options.stations > kLocktestMaxStations || options.seconds < 1 ||
      options.records_per_station < 4 || (options.kill_one && options.stations < 2)) {
    return kit_status::kBadParameters;
  }
  result->stations.resize(static_cast<size_t>(options.stations));
  kit_prepare_process(options.os_type);
  int16_t code = write_fresh_files(options);
  if (code != 0) return code;

  void* memory = mmap(nullptr, sizeof(LocktestShared), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return status::kUnknownError;
  auto* shared = new (memory) LocktestShared();
  int ready[2];
  if (pipe(ready) != 0) {
    munmap(memory, sizeof(LocktestShared));
    return status::kUnknownError;
  }

  std::fflush(nullptr);
  std::vector<pid_t> pids(static_cast<size_t>(options.stations), -1);
  for (int s = 0; s < options.stations; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      Station station(options, s, shared, ready[1]);
      _exit(station.run());
    }
    pids[static_cast<size_t>(s)] = pid;
    if (pid < 0) add_fault(result, "station " + std::to_string(s) + " cannot be started");
  }
  close(ready[1]);

  const int victim = options.kill_one ? options.stations - 1 : -1;
  const auto start = Clock::now();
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
      const int ready_now = poll(&wait_for, 1, 10);
      const bool late = Clock::now() > kill_deadline;
      char byte = 0;
      const bool told = ready_now > 0 && read(ready[0], &byte, 1) == 1;
      if (told || late || ready_now > 0) {
        if (!told) add_fault(result, "station " + std::to_string(victim) + " did not reach its kill point");
        const pid_t pid = pids[static_cast<size_t>(victim)];
        if (pid > 0) {
          kill(pid, SIGKILL);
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
    for (int s = 0; s < options.stations; ++s) {
      pid_t& pid = pids[static_cast<size_t>(s)];
      if (pid <= 0 || (s == victim && !victim_handled)) continue;
      int exit_status = 0;
      if (waitpid(pid, &exit_status, WNOHANG) != pid) continue;
      pid = -1;
      running -= 1;
      if (!WIFEXITED(exit_status) || WEXITSTATUS(exit_status) != 0) {
        add_fault(result, "station " + std::to_string(s) + " ended abnormally (status " + std::to_string(exit_status) + ")");
      }
    }
    if (running > 0 && Clock::now() > end_deadline) {
      for (int s = 0; s < options.stations; ++s) {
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

  const int journal_station = shared->journal_station.load();
  if (journal_station >= 0) {
    const int error = shared->journal_error.load();
    result->stopped = "station " + std::to_string(journal_station) + ": its journal " +
                      journal_path(options.directory, journal_station) + " cannot be written (" +
                      (error != 0 ? std::strerror(error) : "a line was written only in part") +
                      "); the run was stopped, and without whole journals the files are not "
                      "verified";
  }
  for (int s = 0; s < options.stations; ++s) {
    const StationCounters& counters = shared->station[s];
    LocktestStation& station = result->stations[static_cast<size_t>(s)];
    station.adds = counters.adds.load();
    station.reads = counters.reads.load();
    station.changes = counters.changes.load();
    station.deletes = counters.deletes.load();
    station.after_kill = counters.after_kill.load();
    station.faults = counters.faults.load();
    if (victim >= 0 && s != victim && station.after_kill == 0 && result->stopped.empty()) {
      add_fault(result, "station " + std::to_string(s) + " finished no operation after station " +
                            std::to_string(victim) + " was killed");
    }
  }
  shared->~LocktestShared();
  munmap(memory, sizeof(LocktestShared));

  if (result->stopped.empty()) verify_locktest_files(options, result);
  return 0;
}

void print_locktest_summary(const LocktestOptions& options, const LocktestResult& result,
                            std::FILE* out) {
  std::fprintf(out, "locktest: %d station%s for %d s in %s (seed %u, OsType %d)%s\n",
               options.stations, options.stations == 1 ? "" : "s", options.seconds,
               directory_text(options.directory).c_str(), options.seed, options.os_type,
               options.kill_one ? ", the last one killed half way" : "");
  int64_t total = 0;
  for (size_t s = 0; s < result.stations.size(); ++s) {
    const LocktestStation& station = result.stations[s];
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
      "qxkit locktest DIR --stations N --seconds S [--kill-one] [--seed X]\n"
      "                      [--os-type T] [--records R]",
      "N stations add, read, re-key and delete records of one data file with two key\n"
      "indexes in DIR at the same time for S seconds, each with its own journal; then\n"
      "every index, every key and the header counts are verified. Exit 1 on a fault.");
  std::vector<std::string> directories;
  int64_t stations = 0, seconds = 0, os_type = 5, records = 48;
  int64_t seed = static_cast<int64_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
  bool kill_one = false;
  line.words(&directories);
  line.number("--stations", "N", 1, kLocktestMaxStations, &stations,
              "the stations, 1 to " + std::to_string(kLocktestMaxStations))
      ->required();
  line.number("--seconds", "S", 1, 3600, &seconds, "how long each station works")->required();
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
  if (kill_one && stations < 2) {
    std::fprintf(streams.err, "qxkit locktest: --kill-one needs at least 2 stations\n");
    return kKitExitUsage;
  }
  LocktestOptions run;
  run.directory = directories[0];
  run.stations = static_cast<int>(stations);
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
  if (!result.stopped.empty()) {
    std::fprintf(streams.err, "qxkit locktest: %s\n", result.stopped.c_str());
    return kKitExitUsage;
  }
  print_locktest_summary(run, result, streams.out);
  return result.faults.empty() ? kKitExitOk : kKitExitFault;
}
