// The files of qxkit locktest: one data file of small records with two
// key indexes of small nodes, and a journal per station; and the start of
// a station, which opens them.
#include <fcntl.h>
#include <unistd.h>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "index_file_writer.h"
#include "kit_locktest_internal.h"
#include "kit_setup.h"
#include "record_file_writer.h"
#include "system/bytes.h"
#include "system/station_startup.h"
#include "system/sys_call.h"

namespace locktest {

// Callers append a file name directly, so the result must end in a slash: "" gives "./", "run"
// gives "run/", and "run/" stays as it is.
std::string directory_text(const std::string& directory) {
  if (directory.empty()) return "./";
  return directory.back() == '/' ? directory : directory + "/";
}

// The number is padded to two digits, so station 3 gets LOCKTEST03.JNL. Changing stations and
// readers share one numbering, which keeps their journals apart.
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
  // The lengths must add up to kRecordLength: 8 + 8 + 4 + 8 + 36 = 64. Only the two fields that
  // build index keys carry kChangedNo.
  file.fields = {{kOwnerField, kDataRecordType, 'T', kOwnerLength, kChangedNotKey},
                 {kKeyField, kDataRecordType, 'T', kKeyLength, kChangedNo},
                 {kGroupField, kDataRecordType, 'T', kGroupLength, kChangedNo},
                 {kVersionField, kDataRecordType, 'T', kVersionLength, kChangedNotKey},
                 {kFillerField, kDataRecordType, 'T', kFillerLength, kChangedNotKey}};
  file.keys = {{kIndexFileNumber[0], kPrimaryKey}, {kIndexFileNumber[1], kSecondaryKey}};
  return file;
}

// Creating an index and opening it both take the node length from here, so the two cannot drift
// apart.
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
    // Group comes before key, the same order in which key_value joins them; change both together,
    // or lookups would search for keys the index does not hold.
    file.fields = {{kGroupField, kControlRecordType, 'T', kGroupLength, kChangedNotKey},
                   {kKeyField, kControlRecordType, 'T', kKeyLength, kChangedNotKey}};
  }
  return file;
}

// Joins the fields and the record number into 12 bytes for index A (8 + 4) or 16 for index B (4 +
// 8 + 4). The number at the end keeps keys apart when two records share the same field values.
std::vector<uint8_t> key_value(int index, int32_t record, const Owned& values) {
  std::vector<uint8_t> key;
  if (index == 1) key.insert(key.end(), values.group.begin(), values.group.end());
  key.insert(key.end(), values.key.begin(), values.key.end());
  uint8_t number[4];
  // Big-endian order makes a bytewise comparison rank equal fields by ascending record number.
  put_be32(number, static_cast<uint32_t>(record));
  key.insert(key.end(), number, number + 4);
  return key;
}

std::string printable(const std::vector<uint8_t>& key) {
  std::string text;
  // The last four bytes are the binary record number, so the loop stops before them; other bytes
  // outside printable ASCII become dots.
  for (size_t i = 0; i + 4 < key.size(); ++i) text += key[i] >= 0x20 && key[i] < 0x7F ? static_cast<char>(key[i]) : '.';
  text += " record " + std::to_string(get_be32s(key.data() + key.size() - 4));
  return text;
}

// Reads the handle's current record buffer, so the record must have been fetched first. The text
// has the field's full length, padding included; an unknown field gives "".
std::string field_text(int16_t handle, uint16_t field_number) {
  const FieldEntry* field = find_field_entry(kDataRecordType, field_number, handle);
  if (field == nullptr || field_bytes(*field) == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(field_bytes(*field)), field->length);
}

bool open_station(const LocktestOptions& options, int number, StationJournal& journal,
                  int16_t* data, int16_t index[2], int* exit_code) {
  kit_prepare_process(options.os_type);
  set_terminal_number(static_cast<int16_t>(number));
  // The journal opens before the data files so that a failure to open those can be written into
  // it.
  if (!journal.open()) {
    *exit_code = 0;
    return false;
  }
  int16_t result = open_file_by_hand(data_file(options.directory), kOpenShared, data);
  for (int i = 0; i < 2 && result == 0; ++i) {
    result = open_file_by_hand(index_file(options.directory, i), kOpenShared, &index[i]);
  }
  if (result != 0) {
    journal.fault("the files cannot be opened (code " + std::to_string(result) + ")");
    *exit_code = 2;
    return false;
  }
  return true;
}

int16_t write_fresh_files(const LocktestOptions& options) {
  // Two spare records per station leave room for the one the killed station adds outside its usual
  // limit: 4 stations of 100 records give 4 * 102 = 408.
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
  // StationJournal::open does not create files, so each journal must exist beforehand, the
  // readers' included. Truncating drops lines of an earlier run, which the replay would otherwise
  // count as records still held.
  for (int s = 0; s < options.stations + options.readers && result == 0; ++s) {
    const int fd = open(journal_path(options.directory, s).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) result = status::kInvalidPath;
    if (fd >= 0) close(fd);
  }
  return result;
}

}  // namespace locktest
