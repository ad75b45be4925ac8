/*
 * Opens a file and works out how long its records are and whether it is a key index or a record
 * file. open_file_for_layout reads the header, takes the length from the request or derives it
 * from the file size and the header, and then picks the kind unless an option has settled it. The
 * header tests decide whether the numbers found are believed. The size is asked for under the name
 * in capitals, since that is the file the system opens. On success the file stays open for the
 * caller; a failure after the opening closes it.
 */
#include "kit_file_layout.h"

#include <cctype>
#include <sys/stat.h>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "index_file_writer.h"
#include "kit_command_line.h"
#include "kit_setup.h"
#include "system/bytes.h"
#include "system/sys_call.h"

namespace {

// Holds when key length, key count, height and capacity can be an index's and a node fits into
// length bytes. By 6 + M (K + 4), 4 keys of length 10 need 62 bytes, so a length of 64 passes and
// 50 does not.
bool plausible_index_header(const IndexHeader& header, uint16_t length) {
  if (header.key_length < 5 || header.max_keys < 4 || header.max_keys % 2 != 0) return false;
  if (node_length_for(header.max_keys, header.key_length) > length) return false;
  if (header.max_height < 1 || header.max_height > kMaxIndexHeight) return false;
  return header.capacity >= 1;
}

// The node length an index header asks for, 0 when the header does not
// read as an index's or asks for more than a record can be.
uint16_t header_node_length(const IndexHeader& header) {
  if (header.key_length < 5 || header.max_keys < 4) return 0;
  // Kept in 64 bits, so a length beyond 65535 is seen before the cast would cut it. The node then
  // fits its own length, and plausible_index_header adds the tests of even maximum, height and
  // capacity.
  const int64_t length = node_length_for(header.max_keys, header.key_length);
  if (length > 65535) return 0;
  const auto node_length = static_cast<uint16_t>(length);
  return plausible_index_header(header, node_length) ? node_length : 0;
}

// A record header whose counts lie within its capacity: then the capacity
// it gives, and the length that follows from it and the size, can be
// believed.
bool sound_record_header(const RecordHeader& header) {
  // Widened so that capacity + 1 cannot overflow. With a capacity of 10 and 3 records in use, the
  // highest may be 3 to 10 and the next free 1 to 11.
  const int64_t capacity = header.capacity;
  return capacity >= 0 && header.records_in_use >= 0 && header.records_in_use <= capacity &&
         header.highest_in_use >= header.records_in_use && header.highest_in_use <= capacity &&
         header.next_free >= 1 && header.next_free <= capacity + 1;
}

bool has_small_letters(const std::string& name) {
  for (const char c : name) {
    // The cast keeps bytes above 127 from reaching islower as negative values, which it does not
    // allow.
    if (std::islower(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// Why a file given with small letters in its name is not found: the system
// opens every name in capitals.
std::string capitals_reason(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (!has_small_letters(path.substr(slash == std::string::npos ? 0 : slash + 1))) return "";
  std::string reason = "file not found: the system opens file names in capitals, and there is no " +
                       system_file_name(path);
  struct stat info;
  if (stat(path.c_str(), &info) == 0) reason += "; give the file a name in capitals";
  return reason;
}

}  // namespace

void add_layout_options(KitCommandLine* line, KitLayoutRequest* request) {
  CLI::App& app = line->app();
  // The callbacks hold the request pointer and fill the request during the parse, so it must live
  // until then. The upper bound of 65535 is the most that the 16-bit member can take.
  CLI::Option* record_length = line->number(
      "--record-length", "L", record_header::kSize, 65535,
      [request](int64_t n) { request->record_length = static_cast<uint16_t>(n); },
      "the record length, 16 to 65535");
  CLI::Option* node_length = line->number(
      "--node-length", "N", record_header::kSize, 65535,
      [request](int64_t n) {
        request->record_length = static_cast<uint16_t>(n);
        request->index = true;
      },
      "a key index of nodes of N bytes, 16 to 65535");
  CLI::Option* index = app.add_flag_callback(
      "--index", [request] { request->index = true; }, "the file is a key index");
  CLI::Option* data = app.add_flag_callback(
      "--data", [request] { request->data = true; }, "the file is a record file");
  // Both lengths go into the same member, and --data contradicts the two options that set index.
  // --node-length together with --index is allowed.
  record_length->excludes(node_length);
  data->excludes(node_length);
  data->excludes(index);
  app.footer(
      "How the file is told: the record length is L or N when given, else the file's size\n"
      "divided by capacity + 1 (the capacity at offset 8 of either header). The file is a key\n"
      "index with --node-length or --index, or, unless --data is given, when its header holds\n"
      "a key length K >= 5, an even maximum M >= 4 with 6 + M (K + 4) <= L, a maximum height\n"
      "of 1 to 40 and a capacity of at least 1; otherwise a record file. Files are opened with\n"
      "the name part in capitals, as the system opens them.");
}

std::string system_file_name(const std::string& path) {
  std::string result = path;
  const size_t slash = result.find_last_of('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < result.size(); ++i) {
    result[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[i])));
  }
  return result;
}

int64_t kit_file_size(const std::string& path) {
  struct stat info;
  if (stat(system_file_name(path).c_str(), &info) == 0) return info.st_size;
  return -1;
}

int16_t open_file_for_layout(const std::string& path, const KitLayoutRequest& request,
                             int16_t* handle, KitFileLayout* layout, std::string* error) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int16_t result = sys_open(name.data(), kOpenShared, handle);
  if (result == status::kNotFound) *error = capitals_reason(path);
  if (result != 0) return result;

  uint8_t bytes[index_header::kSize] = {};
  result = sys_read(bytes, 0, index_header::kSize, *handle);
  if (result == status::kShortTransfer) {
    // Shorter than an index header: at most a record file's header.
    result = sys_read(bytes, 0, record_header::kSize, *handle);
  }
  if (result != 0) {
    *error = "the header cannot be read";
    sys_close(*handle);
    *handle = -1;
    return result;
  }
  const int32_t capacity = get_be32s(bytes + record_header::kCapacity);
  const IndexHeader index = decode_index_header(bytes);
  uint16_t length = request.record_length;
  if (length == 0) {
    const int64_t size = kit_file_size(path);
    // One more than the capacity, for the header at the front of the file: 6400 bytes with a
    // capacity of 99 give 100 records of 64 bytes.
    const int64_t records = static_cast<int64_t>(capacity) + 1;
    // The capacity is tested first, since one of -1 would make records 0 and the division invalid.
    int64_t each = capacity >= 0 && size > 0 && size % records == 0 ? size / records : 0;
    // A key index cut short: its header still asks for nodes the file no
    // longer holds all of, and the size alone would suggest another length
    // or none. The header's own node length lets the check report the
    // missing nodes.
    const uint16_t node_length = request.data ? 0 : header_node_length(index);
    const bool size_fits = each >= record_header::kSize && each <= 65535 &&
                           plausible_index_header(index, static_cast<uint16_t>(each));
    // Four keys of length 10 and a capacity of 9 ask for 10 nodes of 62 bytes, 620 in all. Cut to
    // 500 bytes, the file would divide into records of 50, too short for such a node, so 62 is
    // taken.
    if (node_length != 0 && !size_fits && size < records * node_length) each = node_length;
    if (each < record_header::kSize || each > 65535) {
      *error = "the record length cannot be told: the file holds " + std::to_string(size) +
               " bytes, not " + std::to_string(records) +
               " equal records of at most 65535 bytes (capacity " + std::to_string(capacity) +
               "); give --record-length";
      sys_close(*handle);
      *handle = -1;
      return kit_status::kBadParameters;
    }
    length = static_cast<uint16_t>(each);
    // The length counts as guessed when neither reading of the header backs it, as an index that
    // fits it or as a record header with sound counts. A length given in the request leaves this
    // member as it was.
    layout->guessed = !(node_length != 0 && plausible_index_header(index, length)) &&
                      !sound_record_header(decode_record_header(bytes));
  }
  layout->record_length = length;
  if (request.index) {
    layout->kind = KitFileKind::Index;
  } else if (request.data) {
    layout->kind = KitFileKind::Records;
  } else {
    // Tested with the length in use, so a given --record-length has a say too: one too short for
    // the header's nodes makes the file a record file.
    const bool reads_as_index = plausible_index_header(index, length);
    layout->kind = reads_as_index ? KitFileKind::Index : KitFileKind::Records;
  }
  return 0;
}
