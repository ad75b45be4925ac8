// The read of a run of consecutive records: one probe of the whole run
// for locks of other stations and one transfer, where reading the records
// one at a time asks and reads once per record. An employee's chained
// records lie one after the other, so a report reads a chain as one run.
#include <cstdint>

#include "datafiles/record_file.h"
#include "datafiles/record_transfer.h"
#include "system/region_probe.h"

bool records_fit_one_transfer(int32_t first, int32_t count, uint16_t length) {
  const int64_t offset = static_cast<int64_t>(first) * length;
  const int64_t total = static_cast<int64_t>(count) * length;
  return total <= UINT16_MAX && offset + total <= INT32_MAX;
}

int16_t read_records_at(int16_t handle, int32_t first, int32_t count, uint16_t length,
                        uint8_t* bytes) {
  if (!records_fit_one_transfer(first, count, length)) return status::kBadOperation;
  const auto offset = static_cast<int32_t>(static_cast<int64_t>(first) * length);
  const int16_t result = sys_seek(handle, offset);
  if (result != 0) return result;
  return sys_read(bytes, -1, static_cast<uint16_t>(count * length), handle);
}

int16_t read_record_run(int32_t first, int32_t count, int16_t handle, uint8_t* bytes) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  const uint16_t length = entry->record_length;
  if (first < 1 || count < 1 || length == 0 || !records_fit_one_transfer(first, count, length)) {
    return status::kBadOperation;
  }
  // A record another station holds is not read here: the caller reads the
  // run one record at a time, so that it waits only for a record it needs,
  // exactly as a one-record get would.
  const int16_t result = sys_records_locked(first, count, length, handle);
  if (result != 0) return result;
  return read_records_at(handle, first, count, length, bytes);
}
