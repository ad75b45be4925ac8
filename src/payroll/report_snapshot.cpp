// The records a report reads, kept as they were read (report_snapshot.h).
#include "payroll/report_snapshot.h"

#include <cstring>

#include "datafiles/record_file.h"
#include "system/sys_call.h"

namespace {

// Room of each kind: the codes of a payroll are a few dozen short records,
// an employee's chains some twenty.
constexpr int kKeptRecords = 64;
constexpr size_t kKeptBytes = 16384;
constexpr int16_t kNotAsked = -1;
// An employee's chained records are read ahead in runs of up to this many
// records: a chain of the usual length is one run.
constexpr int32_t kRunRecords = 16;

struct KeptRecord {
  int16_t handle = -1;
  int32_t number = 0;
  uint32_t offset = 0;        // of the record's bytes in the pool
  uint16_t length = 0;        // 0: not read yet
  int16_t in_use = kNotAsked; // record_in_use's answer
};

// Where each record kept lies in the pool's list, by its number and
// file: a report asks for its code records in no particular order, and a
// pool of codes is searched for every code an employee's records name.
// Open addressing; entries are only ever added until the pool is
// forgotten, so a free place ends a search.
constexpr int kPlaces = 2 * kKeptRecords;

int first_place(int32_t number, int16_t handle) {
  const uint32_t mixed = (static_cast<uint32_t>(number) * 2654435761u) ^
                         (static_cast<uint32_t>(static_cast<uint16_t>(handle)) * 40503u);
  return static_cast<int>((mixed >> 16) % kPlaces);
}

struct KeptPool {
  KeptRecord records[kKeptRecords];
  int8_t places[kPlaces] = {};  // index + 1 of a record, 0 free
  int count = 0;
  int last_found = 0;  // where the last search found its record
  size_t used = 0;
  // A run failed (another station holds one of its records, or the file
  // ends inside it): the records are read one at a time until the pool is
  // forgotten.
  bool one_at_a_time = false;
  uint8_t bytes[kKeptBytes];
};

struct SnapshotState {
  KeptPool report;
  KeptPool employee;
  // Handles (bit h for handle h) of files opened with old values whose
  // reads the report keeps all the same (snapshot_keep_file).
  uint32_t keyless_files = 0;
};

constexpr int16_t kHandleBits = 32;

SnapshotState g_snapshot;

KeptPool& pool_for(KeptFor kept_for) {
  return kept_for == KeptFor::kReport ? g_snapshot.report : g_snapshot.employee;
}

void forget(KeptPool& pool) {
  if (pool.count > 0) std::memset(pool.places, 0, sizeof pool.places);
  pool.count = 0;
  pool.last_found = 0;
  pool.used = 0;
  pool.one_at_a_time = false;
}

KeptRecord* find_kept(KeptPool& pool, int32_t number, int16_t handle) {
  // A chain is read in the order it was kept: the entry after the last one
  // found is the likely one. No record is kept twice (an entry is added
  // only for a record the pool does not hold), so any match is the match.
  const int guess = pool.last_found + 1;
  if (guess < pool.count && pool.records[guess].number == number &&
      pool.records[guess].handle == handle) {
    pool.last_found = guess;
    return &pool.records[guess];
  }
  for (int place = first_place(number, handle), probes = 0; probes < kPlaces;
       place = (place + 1) % kPlaces, ++probes) {
    const int i = pool.places[place] - 1;
    if (i < 0) return nullptr;
    KeptRecord& kept = pool.records[i];
    if (kept.number == number && kept.handle == handle) {
      pool.last_found = i;
      return &kept;
    }
  }
  return nullptr;
}

// A new entry, or nullptr when the pool is full.
KeptRecord* add_kept(KeptPool& pool, int32_t number, int16_t handle) {
  if (pool.count == kKeptRecords) return nullptr;
  int place = first_place(number, handle);
  while (pool.places[place] != 0) place = (place + 1) % kPlaces;
  pool.places[place] = static_cast<int8_t>(pool.count + 1);
  KeptRecord& kept = pool.records[pool.count++];
  kept = KeptRecord{};
  kept.handle = handle;
  kept.number = number;
  return &kept;
}

// The record buffer of a data file and its length; nullptr when the file
// has no entry or no fields.
uint8_t* record_buffer(int16_t handle, uint16_t* length) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr || entry->file_kind != kDataFileKind) return nullptr;
  FieldEntry* list = field_list(*entry);
  if (list == nullptr || is_end_entry(list[0])) return nullptr;
  *length = entry->record_length;
  // Both record types begin where the list's first field lies, as the
  // record_io transfers take them.
  return field_bytes(list[0]);
}

// Whether a file opened with old values has none kept and no key marks:
// its get does nothing but fill the record buffer.
bool without_keys(int16_t handle) {
  const FieldEntry* list = field_list(*open_file_entry(handle));
  for (int i = 0; !is_end_entry(list[i]); ++i) {
    const FieldEntry& field = list[i];
    if (field.old_value_position != 0) return false;
    if (field.changed == kChangedYes || field.changed == kChangedNo) return false;
  }
  return true;
}

bool keyless_file(int16_t handle) {
  return handle >= 0 && handle < kHandleBits && (g_snapshot.keyless_files >> handle & 1u) != 0;
}

// The record buffer of a file whose reads may be kept: a data file opened
// without old values, or one the report named with snapshot_keep_file.
// nullptr for any other.
uint8_t* keepable_buffer(int16_t handle, uint16_t* length) {
  uint8_t* buffer = record_buffer(handle, length);
  if (buffer == nullptr) return nullptr;
  if (open_file_entry(handle)->reference_flag != 1 && !keyless_file(handle)) return nullptr;
  return buffer;
}

// The copy of one record buffer (keep_record_buffer).
struct BufferCopy {
  int16_t handle = -1;
  int32_t number = 0;
  uint16_t length = 0;
  uint8_t bytes[kKeptBytes];
};

BufferCopy g_copy;

// The run of a pass (snapshot_read_pass): the records first to first +
// count - 1 of one file, as read in one transfer.
constexpr size_t kPassBytes = 32768;
constexpr int32_t kPassRunRecords = 32;

struct PassRun {
  int16_t handle = -1;
  int32_t first = 0;
  int32_t count = 0;
  uint16_t length = 0;
  // The record the pass read last (0: none yet). A run is read only for
  // the first record or the one after the last: records taken in another
  // order (employees by name) are read one at a time, as before.
  int16_t last_handle = -1;
  int32_t last = 0;
  uint8_t bytes[kPassBytes];
};

PassRun g_pass;

// Reads number and the records after it into the pass's run: up to
// kPassRunRecords, fewer when the file ends sooner. False when no run of
// two or more can be read (another station holds one of them, or an
// error): the caller reads the record alone, through the get.
bool read_pass_run(int32_t number, int16_t handle, uint16_t length) {
  g_pass.handle = -1;
  int32_t count = static_cast<int32_t>(kPassBytes / length);
  if (count > kPassRunRecords) count = kPassRunRecords;
  if (count > INT32_MAX - number) count = INT32_MAX - number;
  for (; count >= 2; count /= 2) {
    const int16_t result = read_record_run(number, count, handle, g_pass.bytes);
    if (result == 0) {
      g_pass.handle = handle;
      g_pass.first = number;
      g_pass.count = count;
      g_pass.length = length;
      return true;
    }
    // Only a file that ends inside the run is tried again, shorter.
    if (result != status::kShortTransfer) return false;
  }
  return false;
}

// Reads number and the records after it as one run into the pool and
// keeps each of them that is not kept yet; number's bytes go to buffer.
// False, with nothing kept, when the run cannot be read whole: the caller
// reads the record alone, through record_io's get, which waits for a
// record another station holds (the run never waits: a record after
// number may be one this report never asks for).
bool read_run(KeptPool& pool, int32_t number, int16_t handle, uint8_t* buffer, uint16_t length) {
  if (pool.one_at_a_time) return false;
  int32_t count = static_cast<int32_t>((kKeptBytes - pool.used) / length);
  if (count > kKeptRecords - pool.count) count = kKeptRecords - pool.count;
  if (count > kRunRecords) count = kRunRecords;
  if (count > INT32_MAX - number) count = INT32_MAX - number;
  if (count < 2) return false;
  uint8_t* run = pool.bytes + pool.used;
  if (read_record_run(number, count, handle, run) != 0) {
    pool.one_at_a_time = true;
    return false;
  }
  pool.used += static_cast<size_t>(count) * length;
  for (int32_t i = 0; i < count; ++i) {
    if (find_kept(pool, number + i, handle) != nullptr) continue;
    KeptRecord* kept = add_kept(pool, number + i, handle);
    if (kept == nullptr) break;
    kept->offset = static_cast<uint32_t>((run - pool.bytes) + static_cast<size_t>(i) * length);
    kept->length = length;
  }
  std::memcpy(buffer, run, length);
  return true;
}

}  // namespace

void snapshot_start() {
  forget(g_snapshot.report);
  forget(g_snapshot.employee);
  g_snapshot.keyless_files = 0;
  g_copy.handle = -1;
  g_pass.handle = -1;
  g_pass.last_handle = -1;
  g_pass.last = 0;
}

bool snapshot_keep_file(int16_t handle) {
  uint16_t length = 0;
  if (handle < 0 || handle >= kHandleBits || record_buffer(handle, &length) == nullptr ||
      !without_keys(handle)) {
    return false;
  }
  g_snapshot.keyless_files |= 1u << handle;
  return true;
}

void snapshot_next_employee() { forget(g_snapshot.employee); }

int16_t snapshot_read(int32_t number, int16_t handle, KeptFor kept_for) {
  uint16_t length = 0;
  uint8_t* buffer = keepable_buffer(handle, &length);
  KeptPool& pool = pool_for(kept_for);
  KeptRecord* kept = buffer == nullptr ? nullptr : find_kept(pool, number, handle);
  if (kept != nullptr && kept->length == length) {
    std::memcpy(buffer, pool.bytes + kept->offset, length);
    return 0;
  }
  if (kept_for == KeptFor::kEmployee && kept == nullptr && buffer != nullptr && length > 0 &&
      read_run(pool, number, handle, buffer, length)) {
    return 0;
  }
  const int16_t result = record_io(kDataRecordType, &number, handle, kModeGet);
  if (result != 0 || buffer == nullptr || length == 0) return result;
  if (kept == nullptr) kept = add_kept(pool, number, handle);
  if (kept != nullptr && pool.used + length <= kKeptBytes) {
    std::memcpy(pool.bytes + pool.used, buffer, length);
    kept->offset = static_cast<uint32_t>(pool.used);
    kept->length = length;
    pool.used += length;
  }
  return 0;
}

int16_t snapshot_in_use(int32_t number, int16_t handle, KeptFor kept_for) {
  uint16_t length = 0;
  if (keepable_buffer(handle, &length) == nullptr) return record_in_use(number, handle);
  KeptPool& pool = pool_for(kept_for);
  KeptRecord* kept = find_kept(pool, number, handle);
  if (kept != nullptr) {
    if (kept->in_use != kNotAsked) return kept->in_use;
    // A record read already answers from the bytes it was read with.
    if (kept->length == length) {
      return is_deleted_marker(pool.bytes + kept->offset, length) ? 0
                                                                  : record_status::kRecordInUse;
    }
  }
  const int16_t result = record_in_use(number, handle);
  // A failed read is not an answer to keep.
  if (result != 0 && result != record_status::kRecordInUse) return result;
  if (kept == nullptr) kept = add_kept(pool, number, handle);
  if (kept != nullptr) kept->in_use = result;
  return result;
}

int16_t snapshot_read_in_use(int32_t number, int16_t handle, KeptFor kept_for) {
  uint16_t length = 0;
  uint8_t* buffer = keepable_buffer(handle, &length);
  if (buffer != nullptr && length > 0) {
    KeptPool& pool = pool_for(kept_for);
    const KeptRecord* kept = find_kept(pool, number, handle);
    if (kept != nullptr && kept->length == length) {
      const uint8_t* bytes = pool.bytes + kept->offset;
      const int16_t in_use = kept->in_use != kNotAsked ? kept->in_use
                             : is_deleted_marker(bytes, length) ? 0
                                                                : record_status::kRecordInUse;
      if (in_use != record_status::kRecordInUse) return in_use;
      std::memcpy(buffer, bytes, length);
      return in_use;
    }
  }
  const int16_t in_use = snapshot_in_use(number, handle, kept_for);
  if (in_use != record_status::kRecordInUse) return in_use;
  const int16_t result = snapshot_read(number, handle, kept_for);
  return result == 0 ? in_use : result;
}

void keep_record_buffer(int32_t number, int16_t handle) {
  uint16_t length = 0;
  const uint8_t* buffer = record_buffer(handle, &length);
  g_copy.handle = -1;
  if (buffer == nullptr || length == 0 || length > kKeptBytes) return;
  std::memcpy(g_copy.bytes, buffer, length);
  g_copy.handle = handle;
  g_copy.number = number;
  g_copy.length = length;
}

bool restore_record_buffer(int32_t number, int16_t handle) {
  uint16_t length = 0;
  if (record_buffer(handle, &length) == nullptr || g_copy.handle != handle ||
      g_copy.number != number || g_copy.length != length ||
      load_record_buffer(handle, g_copy.bytes, length) != 0) {
    return false;
  }
  g_copy.handle = -1;
  return true;
}

int16_t snapshot_read_pass(int32_t number, int16_t handle) {
  uint16_t length = 0;
  uint8_t* buffer = record_buffer(handle, &length);
  const bool in_order =
      g_pass.last_handle != handle || g_pass.last == 0 || number == g_pass.last + 1;
  g_pass.last_handle = handle;
  g_pass.last = number;
  if (buffer != nullptr && length > 0 && length <= kPassBytes / 2 && number >= 1) {
    const bool held = g_pass.handle == handle && g_pass.length == length &&
                      number >= g_pass.first && number - g_pass.first < g_pass.count;
    if (held || (in_order && read_pass_run(number, handle, length))) {
      const uint8_t* bytes = g_pass.bytes + static_cast<size_t>(number - g_pass.first) * length;
      if (load_record_buffer(handle, bytes, length) == 0) return 0;
    }
  }
  return record_io(kDataRecordType, &number, handle, kModeGet);
}
