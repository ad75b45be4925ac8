// Feeds the key index routines an index file of arbitrary bytes and runs
// searches, insertions, removals and re-keys over it, then the integrity
// check. The input is read as:
//
//   bytes 0-1  the node length N (16 + value % 2048)
//   byte 2     the number of steps (low four bits + 1)
//   5 bytes    per step: what (insert, delete, replace, find in modes 0, 1,
//              -1 and an unknown one), and four bytes the key is made of
//   the rest   the index file: header, then the nodes
//
// Keys have the length the header gives (a length the index does not take
// is refused, which is tried too). Whatever the file holds, nothing may be
// read or written outside its place and no call may hang.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datafiles/index_internal.h"
#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "fuzz_files.h"
#include "kit_open_file.h"
#include "kit_setup.h"
#include "system/bytes.h"

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr int kMaxSteps = 16;

struct Step {
  uint8_t what = 0;
  uint8_t seed[4] = {};
};

std::vector<uint8_t> key_of(const Step& step, size_t length, int number) {
  std::vector<uint8_t> key(length);
  for (size_t i = 0; i < length; ++i) key[i] = step.seed[i % 4];
  if (length >= 4) put_be32(key.data() + length - 4, static_cast<uint32_t>(number));
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint16_t node_length = static_cast<uint16_t>(16 + input.word() % 2048);
  const int steps = (input.byte() & 15) + 1;
  Step plan[kMaxSteps];
  for (int i = 0; i < steps; ++i) {
    plan[i].what = input.byte();
    for (uint8_t& b : plan[i].seed) b = input.byte();
  }
  const std::vector<uint8_t> file = input.rest(kMaxFileBytes);

  kit_prepare_process();
  HandFile index;
  index.path = write_fuzz_file("QXPR0102.DAT", file);
  index.file_number = 2;
  index.record_length = node_length;
  index.file_kind = 'K';
  index.fields = {{1, kControlRecordType, 'T', 4, kChangedNotKey}};
  int16_t handle = -1;
  if (open_file_by_hand(index, kOpenShared, &handle) != 0) return 0;

  // The key length the header gives, or a small one when it gives none
  // that a key buffer could hold.
  size_t key_length = file.size() >= 24 ? get_be16(file.data() + index_header::kKeyLength) : 8;
  if (key_length < 1 || key_length > 256) key_length = 8;

  for (int i = 0; i < steps; ++i) {
    const Step& step = plan[i];
    // Now and then a key one byte too long, which no index takes.
    const size_t length = (step.what & 0x80) != 0 ? key_length + 1 : key_length;
    std::vector<uint8_t> key = key_of(step, length, step.seed[3]);
    switch (step.what % 8) {
      case 0:
      case 1:
        insert_key(key, handle);
        break;
      case 2:
        delete_key(key, handle);
        break;
      case 3: {
        const std::vector<uint8_t> other = key_of(step, length, step.seed[3] + 1);
        replace_key(key, other, handle);
        break;
      }
      default: {
        const int16_t modes[] = {kFindAtOrAfter, kFindAfter, kFindBefore, 2};
        const int16_t mode = modes[step.what % 8 - 4];
        // A buffer of the key's length, or a longer one with room after it.
        key.resize(length + (step.seed[0] & 1) * 16, 0xAA);
        find_key(key, static_cast<int16_t>(step.seed[1] % (length + 2)), mode, handle);
        break;
      }
    }
  }
  check_key_index(handle, node_length, true);
  close_file_by_hand(handle);
  return 0;
}
