/*
 * Converts the record header between its 16 disk bytes and a RecordHeader, and tests for or writes
 * the marker of a free record. Decoding and encoding must use the same offsets, or a header would
 * change when written back.
 */
#include "datafiles/record_header.h"

#include "system/bytes.h"

RecordHeader decode_record_header(const uint8_t* bytes) {
  RecordHeader header;
  header.next_free = get_be32s(bytes + record_header::kNextFree);
  header.records_in_use = get_be32s(bytes + record_header::kRecordsInUse);
  header.capacity = get_be32s(bytes + record_header::kCapacity);
  header.highest_in_use = get_be32s(bytes + record_header::kHighestInUse);
  return header;
}

void encode_record_header(const RecordHeader& header, uint8_t* bytes) {
  put_be32(bytes + record_header::kNextFree, static_cast<uint32_t>(header.next_free));
  put_be32(bytes + record_header::kRecordsInUse, static_cast<uint32_t>(header.records_in_use));
  put_be32(bytes + record_header::kCapacity, static_cast<uint32_t>(header.capacity));
  put_be32(bytes + record_header::kHighestInUse, static_cast<uint32_t>(header.highest_in_use));
}

bool is_deleted_marker(const uint8_t* record, size_t length) {
  // A 4-byte record is judged by its 4 bytes alone; length 0 leaves nothing to compare and counts
  // as deleted.
  const size_t n = length < kDeletedMarkerLength ? length : kDeletedMarkerLength;
  for (size_t i = 0; i < n; ++i) {
    if (record[i] != kDeletedByte) return false;
  }
  return true;
}

void put_deleted_marker(uint8_t* record, size_t length) {
  const size_t n = length < kDeletedMarkerLength ? length : kDeletedMarkerLength;
  // Bytes from the seventh on keep their old contents.
  for (size_t i = 0; i < n; ++i) record[i] = kDeletedByte;
}
