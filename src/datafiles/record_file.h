// Record files: the open-file table, field lists, record locks and
// record_io, the one entry through which programs add, delete, read and
// write records. record_io also keeps the file's key indexes (key_index.h)
// and the old-value copies of the key fields in step with the disk.
//
// Failures are shown through the file reporter (datafiles/file_reporter.h),
// which the upper layers connect to the numbered messages.
#pragma once

#include <cstdint>

#include "datafiles/record_header.h"
#include "system/sys_call.h"

// Status codes of record files and key indexes (also message numbers).
namespace record_status {
constexpr int16_t kRecordInUse = 14;     // record_in_use: the record holds data
constexpr int16_t kIndexNotOpen = 12;    // a key's index file is not open
constexpr int16_t kFileFull = 31;        // no free record (or node)
constexpr int16_t kIndexDamaged = 32;    // index marked damaged, or found broken
constexpr int16_t kKeyNotFound = 33;     // a key to be removed is not in its index
constexpr int16_t kBadRecordNumber = 34; // record number below 1 for a data record
constexpr int16_t kNoFieldEntry = 35;    // record type or key field not in the field list
constexpr int16_t kNoRecordType = 36;    // record type not in the field list (get, put)
}  // namespace record_status

// Sites shown before the message number.
constexpr int16_t kSiteFileError = 58;   // report_file_error

// Changed flags of a FieldEntry.
constexpr char kChangedNotKey = 'X';   // not a key field (or no old values kept)
constexpr char kChangedPrimary = 'P';  // a primary-key field
constexpr char kChangedNo = 'N';       // key field unchanged since the last get or put
constexpr char kChangedYes = 'Y';      // key field changed since then

constexpr uint16_t kEndFieldNumber = 0xFFFF;

// One field of a file's field list. A field list is an array of entries
// ended by one whose field number is 0xFFFF and whose record type, storage
// type and length are 0xFF.
//
// Field lists and record buffers live in the system heap, so the positions
// are kept as 16-bit arena offsets (the arena is 64 KB; 0 means none): an
// entry stays 10 bytes with 2-byte alignment, as the heap's blocks are
// aligned. field_bytes and field_old_value turn them into addresses.
struct FieldEntry {
  uint16_t field_number = kEndFieldNumber;
  uint8_t record_type = kEndRecordType;   // 1 or 2; 0xFF ends the list
  char storage_type = static_cast<char>(0xFF);  // 'D', 'F', 'I', 'J', 'L', 'T' or raw
  uint16_t buffer_position = 0;     // the field's bytes in the record buffer (kind 'M')
  uint16_t old_value_position = 0;  // its copy in the old-value area, 0 none
  uint8_t length = 0xFF;            // bytes of the field in the record
  char changed = kChangedNotKey;    // 'X', 'P', 'N' or 'Y'
};

FieldEntry end_field_entry();
inline bool is_end_entry(const FieldEntry& entry) { return entry.record_type == kEndRecordType; }

// Addresses of a field's bytes; nullptr when the entry has none.
uint8_t* field_bytes(const FieldEntry& entry);
uint8_t* field_old_value(const FieldEntry& entry);
// Store an address inside the heap arena; false (and position 0) for any
// other address.
bool set_field_bytes(FieldEntry& entry, void* address);
bool set_field_old_value(FieldEntry& entry, void* address);

// The first entry of list (up to the end marker) with that record type and
// field number, or nullptr. Record type 0 or field number 0 matches any.
FieldEntry* field_entry_in_list(FieldEntry* list, int16_t record_type, uint16_t field_number);

// Key table of an open file: for keys 0 to 6 the file number of the key's
// index file (0 or 0xFF ends the table) and the key kind ('P' primary,
// 'S' secondary, any other letter: kept only on explicit request).
constexpr int kKeyTableSize = 7;
constexpr char kPrimaryKey = 'P';
constexpr char kSecondaryKey = 'S';

struct KeyTableEntry {
  uint8_t index_file = 0;
  char kind = 0;
};

// File kind of a data file with a record buffer; index files have another.
constexpr char kDataFileKind = 'M';

struct OpenFileEntry {
  uint16_t record_length = 0;   // L
  uint8_t file_number = 0;      // 1 to 99 within its module
  uint8_t reference_flag = 0;   // 1: no old values kept, a put never re-keys
  uint16_t field_list = 0;      // arena offset of the FieldEntry array, 0 none
  char module_code[5] = "";     // "" : the entry is not in use
  char company_code[3] = "";
  char file_kind = 0;           // 'M' data file with a record buffer
  KeyTableEntry keys[kKeyTableSize] = {};
};

// The open-file table: one entry per service-table handle (0 to 19).
struct OpenFileTable {
  OpenFileEntry entries[kHandleCount];
};

OpenFileTable& open_file_table();

// The entry of an open record file, nullptr for a handle out of range or an
// entry not in use (empty module code).
OpenFileEntry* open_file_entry(int16_t handle);
// The file's field list (nullptr when it has none).
FieldEntry* field_list(const OpenFileEntry& entry);
bool set_field_list(OpenFileEntry& entry, FieldEntry* list);

// Enters a file opened at handle into the table (a copy of entry), and
// tells the service table the module, company and file number that name the
// handle's locks. Returns 0, or 12 for a handle out of range.
int16_t enter_open_file(int16_t handle, const OpenFileEntry& entry);
// Clears the entry at handle and the handle's lock label.
void remove_open_file(int16_t handle);
// Clears every entry (a program is left).
void clear_open_file_table();

// The first field entry of record type in the file's field list, nullptr
// when there is none.
FieldEntry* first_field_entry(int16_t handle, int16_t record_type);

// The short name "%s%s%02d.DAT" of the file at handle (module code, company
// code, file number), for messages; "" when the handle has no entry.
void record_file_name(int16_t handle, char* text, int capacity);

// Modes of record_io.
constexpr char kModeAdd = 'A';
constexpr char kModeDelete = 'D';
constexpr char kModeGet = 'G';          // waits while another station holds the record
constexpr char kModeGetNoWait = 'g';    // returns 6 at once
constexpr char kModePut = 'P';          // re-keys the keys whose fields changed
constexpr char kModePutInsert = 'p';    // inserts every key afresh, removes none

// Adds, deletes, reads or writes record *record_number of record_type
// (1 control record, 2 data record) through the file's record buffer. Mode
// 'A' stores the new record number in *record_number. Any other mode returns
// 0 and does nothing. Returns 0 or the code of the failure, which has been
// shown (except 6 of 'g'). record_io leaves no lock of its own behind.
int16_t record_io(int16_t record_type, int32_t* record_number, int16_t handle, char mode);

// Puts a data record read some other way (from a run, or a copy kept
// earlier) into the file's record buffer: copies the length bytes there and
// refreshes the old values of the key fields as a get of the record does,
// so the file is left exactly as that get would leave it. Returns 0; 36
// when the file has no data record buffer, -1 when length is not the
// record length (nothing copied either way). Shows nothing.
int16_t load_record_buffer(int16_t handle, const uint8_t* bytes, uint16_t length);

// Reads the data records first to first + count - 1 into bytes (count x
// record length bytes, at most 65535) with one lock probe and one read,
// when no other station holds any of them; the bytes are those a get of
// each record would read at that moment. Returns 0; 6 when another station
// holds one of them (nothing read: the caller reads the records it needs
// one at a time with record_io, which waits for or reports a held record
// as always); 5 when the file ends inside the run; -1 for a run that is
// empty, too long or lies beyond a 32-bit offset; another service error.
// Shows nothing, and touches neither the record buffer nor the old values.
int16_t read_record_run(int32_t first, int32_t count, int16_t handle, uint8_t* bytes);

// 0 when the record is free (deleted marker), 14 when it holds data,
// otherwise the read error (5 beyond the end of the file).
int16_t record_in_use(int32_t record_number, int16_t handle);

// Locks the whole record, without waiting: 0, 6 when another station holds
// it, or another service error (12 for a handle with no entry).
int16_t lock_record(int32_t record_number, int16_t handle);
// Always 0; an error of the unlock service is ignored.
int16_t unlock_record(int32_t record_number, int16_t handle);

// The handle of the open record file with that module code, company code
// and file number, or -1. Company "00" matches any company. Handles are
// tried from 0 to 19; the first match wins.
int16_t find_open_file(const char* module_code, const char* company_code, int16_t file_number);

// Shows message code (site 58, the file's short name as text) unless a
// message is still pending; returns code.
int16_t report_file_error(int16_t code, int16_t handle);

// Sets every byte of the file's record buffer (record length bytes) to 0xFF,
// the highest possible key values. Returns 0, or 36 when the file has no
// record buffer.
int16_t fill_record_buffer(int16_t handle);
