// The stations of qxkit locktest that change records: each adds, reads,
// re-keys and deletes records of its own through its own handles, so that
// its region locks exclude the other stations', checks every key it
// touched in both indexes, and writes each finished operation down.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "kit_locktest_internal.h"
#include "system/pause.h"
#include "system/sys_call.h"

namespace locktest {

namespace {

using Clock = std::chrono::steady_clock;

// One station: a process of its own with its own handles, so its region
// locks exclude the other stations'.
class Station {
 public:
  Station(const LocktestOptions& options, int number, LocktestShared* shared, int ready_fd)
      : options_(options), number_(number), counters_(shared->station[number]), shared_(shared),
        journal_(options, number, shared), ready_fd_(ready_fd), random_(options.seed * 2654435761u + static_cast<uint32_t>(number) * 40503u + 17u) {}

  int run() {
    int exit_code = 0;
    if (!open_station(options_, number_, journal_, &data_, index_, &exit_code)) return exit_code;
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
    journal_.record("A", record, values);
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
    journal_.record("C", record, after);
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
    journal_.record("D", record, values);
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

  void fault(const std::string& text) { journal_.fault(text); }

  const LocktestOptions& options_;
  const int number_;
  StationCounters& counters_;
  LocktestShared* shared_;
  StationJournal journal_;
  const int ready_fd_;
  std::mt19937 random_;
  int16_t data_ = -1;
  int16_t index_[2] = {-1, -1};
  std::map<int32_t, Owned> owned_;
  uint32_t serial_ = 1;
};

}  // namespace

int run_changing_station(const LocktestOptions& options, int number, LocktestShared* shared,
                         int ready_fd) {
  Station station(options, number, shared, ready_fd);
  return station.run();
}

}  // namespace locktest
