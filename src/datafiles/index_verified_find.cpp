// The programs' look-up: a key is believed only when the record it names
// gives that very key. An index and its data file disagree after a station
// died between a record's change and the change of its keys (a delete
// writes the header before it removes the keys, and the next add may fill
// the record with another one), or when the index is damaged; the program
// must then not show another record as the one asked for.
#include <cstring>

#include "datafiles/file_reporter.h"
#include "datafiles/key_index.h"
#include "datafiles/record_copy.h"
#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "system/pause.h"

namespace {

enum class KeyCheck { Sound, Stale, Failed };

// Whether record (the number the key found carries) gives the key in
// found. The record is read as it is on disk, past any lock: the record
// buffer and the old values stay as the program left them. *code receives
// the read error when Failed.
KeyCheck check_found_key(std::span<const uint8_t> found, int32_t record, int16_t index_handle,
                         int16_t data_handle, int16_t* code) {
  const OpenFileEntry* data = open_file_entry(data_handle);
  if (data == nullptr) {
    *code = status::kBadHandle;
    return KeyCheck::Failed;
  }
  RecordCopy image(data->record_length, kSiteVerifiedFind);
  const int16_t result = sys_read(image.bytes(), record, data->record_length, data_handle);
  // A record beyond the end of the file holds no data either.
  if (result == status::kShortTransfer) return KeyCheck::Stale;
  if (result != 0) {
    *code = result;
    return KeyCheck::Failed;
  }
  if (is_deleted_marker(image.bytes(), data->record_length)) return KeyCheck::Stale;
  uint8_t key[kMaxKeyLength];
  int16_t key_length = 0;
  if (make_key_from_record(key, record, image.bytes(), data_handle, index_handle, &key_length) !=
      0) {
    // The definitions do not let the key be built (make_key has said why):
    // nothing to compare, the index is taken at its word.
    return KeyCheck::Sound;
  }
  const size_t length = static_cast<size_t>(key_length);
  if (found.size() < length) return KeyCheck::Sound;
  return std::memcmp(found.data(), key, length) == 0 ? KeyCheck::Sound : KeyCheck::Stale;
}

void show_index_needs_repair(int16_t index_handle) {
  char name[16];
  record_file_name(index_handle, name, sizeof name);
  report_file_message(kSiteVerifiedFind, record_status::kIndexDamaged, name);
}

}  // namespace

int32_t find_verified_key(std::span<uint8_t> key, int16_t prefix_length, int16_t mode,
                          int16_t index_handle, int16_t data_handle) {
  // The prefix asked for (mode 0 must still match it past a stale key) and
  // the start of the current search, for its second try.
  uint8_t asked[kMaxKeyLength];
  uint8_t start[kMaxKeyLength];
  const size_t kept = key.size() < sizeof asked ? key.size() : sizeof asked;
  std::memcpy(asked, key.data(), kept);
  std::memcpy(start, key.data(), kept);
  int16_t length = prefix_length;
  int16_t step = mode;
  bool past_stale = false;
  bool second_try = false;
  for (;;) {
    const int32_t record = find_key(key, length, step, index_handle);
    if (record <= 0) return record;
    if (past_stale && mode == kFindAtOrAfter) {
      size_t prefix = prefix_length < 0 ? 0 : static_cast<size_t>(prefix_length);
      if (prefix > kept) prefix = kept;
      if (std::memcmp(key.data(), asked, prefix) != 0) return -record_status::kKeyNotFound;
    }
    int16_t code = 0;
    const KeyCheck check = check_found_key(key, record, index_handle, data_handle, &code);
    if (check == KeyCheck::Sound) return record;
    if (check == KeyCheck::Failed) return -code;
    if (!second_try) {
      // Another station may be between its record and its keys: look again
      // once it has had a moment to finish.
      second_try = true;
      sys_sleep_ms(kLockedReadPauseMs);
      std::memcpy(key.data(), start, kept);
      continue;
    }
    second_try = false;
    show_index_needs_repair(index_handle);
    // On past the stale key, by its whole length (find_key takes a longer
    // prefix as the key length), in the search's direction.
    past_stale = true;
    length = static_cast<int16_t>(kept);
    step = mode == kFindBefore ? kFindBefore : kFindAfter;
    std::memcpy(start, key.data(), kept);
  }
}
