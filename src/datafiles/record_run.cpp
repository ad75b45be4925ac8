// The read of a run of consecutive records: one probe of the whole run
// for locks of other stations and one transfer, where reading the records
// one at a time asks and reads once per record. An employee's chained
// records lie one after the other, so a report reads a chain as one run.
#include <cstdint>

#include "datafiles/record_file.h"
#include "system/region_probe.h"

int16_t read_record_run(int32_t first, int32_t count, int16_t handle, uint8_t* bytes) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return status::kBadHandle;
  const uint16_t length = entry->record_length;
  const int64_t offset = static_cast<int64_t>(first) * length;
  const int64_t total = static_cast<int64_t>(count) * length;
  // The transfer goes through the handle's kept position, which is a
  // 32-bit byte offset, and moves at most 65535 bytes.
  if (first < 1 || count < 1 || length == 0 || total > UINT16_MAX || offset + total > INT32_MAX) {
    return status::kBadOperation;
  }
  // A record another station holds is not read here: the caller reads the
  // run one record at a time, so that it waits only for a record it needs,
  // exactly as a one-record get would.
  int16_t result = sys_records_locked(first, count, length, handle);
  if (result != 0) return result;
  result = sys_seek(handle, static_cast<int32_t>(offset));
  if (result != 0) return result;
  return sys_read(bytes, -1, static_cast<uint16_t>(total), handle);
}
