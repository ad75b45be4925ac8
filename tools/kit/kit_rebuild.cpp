/*
 * Recounts a data file's header from its records, empties its key indexes and inserts the keys of
 * the live records again. kit_rebuild runs these steps in that order on files opened exclusively
 * and stops at the first failure. Finished steps are not undone, so a failure during the inserts
 * leaves the indexes partly filled. The command function parses, prints the report and passes on
 * the exit code.
 */
#include "kit_rebuild.h"

#include <cstdint>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "kit_command_line.h"
#include "system/bytes.h"
#include "system/file_size.h"
#include "system/sys_call.h"

namespace {

// Writes the header of an empty index over the old one and frees every node.
int16_t empty_index(const KitKeyIndex& index) {
  uint8_t header_bytes[index_header::kSize];
  // The old header is read first because only the five fields set below change; the others go back
  // with the values the file had.
  int16_t result = sys_read(header_bytes, 0, index_header::kSize, index.handle);
  if (result != 0) return result;
  IndexHeader header = decode_index_header(header_bytes);
  // Nodes are numbered from 1, so a root of 0 means the tree has no node yet and node 1 is the
  // first to be handed out.
  header.next_free = 1;
  header.nodes_in_use = 0;
  header.root = 0;
  header.height = 0;
  header.damage_mark = 0;
  encode_index_header(header, header_bytes);

  const std::vector<uint8_t> free_node(index.node_length, 0xFF);
  // Position 0 holds the index header, so the nodes run from 1 up to and including the capacity. A
  // failed write ends the loop and also keeps the new header from being written.
  for (int32_t node = 1; node <= header.capacity && result == 0; ++node) {
    result = sys_write(free_node.data(), node, index.node_length, index.handle);
  }
  // The header last: until the nodes are free, the old mark stays.
  if (result == 0) result = sys_write(header_bytes, 0, index_header::kSize, index.handle);
  return result;
}

std::string header_text(const RecordHeader& header) {
  return std::to_string(header.records_in_use) + " in use, highest " +
         std::to_string(header.highest_in_use) + ", next free " +
         std::to_string(header.next_free) + ", capacity " + std::to_string(header.capacity);
}

// Compares the four fields that kit_header_from_records sets, so an equal result means the count
// found nothing to correct.
bool same_header(const RecordHeader& a, const RecordHeader& b) {
  return a.next_free == b.next_free && a.records_in_use == b.records_in_use &&
         a.capacity == b.capacity && a.highest_in_use == b.highest_in_use;
}

// Counts the header from the records and writes it when it differs; the
// rest of the control record is left as it is. files.capacity follows.
int16_t repair_header(KitKeyFiles& files, const std::string& data_name,
                      std::vector<std::string>* lines) {
  uint8_t bytes[record_header::kSize];
  int16_t result = sys_read(bytes, 0, record_header::kSize, files.data);
  if (result != 0) return result;
  const RecordHeader header = decode_record_header(bytes);
  RecordHeader counted;
  result = kit_header_from_records(files.data, files.record_length, header, &counted);
  if (result != 0) return result;
  // Set before the early return, so that files.capacity is the counted one even when the header
  // needs no write.
  files.capacity = counted.capacity;
  if (same_header(header, counted)) return 0;
  encode_record_header(counted, bytes);
  result = sys_write(bytes, 0, record_header::kSize, files.data);
  if (result != 0) return result;
  lines->push_back(data_name + ": header set from the records: " + header_text(counted) +
                   " (was " + header_text(header) + ")");
  return 0;
}

}  // namespace

// Makes one pass over the records from 1 to the capacity. With capacity 5, records 1, 2 and 4 live
// and 3 and 5 deleted, it gives 3 in use, highest in use 4 and next free 3. On a read error
// *counted holds only a partial count and must not be used.
int16_t kit_header_from_records(int16_t handle, uint16_t record_length, const RecordHeader& header,
                                RecordHeader* counted) {
  *counted = RecordHeader{};
  counted->capacity = header.capacity < 0 ? 0 : header.capacity;
  int64_t size = 0;
  int16_t result = sys_file_size(handle, &size);
  if (result != 0) return result;
  // Record 0 is the control record, so the last data record is one less than the whole records in
  // the file: 1050 bytes at length 100 give 10 - 1 = 9, and the broken tail is left out. An empty
  // file gives -1, which the next line turns into 0. The test for length 0 prevents a division by
  // zero.
  const int64_t last = record_length == 0 ? 0 : size / record_length - 1;
  if (last < counted->capacity) counted->capacity = static_cast<int32_t>(last < 0 ? 0 : last);
  int32_t first_free = 0;
  std::vector<uint8_t> record(record_length);
  for (int32_t r = 1; r <= counted->capacity; ++r) {
    result = sys_read(record.data(), r, record_length, handle);
    if (result != 0) return result;
    if (is_deleted_marker(record.data(), record_length)) {
      // Only the first deleted record is remembered; later ones must not move next_free upwards.
      if (first_free == 0) first_free = r;
      continue;
    }
    counted->records_in_use += 1;
    // The records are read in ascending order, so the last live one seen is the highest.
    counted->highest_in_use = r;
  }
  // Next free at the first free record: no free record lies below it.
  // With none free, one past the capacity (the capacity is at most the
  // records the file holds, below the largest record number).
  if (first_free != 0) {
    counted->next_free = first_free;
  } else {
    counted->next_free = counted->capacity < INT32_MAX ? counted->capacity + 1 : counted->capacity;
  }
  return 0;
}

int kit_rebuild(const KitDataFile& file, std::vector<std::string>* lines, std::string* error) {
  KitKeyFiles files;
  if (!files.open(file, kOpenExclusive, error)) return kKitExitUsage;
  const std::string data_name = kit_file_name(file, file.file_number);

  // The header's line is held back here and *lines is filled only after the last insert, so a
  // failed rebuild adds no line to the report.
  std::vector<std::string> header_lines;
  int16_t header_result = repair_header(files, data_name, &header_lines);
  if (header_result != 0) {
    *error = data_name + ": its header cannot be set from the records: " +
             kit_code_text(header_result);
    return kKitExitUsage;
  }

  // All indexes are emptied before the first insert, because the walk below fills them side by
  // side in a single pass.
  for (const KitKeyIndex& index : files.indexes) {
    const int16_t result = empty_index(index);
    if (result != 0) {
      *error = kit_file_name(file, index.file_number) + " cannot be emptied: " + kit_code_text(result);
      return kKitExitUsage;
    }
  }

  // keys[i] counts the keys inserted into files.indexes[i]; the two must keep the same order.
  std::vector<int32_t> keys(files.indexes.size(), 0);
  int32_t records = 0;
  uint8_t key[kMaxKeyLength];
  // Each live record gives one key to each index, so 200 records and 3 indexes make 600 inserts. A
  // failed key sets *error and returns false from the callback.
  const bool read = files.for_each_live_record(data_name, [&](int32_t r) {
    ++records;
    for (size_t i = 0; i < files.indexes.size(); ++i) {
      const KitKeyIndex& index = files.indexes[i];
      int16_t length = 0;
      int16_t result = make_key(key, r, files.data, index.handle, &length);
      if (result == 0) {
        // Only the length bytes that make_key reported are passed on; the rest of the buffer may
        // hold part of a longer key made before.
        result = insert_key(std::span<const uint8_t>(key, static_cast<size_t>(length)), index.handle);
      }
      if (result != 0) {
        *error = kit_file_name(file, index.file_number) + ": the key of record " +
                 std::to_string(r) + " cannot be inserted: " + kit_code_text(result);
        return false;
      }
      ++keys[i];
    }
    return true;
  }, error);
  if (!read) return kKitExitUsage;

  lines->insert(lines->end(), header_lines.begin(), header_lines.end());
  lines->push_back(data_name + ": " + std::to_string(records) +
                   (records == 1 ? " record" : " records") + " in use");
  for (size_t i = 0; i < files.indexes.size(); ++i) {
    const KitKeyIndex& index = files.indexes[i];
    lines->push_back(kit_file_name(file, index.file_number) + ": key " +
                     std::to_string(index.key) + " (" + std::string(1, index.kind) +
                     ") rebuilt with " + std::to_string(keys[i]) +
                     (keys[i] == 1 ? " key" : " keys"));
  }
  for (const std::string& other : files.other_keys) {
    lines->push_back(other + ": kept on request, left as it is");
  }
  return kKitExitOk;
}

int kit_rebuild_command(const KitArgs& args, const KitStreams& streams) {
  KitDataFile file;
  int exit_code = kKitExitOk;
  if (!kit_data_file_command(
          "rebuild",
          "counts the data file's header afresh from its records, empties every key\n"
          "index of the data file and inserts the keys of its live records afresh; the\n"
          "damage mark is cleared. Run it while no station uses the files.",
          args, streams, &file, &exit_code)) {
    // A false return means the command ends here, and exit_code already holds its result.
    return exit_code;
  }
  std::string error;
  std::vector<std::string> lines;
  exit_code = kit_rebuild(file, &lines, &error);
  for (const std::string& text : lines) std::fprintf(streams.out, "%s\n", text.c_str());
  if (exit_code != kKitExitOk) std::fprintf(streams.err, "qxkit rebuild: %s\n", error.c_str());
  return exit_code;
}
