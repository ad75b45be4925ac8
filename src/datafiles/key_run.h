// A walk of a key index in key order that takes the keys following the one
// found in its leaf all at once. A report asks for the next key once per
// employee; each search costs the record-0 lock, the header read and the
// unlock. The keys that followed the found one in its leaf at that search,
// under that lock, are held here and handed out by the calls after it
// without a search: the walk sees each leaf as it stood when it reached it,
// as a scan that reads the leaf once sees it. When the leaf's keys are
// used up, the next call searches as find_key does. The lock protocol
// toward other stations is unchanged: a change still excludes the search,
// and a search still waits for a change.
#pragma once

#include <cstdint>
#include <span>

struct KeyRun {
  static constexpr size_t kBytes = 8192;
  int16_t handle = -1;
  int key_length = 0;
  int count = 0;         // keys held
  int next = 0;          // the next of them to hand out
  bool from_run = false; // the last key handed out came from the run
  uint8_t keys[kBytes] = {};
};

// find_key mode 1 (the first key greater than key) in the index at handle,
// results and key buffer as find_key's, served from the run while it holds
// the key after the one in key. A prefix shorter than the index's key
// length, or a key other than the last one handed out, is searched.
int32_t find_next_key(KeyRun& run, std::span<uint8_t> key, int16_t prefix_length, int16_t handle);
// Drops the keys held: the next call searches.
void forget_key_run(KeyRun& run);
