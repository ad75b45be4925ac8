// The keys of a leaf handed out one by one (key_run.h).
#include "datafiles/key_run.h"

#include <cstring>

#include "datafiles/index_internal.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "system/bytes.h"

namespace {

// Key i of the run: 0 is the key the search found, 1 on the ones that
// followed it in its leaf.
const uint8_t* held_key(const KeyRun& run, int i) {
  return run.keys + static_cast<size_t>(i) * static_cast<size_t>(run.key_length);
}

// Whether key holds the whole key last handed out, and the run a key after
// it: only then is the next key the run's.
bool continues_run(const KeyRun& run, std::span<const uint8_t> key, int16_t prefix_length,
                   int16_t handle) {
  if (run.handle != handle || run.next < 1 || run.next >= run.count) return false;
  const size_t width = static_cast<size_t>(run.key_length);
  if (prefix_length < run.key_length || key.size() < width) return false;
  return std::memcmp(key.data(), held_key(run, run.next - 1), width) == 0;
}

}  // namespace

void forget_key_run(KeyRun& run) {
  run.handle = -1;
  run.key_length = 0;
  run.count = 0;
  run.next = 0;
  run.from_run = false;
}

int32_t find_next_key(KeyRun& run, std::span<uint8_t> key, int16_t prefix_length, int16_t handle) {
  if (continues_run(run, key, prefix_length, handle)) {
    const size_t width = static_cast<size_t>(run.key_length);
    const uint8_t* next = held_key(run, run.next++);
    std::memcpy(key.data(), next, width);
    run.from_run = true;
    // As find_key: a key that names no record is none found.
    const int32_t record = get_be32s(next + width - 4);
    return record >= 1 ? record : -record_status::kKeyNotFound;
  }
  forget_key_run(run);
  const int32_t record = find_key(key, prefix_length, kFindAfter, handle);
  if (record < 1) return record;
  int key_length = 0;
  // Room is left in front for the key found.
  const int after =
      kept_leaf_keys_after(handle, key, run.keys, KeyRun::kBytes - kMaxKeyLength, &key_length);
  if (after < 1) return record;
  // The key found goes first, the ones after it behind it.
  const size_t width = static_cast<size_t>(key_length);
  std::memmove(run.keys + width, run.keys, static_cast<size_t>(after) * width);
  std::memcpy(run.keys, key.data(), width);
  run.handle = handle;
  run.key_length = key_length;
  run.count = after + 1;
  run.next = 1;
  return record;
}
