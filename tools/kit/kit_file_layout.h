// How the kit's dump and check commands tell a record file from a key index
// and find its record length.
//
// The record length is the one given (--record-length L or --node-length
// N); otherwise it follows from the file's size and the capacity at offset
// 8, which both headers keep: a file of capacity C holds C + 1 records.
// The file is an index when --node-length or --index says so, or, unless
// --data says otherwise, when its first 32 bytes are an index header whose
// fixed parameters fit the record length: key length K >= 5, maximum keys
// M even and >= 4, 6 + M (K + 4) <= L, maximum height 1 to 40 and a
// capacity of at least 1. A record file's control record would have to
// hold exactly such numbers at offsets 22 to 27 to be taken for an index.
// A file shorter than the nodes such a header asks for (6 + M (K + 4)
// bytes each, capacity + 1 of them) is a key index cut short, unless its
// size is a whole number of records that the header fits: its nodes are
// taken at that length, so that the missing ones can be reported.
//
// The system opens file names in capitals: a name given with small letters
// that is not found says so.
#pragma once

#include <cstdint>
#include <string>

class KitCommandLine;

enum class KitFileKind { Records, Index };

struct KitFileLayout {
  KitFileKind kind = KitFileKind::Records;
  uint16_t record_length = 0;
  // The length was not given and no sound header bears it out (an index
  // header that asks for it, or a record header whose counts lie within its
  // capacity): the file's size alone told it.
  bool guessed = false;
};

// What the options say: 0 / false where they say nothing.
struct KitLayoutRequest {
  uint16_t record_length = 0;
  bool index = false;  // --node-length or --index
  bool data = false;   // --data
};

// Adds the options --record-length L, --node-length N, --index and --data
// of dump and check to line (the ones that contradict exclude each other),
// and the footer that tells how the file is told. *request is filled as
// the options are parsed.
void add_layout_options(KitCommandLine* line, KitLayoutRequest* request);

// Opens path shared and works out its layout. Returns 0 with *handle open
// (the caller closes it), or the service code, or kit_status::kBadParameters
// with the reason in *error when the record length cannot be told.
int16_t open_file_for_layout(const std::string& path, const KitLayoutRequest& request,
                             int16_t* handle, KitFileLayout* layout, std::string* error);

// path as the system opens and creates it: the name part in capitals.
std::string system_file_name(const std::string& path);

// The size in bytes of the file at path as the system opens it, -1 when it
// cannot be found.
int64_t kit_file_size(const std::string& path);
