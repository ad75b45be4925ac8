// File definitions and field binding. Each module's definitions file
// "%s%4s%2sFR.DAT" (AUSER directory, module code, company code) describes
// every record file of the module: its record length, key indexes and
// fields. open_files reads the definitions of the files a program names,
// builds their field lists and record buffers in the heap, finds their
// directories in the path table, opens them and enters them in the
// open-file table. fetch_field and store_field then move values between
// program variables and record buffers, converting between native and
// stored forms and keeping the changed flags the key upkeep depends on.
//
// Failures are shown through the file reporter (datafiles/file_reporter.h),
// 'D' and 'F' values are rounded with round_value (system/numbers.h), and a
// mandatory file that cannot be opened sends the program to its module menu
// through the program navigator (system/program_navigator.h).
#pragma once

#include <cstdint>

#include "datafiles/record_file.h"

// One entry of the list handed to open_files; a file number of 0 ends the
// list. Files are listed in ascending order of file number.
struct FileListEntry {
  int16_t file_number = 0;     // negative: optional, a failure is returned
  uint8_t reference_flag = 0;  // 1: keep no old values for this file
  uint8_t open_mode = 0;       // 0 shared read/write, 1 exclusive
  int16_t* handle = nullptr;   // receives the handle, or -1
};

// The definitions file: a record file of 148-byte records sorted by their
// first two bytes (file number, record type), searched with search_records.
// Its highest record is the work-file record: laid out like a file record,
// its path index names the directory of the station work files; it is never
// read as a field record.
constexpr uint16_t kDefinitionRecordLength = 148;
constexpr int16_t kDefinitionKeyLength = 2;

// File record: bytes 0-1 = (file number, 0).
namespace file_record {
constexpr int kFileNumber = 0;     // 1: 1 to 99
constexpr int kRecordType = 1;     // 1: 0 marks the file record
constexpr int kRecordLength = 2;   // 2: of the data file
constexpr int kFieldCount = 20;    // 2: entries of the field list
constexpr int kOldValueSize = 24;  // 2: sum of the key fields' lengths
constexpr int kPathIndex = 28;     // 1: path table record of the file's directory
constexpr int kFileKind = 31;      // 1: 'M' data file with a record buffer
constexpr int kKeyTable = 34;      // 14: seven pairs (index file number, key kind)
}  // namespace file_record

// Field record: bytes 0-1 = (file number, record type 1 or 2); the field
// records of a file follow its file record.
namespace field_record_layout {
constexpr int kFileNumber = 0;
constexpr int kRecordType = 1;       // 1 control record (or a key's fields), 2 data record
constexpr int kContinues = 2;        // 0: the fields start again at the buffer's start
constexpr int kDescriptors = 4;      // up to 23 descriptors of 6 bytes
constexpr int kDescriptorCount = 146;  // 2: descriptors in this record
constexpr int kMaxDescriptors = 23;
}  // namespace field_record_layout

// Field descriptor, 6 bytes.
namespace field_descriptor {
constexpr int kFieldNumber = 0;  // 2
constexpr int kKeyKind = 2;      // 1: 'P' primary-key field, 'S' secondary, other none
constexpr int kStorageType = 3;  // 1
constexpr int kLength = 4;       // 1: 1 to 255
constexpr int kSize = 6;
}  // namespace field_descriptor

// Storage types.
constexpr char kStoreDouble = 'D';      // 8-byte double in the machine's order, 4 decimals
constexpr char kStoreFixed = 'F';       // big-endian int32 with 4 implied decimals
constexpr char kStoreShort = 'I';       // big-endian int16
constexpr char kStoreDate = 'J';        // day number, big-endian int32
constexpr char kStoreLong = 'L';        // big-endian int32
constexpr char kStoreText = 'T';        // text padded with spaces, no terminator

// Sites of the messages of this module.
constexpr int16_t kSiteOpenFiles = 102;
constexpr int16_t kSiteFetchField = 51;
constexpr int16_t kSiteStoreField = 70;
constexpr int16_t kSiteClearFields = 13;

// Message numbers.
constexpr int16_t kMessageNoDefinition = 37;  // a file has no record in the definitions
constexpr int16_t kMessageBadStatus = 39;     // shown for a status of -1

// Opens every file of list (module code and company code are texts of 4
// and 2 characters). Returns 0 when all were opened. A mandatory file that
// fails ends the program: the module menu "P00" is run. An optional file
// that fails returns -1 (for a definitions file that cannot be read, its
// service status, without a message); files already opened stay open.
int16_t open_files(const char* module_code, const char* company_code, FileListEntry* list);

// The counterpart of open_files for a list of the same form: frees each
// opened file's record buffer and field list, clears its open-file entry and
// closes it. Entries whose handle is below 0 are passed over. Returns 0.
int16_t close_files(FileListEntry* list);

// Converts field_number of record_type in the file's record buffer into
// *variable: 'D' and 'F' a double, 'I' int16_t, 'J' and 'L' int32_t, 'T' a
// text of length + 1 bytes, others length raw bytes. Returns 0, or 35 (site
// 51) when the file has no such field.
int16_t fetch_field(int16_t record_type, uint16_t field_number, void* variable, int16_t handle);

// The value of a field as a number, whatever its storage type: 'D' and 'F'
// as they are, 'I', 'J' and 'L' as integers, any other type its first byte.
// 0 when the field cannot be fetched (fetch_field has shown why).
double fetch_field_number(int16_t record_type, uint16_t field_number, int16_t handle);

// Converts *variable into the field's stored form in the record buffer and
// keeps its changed flag: a key field that now differs from its old value
// turns 'N' into 'Y', one equal to it again turns 'Y' into 'N'. Returns 0,
// or 35 (site 70) when the file has no such field.
int16_t store_field(int16_t record_type, uint16_t field_number, const void* variable,
                    int16_t handle);

// Sets every field of record_type to spaces ('T') or zero bytes (other
// types) and turns changed flags 'Y' into 'N'. Returns 0, or 36 (site 13)
// when the record type has no fields.
int16_t clear_fields(int16_t record_type, int16_t handle);

// The first field entry of the file with that record type and field
// number, or nullptr; record type 0 or field number 0 matches any.
FieldEntry* find_field_entry(int16_t record_type, uint16_t field_number, int16_t handle);
// Drops what find_field_entry noted about the handle's field list: the
// handle's open-file entry is entered anew or removed.
void forget_field_positions(int16_t handle);

// The short name "%s%s%02d.DAT" of an open file, in a buffer of this
// module that the next call overwrites ("" for a handle with no entry).
const char* file_name(int16_t handle);

// State of this module: the buffer file_name returns.
struct DefinitionsState {
  char short_name[16] = "";
};

DefinitionsState& definitions_state();
