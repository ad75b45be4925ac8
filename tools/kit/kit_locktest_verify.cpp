// The verification of qxkit locktest, after the stations have ended: the
// integrity checks of the data file and both indexes, the keys of every
// live record in each index exactly once, and each station's journal
// against the records it owns.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "kit_locktest_internal.h"
#include "kit_setup.h"
#include "system/bytes.h"
#include "system/sys_call.h"

using namespace locktest;

namespace {

// A live record as the final scan reads it.
struct LiveRecord {
  // Stays -1 when the owner field does not begin with two digits; that is below every station
  // number, so the scan reports the record.
  int owner = -1;
  Owned values;
  // One key per index, left empty when make_key fails; the check for missing keys skips an empty
  // one.
  std::vector<uint8_t> keys[2];
};

void add_fault(LocktestResult* result, const std::string& text) {
  result->faults.push_back(text);
}

}  // namespace

// Collects faults in result->faults and goes on after each; only files that cannot be opened end
// the check early. The order matters: the index reports and the map of live records are built
// first, then the indexes and the journals are compared with that map.
void verify_locktest_files(const LocktestOptions& options, LocktestResult* result) {
  // Stations that write come first, searching ones after them: with 4 stations and 2 readers,
  // entries 4 and 5 are the searching ones. The loops over the journals rely on this numbering.
  result->stations.resize(static_cast<size_t>(options.stations + options.readers));
  kit_prepare_process(options.os_type);
  int16_t data = -1;
  int16_t index[2] = {-1, -1};
  int16_t code = open_file_by_hand(data_file(options.directory), kOpenShared, &data);
  // The loop stops at the first open that fails, so code still holds that failure when it is
  // reported.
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
    // The reports outlive this loop because their keys are matched with the live records further
    // down.
    index_report[i] = check_key_index(index[i], index_node_length(i), true);
    for (const std::string& finding : index_report[i].findings) {
      add_fault(result, std::string(kLocktestIndexNames[i]) + ": " + finding);
    }
    result->index_keys[i] = index_report[i].items;
  }

  // The live records, with the key values make_key builds from them.
  uint8_t header_bytes[record_header::kSize];
  // Record 0 holds the header. Its capacity bounds the scan, so free records are visited too and
  // are told apart by their deleted marker.
  sys_read(header_bytes, 0, record_header::kSize, data);
  const RecordHeader header = decode_record_header(header_bytes);
  // Each record is read into the file's own record buffer, because field_text and make_key are
  // given only the handle and take the fields from there.
  uint8_t* buffer = hand_record_buffer(data);
  std::map<int32_t, LiveRecord> live;
  for (int32_t r = 1; r <= header.capacity; ++r) {
    if (sys_read(buffer, r, kRecordLength, data) != 0) break;
    if (is_deleted_marker(buffer, kRecordLength)) continue;
    LiveRecord record;
    const std::string owner = field_text(data, kOwnerField);
    // "07 " gives station 7, "A7" gives -1. For an empty text owner[0] is the terminating null,
    // which is no digit, so owner[1] is not looked at. The casts are needed because isdigit is
    // undefined for negative char values.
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
        // Only this index's key stays empty; the record itself still enters the live map.
        continue;
      }
      record.keys[i].assign(key, key + length);
    }
    // A record with a bad owner is reported but kept in the map, so that its index keys still find
    // it. The journal loop passes over it, since no station number matches.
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
      // Comparing with exactly 2 reports a repeated key once, even when it occurs three or more
      // times.
      if (++seen[key] == 2) add_fault(result, name + " holds " + printable(key) + " twice");
      // The last four bytes of a key are its record number, high byte first: 00 00 01 02 leads to
      // record 258.
      const int32_t r = get_be32s(key.data() + key.size() - 4);
      const auto found = live.find(r);
      if (found == live.end()) {
        add_fault(result, name + " holds " + printable(key) + ", but the record is free");
      } else if (found->second.keys[i] != key) {
        add_fault(result, name + " holds " + printable(key) + ", but the record's fields make " +
                              printable(found->second.keys[i]));
      }
    }
    // The other direction: the loop above finds keys that should not be there, this one finds live
    // records whose key the index does not hold.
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
    // Notes are held back until both passes are done, because whether they count as faults depends
    // on the total number of differences.
    int differences = 0;
    std::vector<std::string> notes;
    for (const auto& [r, record] : live) {
      if (record.owner != s) continue;
      station.records += 1;
      const auto entry = journal.records.find(r);
      if (entry == journal.records.end()) {
        differences += 1;
        // For a killed station the counters go up with each difference, whether or not the notes
        // become faults in the end.
        if (station.killed) result->discovered += 1;
        notes.push_back("record " + std::to_string(r) + " is live but not in the journal");
      } else if (!(entry->second == record.values)) {
        differences += 1;
        if (station.killed) result->overridden += 1;
        notes.push_back("record " + std::to_string(r) + " holds key " + record.values.key + " group " + record.values.group + ", the journal says " + entry->second.key + " " + entry->second.group);
      }
    }
    // Finds journal entries whose record is free or has another owner. Entries that are live under
    // this station were compared in the pass above, so no record is counted twice.
    for (const auto& [r, values] : journal.records) {
      const auto found = live.find(r);
      if (found == live.end() || found->second.owner != s) {
        differences += 1;
        if (station.killed) result->overridden += 1;
        notes.push_back("record " + std::to_string(r) + " of the journal is not live as the station's");
      }
    }
    // A killed station is allowed one difference, the others none. With one difference its notes
    // are dropped; with two, both are reported.
    if (differences > (station.killed ? 1 : 0)) {
      for (const std::string& note : notes) add_fault(result, prefix + note);
    }
  }
  // A searching station owns nothing: its journal holds only the faults it
  // found.
  for (int s = options.stations; s < options.stations + options.readers; ++s) {
    result->stations[static_cast<size_t>(s)].searching = true;
    const Journal journal = replay_journal(journal_path(options.directory, s));
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "station %d (searching): ", s);
    for (const std::string& text : journal.faults) add_fault(result, prefix + text);
    for (const std::string& text : journal.problems) add_fault(result, prefix + text);
    if (!journal.records.empty()) add_fault(result, std::string(prefix) + "its journal names records");
  }
  for (int i = 0; i < 2; ++i) close_file_by_hand(index[i]);
  close_file_by_hand(data);
}
