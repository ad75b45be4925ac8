#include "datafiles/record_scan.h"

#include "datafiles/record_file.h"
#include "datafiles/record_transfer.h"

RecordScan::RecordScan(int16_t handle, int32_t low, int32_t high, bool upward)
    : handle_(handle), low_(low), high_(high), upward_(upward) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry != nullptr) length_ = entry->record_length;
  // Batches pay only when they hold two records or more.
  if (length_ == 0 || length_ > kScanBytes / 2) batches_ = false;
}

int16_t RecordScan::in_use(int32_t record) {
  if (count_ > 0 && record >= first_ && record < first_ + count_) {
    const uint8_t* bytes = bytes_ + static_cast<size_t>(record - first_) * length_;
    return is_deleted_marker(bytes, length_) ? 0 : record_status::kRecordInUse;
  }
  if (!single_ && batches_ && read_ahead(record)) return in_use(record);
  single_ = false;
  return record_in_use(record, handle_);
}

// Reads the records from record on in the scan's direction, as many as
// fit, within low to high. A batch is read through the handle's kept
// position, so it may start at any record; past 2 GB, or when the batch
// comes back short (the file ends inside it: those records count as in
// use, which the single reads then tell), the scan reads one record at a
// time from here on.
bool RecordScan::read_ahead(int32_t record) {
  count_ = 0;
  if (record < low_ || record > high_) return false;
  const int32_t room = static_cast<int32_t>(kScanBytes / length_);
  int32_t first = record;
  int32_t last = record;
  if (upward_) {
    last = high_ - record < room - 1 ? high_ : record + room - 1;
  } else {
    first = record - low_ < room - 1 ? low_ : record - room + 1;
  }
  const int32_t count = last - first + 1;
  if (count < 2 || read_records_at(handle_, first, count, length_, bytes_) != 0) {
    batches_ = false;
    return false;
  }
  first_ = first;
  count_ = count;
  return true;
}
