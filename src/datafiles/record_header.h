// The on-disk layout of a record file: fixed-length records addressed by
// record number. Record 0 is the control record (record type 1); its first
// 16 bytes are the record header. Records 1 to the capacity are data records
// (record type 2). A data record whose first six bytes are all 0xFF is free.
// Every integer of the file structure is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// Site of the message shown when a record file's header cannot be read.
constexpr int16_t kSiteHeaderRead = 72;

// Record types.
constexpr int16_t kControlRecordType = 1;
constexpr int16_t kDataRecordType = 2;
constexpr uint8_t kEndRecordType = 0xFF;  // ends a field list

// The record header: four big-endian signed 32-bit integers at the start of
// record 0.
namespace record_header {
constexpr int kNextFree = 0;      // where the search for a free record starts
constexpr int kRecordsInUse = 4;  // data records that hold data
constexpr int kCapacity = 8;      // highest record number that may be used
constexpr int kHighestInUse = 12; // highest record number holding data, 0 none
constexpr int kSize = 16;
}  // namespace record_header

struct RecordHeader {
  int32_t next_free = 1;
  int32_t records_in_use = 0;
  int32_t capacity = 0;
  int32_t highest_in_use = 0;
};

// bytes holds at least record_header::kSize bytes.
RecordHeader decode_record_header(const uint8_t* bytes);
void encode_record_header(const RecordHeader& header, uint8_t* bytes);

// The deleted marker: 0xFF over the first six bytes of a free record.
constexpr int kDeletedMarkerLength = 6;
constexpr uint8_t kDeletedByte = 0xFF;

// True when the first six bytes (or all of a shorter record) are 0xFF.
bool is_deleted_marker(const uint8_t* record, size_t length);
// Writes the marker over the first six bytes (fewer for a shorter record).
void put_deleted_marker(uint8_t* record, size_t length);
