// Feeds record_io a data file of arbitrary bytes, header and records, with
// a sound key index beside it, and runs adds, deletes, gets, puts and the
// programs' verified look-up over it, then the integrity checks. The input
// is read as:
//
//   byte 0     the record length L (16 + value % 113)
//   byte 1     the number of steps (low four bits + 1)
//   3 bytes    per step: what, a record number (value - 8: also 0 and
//              below), a byte the key field is made of
//   the rest   the data file
//
// The data record has an 8-byte key field (file 2 is its index) and a text
// after it; the control record the header and a text. Whatever the file
// holds, nothing may be read or written outside its place and no call may
// hang: scans end at the file's end however large the header says it is.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "datafiles/integrity_check.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "fuzz_files.h"
#include "index_file_writer.h"
#include "kit_open_file.h"
#include "kit_setup.h"

namespace {

constexpr size_t kMaxFileBytes = 32 * 1024;
constexpr int kMaxSteps = 16;
constexpr int16_t kIndexKeyLength = 12;
constexpr int16_t kIndexMaxKeys = 4;
constexpr uint16_t kIndexNodeLength = 6 + kIndexMaxKeys * (kIndexKeyLength + 4);

struct Step {
  uint8_t what = 0;
  uint8_t record = 0;
  uint8_t fill = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint16_t record_length = static_cast<uint16_t>(16 + input.byte() % 113);
  const int steps = (input.byte() & 15) + 1;
  Step plan[kMaxSteps];
  for (int i = 0; i < steps; ++i) {
    plan[i].what = input.byte();
    plan[i].record = input.byte();
    plan[i].fill = input.byte();
  }
  const std::vector<uint8_t> file = input.rest(kMaxFileBytes);

  kit_prepare_process();
  IndexFileShape shape;
  shape.key_length = kIndexKeyLength;
  shape.max_keys = kIndexMaxKeys;
  shape.node_length = kIndexNodeLength;
  shape.max_height = 8;
  shape.capacity = 32;
  const std::string index_path = fuzz_directory().file("QXPR0102.DAT");
  if (write_index_file(index_path, shape, true) != 0) return 0;

  HandFile records;
  records.path = write_fuzz_file("QXPR0101.DAT", file);
  records.file_number = 1;
  records.record_length = record_length;
  const uint8_t tail = static_cast<uint8_t>(record_length - 8 < 255 ? record_length - 8 : 255);
  const uint8_t control_tail = static_cast<uint8_t>(record_length - 16 < 255 ? record_length - 16 : 255);
  records.fields = {{1, kDataRecordType, 'T', 8, kChangedNo},
                    {2, kDataRecordType, 'T', tail, kChangedNotKey},
                    {100, kControlRecordType, 'Y', 16, kChangedNotKey}};
  if (control_tail > 0) records.fields.push_back({101, kControlRecordType, 'T', control_tail, kChangedNotKey});
  records.keys = {{2, kPrimaryKey}};
  HandFile index;
  index.path = index_path;
  index.file_number = 2;
  index.record_length = kIndexNodeLength;
  index.file_kind = 'K';
  index.fields = {{1, kControlRecordType, 'T', 8, kChangedNotKey}};
  int16_t data_handle = -1;
  int16_t index_handle = -1;
  if (open_file_by_hand(records, kOpenShared, &data_handle) != 0) return 0;
  if (open_file_by_hand(index, kOpenShared, &index_handle) != 0) {
    close_file_by_hand(data_handle);
    return 0;
  }

  for (int i = 0; i < steps; ++i) {
    const Step& step = plan[i];
    int32_t record = static_cast<int32_t>(step.record) - 8;
    const char text[9] = {static_cast<char>('A' + step.fill % 26),
                          static_cast<char>('0' + step.fill / 26 % 10), 'K', 'E', 'Y', 0};
    switch (step.what % 10) {
      case 0:
      case 1:
        store_field(kDataRecordType, 1, text, data_handle);
        record_io(kDataRecordType, &record, data_handle, kModeAdd);
        break;
      case 2:
        record_io(kDataRecordType, &record, data_handle, kModeDelete);
        break;
      case 3:
        record_io(kDataRecordType, &record, data_handle, (step.fill & 1) ? kModeGet : kModeGetNoWait);
        break;
      case 4:
        record_io(kDataRecordType, &record, data_handle, kModeGet);
        store_field(kDataRecordType, 1, text, data_handle);
        record_io(kDataRecordType, &record, data_handle, (step.fill & 1) ? kModePut : kModePutInsert);
        break;
      case 5:
        record_in_use(record, data_handle);
        break;
      case 6: {
        int32_t control = 0;
        record_io(kControlRecordType, &control, data_handle, kModeGet);
        if (step.fill & 1) record_io(kControlRecordType, &control, data_handle, kModePut);
        break;
      }
      case 7:
        record_io(kDataRecordType, &record, data_handle, static_cast<char>(step.fill));
        break;
      default: {
        uint8_t key[kIndexKeyLength + 4] = {};
        std::memcpy(key, text, 8);
        const int16_t modes[] = {kFindAtOrAfter, kFindAfter, kFindBefore};
        find_verified_key(std::span<uint8_t>(key, kIndexKeyLength), static_cast<int16_t>(step.fill % 13),
                          modes[step.fill % 3], index_handle, data_handle);
        break;
      }
    }
  }
  check_record_file(data_handle, record_length);
  check_key_index(index_handle, kIndexNodeLength, true);
  close_file_by_hand(index_handle);
  close_file_by_hand(data_handle);
  return 0;
}
