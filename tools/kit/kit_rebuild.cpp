#include "kit_rebuild.h"

#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "system/bytes.h"
#include "system/sys_call.h"

namespace {

// Writes the header of an empty index over the old one and frees every node.
int16_t empty_index(const KitKeyIndex& index) {
  uint8_t header_bytes[index_header::kSize];
  int16_t result = sys_read(header_bytes, 0, index_header::kSize, index.handle);
  if (result != 0) return result;
  IndexHeader header = decode_index_header(header_bytes);
  header.next_free = 1;
  header.nodes_in_use = 0;
  header.root = 0;
  header.height = 0;
  header.damage_mark = 0;
  encode_index_header(header, header_bytes);

  const std::vector<uint8_t> free_node(index.node_length, 0xFF);
  for (int32_t node = 1; node <= header.capacity && result == 0; ++node) {
    result = sys_write(free_node.data(), node, index.node_length, index.handle);
  }
  // The header last: until the nodes are free, the old mark stays.
  if (result == 0) result = sys_write(header_bytes, 0, index_header::kSize, index.handle);
  return result;
}

}  // namespace

int kit_rebuild(const KitDataFile& file, std::vector<std::string>* lines, std::string* error) {
  KitKeyFiles files;
  if (!files.open(file, kOpenExclusive, error)) return kKitExitUsage;
  const std::string data_name = kit_file_name(file, file.file_number);

  for (const KitKeyIndex& index : files.indexes) {
    const int16_t result = empty_index(index);
    if (result != 0) {
      *error = kit_file_name(file, index.file_number) + " cannot be emptied: " + kit_code_text(result);
      return kKitExitUsage;
    }
  }

  std::vector<int32_t> keys(files.indexes.size(), 0);
  int32_t records = 0;
  uint8_t key[kMaxKeyLength];
  const bool read = files.for_each_live_record(data_name, [&](int32_t r) {
    ++records;
    for (size_t i = 0; i < files.indexes.size(); ++i) {
      const KitKeyIndex& index = files.indexes[i];
      int16_t length = 0;
      int16_t result = make_key(key, r, files.data, index.handle, &length);
      if (result == 0) {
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
  std::string error;
  if (!kit_data_file_from_args(args, &file, &error)) {
    std::fprintf(streams.err, "qxkit rebuild: %s\n", error.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  std::vector<std::string> lines;
  const int exit_code = kit_rebuild(file, &lines, &error);
  for (const std::string& line : lines) std::fprintf(streams.out, "%s\n", line.c_str());
  if (exit_code != kKitExitOk) std::fprintf(streams.err, "qxkit rebuild: %s\n", error.c_str());
  return exit_code;
}
