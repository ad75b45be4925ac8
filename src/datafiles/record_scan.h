// The in-use test of a scan over many records: the free-record scan of an
// add, the lowering of the highest record in use after a delete, and the
// node allocation of a key index. The first record is read alone (a scan
// usually ends there); after it the records ahead, in the scan's
// direction, are read several at a time, one transfer for many tests.
//
// A scan runs under the lock on record 0 of its file, so no other station
// adds or deletes a record while what was read ahead is used; forget()
// makes the next test read the disk again (a new pass of the free-record
// scan, which waits for records other stations hold).
#pragma once

#include <cstdint>

class RecordScan {
 public:
  // Records low to high of the file at handle; upward scans go from low
  // towards high, downward ones the other way.
  RecordScan(int16_t handle, int32_t low, int32_t high, bool upward);
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  // As record_in_use: 0 free, 14 in use, otherwise the read error.
  int16_t in_use(int32_t record);
  void forget() { count_ = 0; }

 private:
  static constexpr uint32_t kScanBytes = 8192;
  bool read_ahead(int32_t record);

  int16_t handle_;
  uint16_t length_ = 0;
  int32_t low_;
  int32_t high_;
  bool upward_;
  bool single_ = true;    // the next test reads its record alone
  bool batches_ = true;   // false once a batch could not be read whole
  int32_t first_ = 0;     // the records held: first_ to first_ + count_ - 1
  int32_t count_ = 0;
  alignas(8) uint8_t bytes_[kScanBytes];
};
