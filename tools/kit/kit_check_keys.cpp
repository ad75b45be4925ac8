/*
 * Sets the keys stored in a data file's indexes against the keys its live records give, and
 * reports where the two differ. kit_check_keys gathers the findings on the record file, makes one
 * pass over the records to map record numbers to keys for each index, and then compares each map
 * with the keys read from that index. Faults are collected and let the check go on, while a file
 * that cannot be opened or a key that cannot be made ends it through *error.
 */
#include "kit_check_keys.h"

#include <algorithm>
#include <map>
#include <vector>

#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "kit_command_line.h"
#include "system/bytes.h"
#include "system/file_size.h"

namespace {

using Key = std::vector<uint8_t>;

// The record number is the last four bytes of a key, high byte first: a key ending in 00 00 01 02
// names record 258. A key too short to hold one gives 0.
int32_t record_of(const Key& key) {
  return key.size() < 4 ? 0 : get_be32s(key.data() + key.size() - 4);
}

// The index's keys against the keys its records give (by record number).
void compare_keys(const std::string& name, const std::vector<Key>& found,
                  const std::map<int32_t, Key>& expected, std::vector<std::string>* findings) {
  std::map<Key, int> count;
  for (const Key& key : found) ++count[key];
  // Equal keys are folded into one entry, so a key yields at most one finding here however often
  // it is stored. The order of the tests matters: a repeated key counts as a duplicate only when
  // its record is known and gives that very key.
  for (const auto& [key, n] : count) {
    const int32_t r = record_of(key);
    const auto record = expected.find(r);
    if (record == expected.end()) {
      findings->push_back(name + ": a key names record " + std::to_string(r) +
                          ", which holds no data");
    } else if (record->second != key) {
      findings->push_back(name + ": a key names record " + std::to_string(r) +
                          ", whose fields give another key");
    } else if (n > 1) {
      findings->push_back(name + ": the key of record " + std::to_string(r) + " is there " +
                          std::to_string(n) + " times");
    }
  }
  // The other direction. If the index holds only a stale key for record 7, the loop above reports
  // that key and this one reports that record 7 has none.
  for (const auto& [r, key] : expected) {
    if (count.find(key) == count.end()) {
      findings->push_back(name + ": record " + std::to_string(r) + " has no key in the index");
    }
  }
}

}  // namespace

int kit_check_keys(const KitDataFile& file, KitKeyCheck* check, std::string* error) {
  KitKeyFiles files;
  if (!files.open(file, kOpenShared, error)) return kKitExitUsage;
  const std::string data_name = kit_file_name(file, file.file_number);

  for (const std::string& finding : check_record_file(files.data, files.record_length).findings) {
    check->findings.push_back(data_name + ": " + finding);
  }
  // Records beyond the end of the file are missing (the record check has
  // said so); the keys are checked against the records there are.
  int64_t size = 0;
  if (files.record_length > 0 && sys_file_size(files.data, &size) == 0) {
    // Record 0 takes the first place, so 1000 bytes at length 100 make 9 the last record. An empty
    // file gives -1, which becomes 0. The capacity is lowered here, never raised.
    const int64_t last = size / files.record_length - 1;
    if (last < files.capacity) files.capacity = static_cast<int32_t>(last < 0 ? 0 : last);
  }

  std::vector<std::map<int32_t, Key>> expected(files.indexes.size());
  uint8_t key[kMaxKeyLength];
  const bool read = files.for_each_live_record(data_name, [&](int32_t r) {
    ++check->records;
    for (size_t i = 0; i < files.indexes.size(); ++i) {
      int16_t length = 0;
      const int16_t result = make_key(key, r, files.data, files.indexes[i].handle, &length);
      if (result != 0) {
        *error = data_name + ": the key of record " + std::to_string(r) + " cannot be made: " +
                 kit_code_text(result);
        return false;
      }
      // Copied out, as the buffer is filled again for the next index.
      expected[i][r] = Key(key, key + length);
    }
    return true;
  }, error);
  if (!read) return kKitExitUsage;

  for (size_t i = 0; i < files.indexes.size(); ++i) {
    const KitKeyIndex& index = files.indexes[i];
    const std::string name = kit_file_name(file, index.file_number);
    const IntegrityReport report = check_key_index(index.handle, index.node_length, true);
    for (const std::string& finding : report.findings) check->findings.push_back(name + ": " + finding);
    compare_keys(name, report.keys, expected[i], &check->findings);
  }
  return check->findings.empty() ? kKitExitOk : kKitExitFault;
}

int kit_check_keys_command(const KitArgs& args, const KitStreams& streams) {
  KitDataFile file;
  int exit_code = kKitExitOk;
  if (!kit_data_file_command(
          "check-keys",
          "the data file named by the module's definitions and its key indexes: the\n"
          "structure checks of qxkit check, and every live record's keys in each index exactly\n"
          "once, no key naming a free record or a record whose fields give another key.\n"
          "Exit 1 on a fault, one line per fault.",
          args, streams, &file, &exit_code)) {
    return exit_code;
  }
  std::string error;
  KitKeyCheck check;
  exit_code = kit_check_keys(file, &check, &error);
  // Findings gathered before the failure are not printed.
  if (exit_code == kKitExitUsage) {
    std::fprintf(streams.err, "qxkit check-keys: %s\n", error.c_str());
    return exit_code;
  }
  const std::string name = kit_file_name(file, file.file_number);
  std::fprintf(streams.out, "%s: %ld %s: ", name.c_str(), static_cast<long>(check.records),
               check.records == 1 ? "record in use" : "records in use");
  if (check.findings.empty()) {
    std::fprintf(streams.out, "keys sound\n");
    return exit_code;
  }
  const size_t faults = check.findings.size();
  std::fprintf(streams.out, "%zu fault%s\n", faults, faults == 1 ? "" : "s");
  for (const std::string& finding : check.findings) {
    std::fprintf(streams.out, "  fault: %s\n", finding.c_str());
  }
  return exit_code;
}
