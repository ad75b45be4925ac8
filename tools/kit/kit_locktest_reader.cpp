// The searching stations of qxkit locktest: they look keys up in both
// indexes while the other stations change them, as clerks look employees
// up, and check what they find.
//
// A scan is a prefix search (mode 0: a station's keys in index A, a group
// in index B) followed by a few steps to the next key (mode 1). Every key
// found must have the shape the changing stations give their keys, name a
// record of the file, carry the prefix asked for and come after the key
// before it. The first key of a scan is held against its record: the
// record's fields must make that very key, or the key must be gone soon.
#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "kit_locktest_internal.h"
#include "system/bytes.h"
#include "system/pause.h"
#include "system/sys_call.h"

namespace locktest {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepsPerScan = 6;
// How long a key may disagree with its record (in pauses of 1 ms) before
// the searching station calls it a fault.
constexpr int kStaleWaitMs = 2000;
constexpr int kMaxIndexKeyLength = kGroupLength + kKeyLength + 4;

bool digits(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  }
  return true;
}

int number_of(const uint8_t* bytes, int count) {
  int n = 0;
  for (int i = 0; i < count; ++i) n = n * 10 + (bytes[i] - '0');
  return n;
}

class SearchingStation {
 public:
  SearchingStation(const LocktestOptions& options, int number, LocktestShared* shared)
      : options_(options), number_(number), counters_(shared->station[number]), shared_(shared),
        journal_(options, number, shared),
        random_(options.seed * 2246822519u + static_cast<uint32_t>(number) * 3266489917u + 5u) {}

  int run() {
    int exit_code = 0;
    if (!open_station(options_, number_, journal_, &data_, index_, &exit_code)) return exit_code;
    uint8_t header_bytes[record_header::kSize];
    if (sys_read(header_bytes, 0, record_header::kSize, data_) != 0) {
      fault("the data file's header cannot be read");
      return 2;
    }
    capacity_ = decode_record_header(header_bytes).capacity;
    const auto end = Clock::now() + std::chrono::seconds(options_.seconds);
    while (Clock::now() < end && shared_->stop.load() == 0) scan(static_cast<int>(random_() % 2));
    return 0;
  }

 private:
  void scan(int index) {
    const int length = kIndexKeyLength[index];
    uint8_t key[kMaxIndexKeyLength] = {};
    int prefix = 0;
    if (index == 0) {
      prefix = std::snprintf(reinterpret_cast<char*>(key), sizeof key, "A%02u",
                             static_cast<unsigned>(random_() % static_cast<unsigned>(options_.stations)));
    } else {
      prefix = std::snprintf(reinterpret_cast<char*>(key), sizeof key, "G%03u",
                             static_cast<unsigned>(random_() % kGroups));
    }
    uint8_t asked[kMaxIndexKeyLength];
    std::memcpy(asked, key, sizeof asked);
    uint8_t before[kMaxIndexKeyLength] = {};
    for (int step = 0; step <= kStepsPerScan; ++step) {
      const int16_t mode = step == 0 ? kFindAtOrAfter : kFindAfter;
      const int32_t record = find_key(std::span<uint8_t>(key, static_cast<size_t>(length)),
                                      static_cast<int16_t>(step == 0 ? prefix : length), mode, index_[index]);
      counters_.lookups += 1;
      if (record == -record_status::kKeyNotFound) return;
      if (record <= 0) {
        fault(std::string("find_key in ") + kLocktestIndexNames[index] + " gave " + std::to_string(record));
        return;
      }
      const std::vector<uint8_t> found(key, key + length);
      // Past the keys of the prefix: the scan is over.
      if (step > 0 && std::memcmp(key, asked, static_cast<size_t>(prefix)) != 0) return;
      if (step == 0 && std::memcmp(key, asked, static_cast<size_t>(prefix)) != 0) {
        fault(std::string("find_key in ") + kLocktestIndexNames[index] + " for the prefix " +
              std::string(reinterpret_cast<const char*>(asked), static_cast<size_t>(prefix)) + " gave " +
              printable(found));
        return;
      }
      if (!well_formed(index, found, record)) return;
      if (step > 0 && std::memcmp(before, key, static_cast<size_t>(length)) >= 0) {
        fault(std::string("the scan of ") + kLocktestIndexNames[index] + " went from " +
              printable(std::vector<uint8_t>(before, before + length)) + " to " + printable(found));
        return;
      }
      std::memcpy(before, key, static_cast<size_t>(length));
      // The first key of each scan is held against its record; the rest
      // of the scan shows the order of the keys.
      if (step == 0) check_against_record(index, found, record);
    }
  }

  // The shape of the changing stations' keys, and a record the file holds.
  bool well_formed(int index, const std::vector<uint8_t>& key, int32_t record) {
    const uint8_t* field = key.data() + (index == 1 ? kGroupLength : 0);
    bool sound = get_be32s(key.data() + key.size() - 4) == record && record >= 1 && record <= capacity_;
    sound = sound && field[0] == 'A' && digits(field + 1, kKeyLength - 1) &&
            number_of(field + 1, 2) < options_.stations;
    if (index == 1) {
      sound = sound && key[0] == 'G' && digits(key.data() + 1, 3) && number_of(key.data() + 1, 3) < kGroups;
    }
    if (!sound) fault(std::string(kLocktestIndexNames[index]) + " gave a key no station makes: " + printable(key));
    return sound;
  }

  // Holds the key against its record. A change writes the record before
  // it re-keys it, and a delete lets its record go (and the header) before
  // it removes the record's keys, so for a moment a key may name a record
  // that no longer makes it, a free one, or one another station has added
  // since: a key that disagrees with its record is looked at again, and
  // only one that still does after kStaleWaitMs is a fault. The record is
  // not locked: a search must not keep its owner from reading it.
  void check_against_record(int index, const std::vector<uint8_t>& key, int32_t record) {
    for (int waited = 0;; ++waited) {
      const std::string disagreement = key_disagrees(index, key, record);
      if (disagreement.empty()) break;
      if (waited >= kStaleWaitMs) {
        fault(disagreement);
        break;
      }
      sys_sleep_ms(kLockRetryPauseMs);
    }
    counters_.checked += 1;
  }

  // "" when the key is gone from the index or its record makes it, else
  // what is wrong.
  std::string key_disagrees(int index, const std::vector<uint8_t>& key, int32_t record) {
    std::vector<uint8_t> again = key;
    const int32_t still = find_key(again, kIndexKeyLength[index], kFindAtOrAfter, index_[index]);
    counters_.lookups += 1;
    if (still != record) return "";
    uint8_t bytes[kRecordLength];
    const int16_t read = sys_read(bytes, record, kRecordLength, data_);
    if (read != 0) return "record " + std::to_string(record) + " cannot be read: code " + std::to_string(read);
    const std::string name = kLocktestIndexNames[index];
    if (is_deleted_marker(bytes, kRecordLength)) {
      return name + " holds " + printable(key) + ", but the record is free";
    }
    uint8_t made[kMaxIndexKeyLength];
    int16_t made_length = 0;
    if (make_key_from_record(made, record, bytes, data_, index_[index], &made_length) != 0) {
      return "make_key fails for record " + std::to_string(record);
    }
    if (made_length != kIndexKeyLength[index] || std::memcmp(made, key.data(), key.size()) != 0) {
      return name + " holds " + printable(key) + ", but the record's fields make " +
             printable(std::vector<uint8_t>(made, made + made_length));
    }
    return "";
  }

  void fault(const std::string& text) { journal_.fault(text); }

  const LocktestOptions& options_;
  const int number_;
  StationCounters& counters_;
  LocktestShared* shared_;
  StationJournal journal_;
  std::mt19937 random_;
  int16_t data_ = -1;
  int16_t index_[2] = {-1, -1};
  int32_t capacity_ = 0;
};

}  // namespace

int run_searching_station(const LocktestOptions& options, int number, LocktestShared* shared) {
  SearchingStation station(options, number, shared);
  return station.run();
}

}  // namespace locktest
