// Feeds the definitions loader a definitions file "QXPR01FR.DAT" of
// arbitrary bytes: open_files builds field lists and record buffers from
// it and opens the files it describes; every field found is fetched,
// stored and cleared; the work-file record (the file's highest) names the
// station's work file, which is created and deleted. The input is read as:
//
//   byte 0     which of files 1, 2 and 3 to open (bits 0 to 2), and the
//              reference flag of each (bits 3 to 5)
//   byte 1     the terminal number (value % 32)
//   the rest   the definitions file
//
// The path table (index 1 and 2 the data directory) and the files there
// are sound. The files are opened as optional ones, so a failure comes
// back instead of leaving for the module menu. A definition that asks for
// more heap than there is ends the program, as it must: the sizes the file
// records give are kept within what the heap holds.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "control/startup.h"
#include "datafiles/definitions.h"
#include "datafiles/work_files.h"
#include "fuzz_files.h"
#include "index_file_writer.h"
#include "kit_setup.h"
#include "path_table_writer.h"
#include "record_file_writer.h"
#include "system/bytes.h"
#include "system/sys_call.h"
#include "test_identity.h"

namespace {

constexpr size_t kMaxFileBytes = 48 * 1024;
constexpr uint16_t kMaxRecordLength = 4096;
constexpr uint16_t kMaxFieldCount = 400;
constexpr uint16_t kMaxOldValueSize = 2048;

void set_up_directory() {
  const std::string directory = fuzz_directory().path();
  const std::string data = directory + "data/";
  mkdir(data.c_str(), 0777);
  setenv("AUSER", directory.c_str(), 1);
  setenv("AFILES", directory.c_str(), 1);
  write_path_table(directory, {data, data});
  write_record_file(data + "QXPR0101.DAT", RecordFileShape{64, 4}, true);
  IndexFileShape shape;
  shape.key_length = 10;
  shape.max_keys = 4;
  shape.node_length = 6 + 4 * 14;
  shape.max_height = 8;
  shape.capacity = 4;
  write_index_file(data + "QXPR0102.DAT", shape, true);
  write_index_file(data + "QXPR0103.DAT", shape, true);
}

// Keeps the sizes of every record that could be taken for a file record
// within the heap.
void bound_file_records(std::vector<uint8_t>& file) {
  for (size_t at = 0; at + kDefinitionRecordLength <= file.size(); at += kDefinitionRecordLength) {
    uint8_t* record = file.data() + at;
    if (record[file_record::kRecordType] != 0) continue;
    put_be16(record + file_record::kRecordLength,
             get_be16(record + file_record::kRecordLength) % kMaxRecordLength);
    put_be16(record + file_record::kFieldCount,
             get_be16(record + file_record::kFieldCount) % kMaxFieldCount);
    put_be16(record + file_record::kOldValueSize,
             get_be16(record + file_record::kOldValueSize) % kMaxOldValueSize);
  }
}

void exercise_fields(int16_t handle) {
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) return;
  // A variable large enough for any field's value, a text terminated.
  alignas(8) static uint8_t variable[512];
  for (const FieldEntry* field = field_list(*entry); field != nullptr && !is_end_entry(*field);
       ++field) {
    fetch_field(field->record_type, field->field_number, variable, handle);
    variable[sizeof variable - 1] = 0;
    fetch_field_number(field->record_type, field->field_number, handle);
    store_field(field->record_type, field->field_number, variable, handle);
  }
  clear_fields(kControlRecordType, handle);
  clear_fields(kDataRecordType, handle);
  if (entry->file_kind == kDataFileKind) {
    int32_t record = 1;
    record_io(kDataRecordType, &record, handle, kModeGetNoWait);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once(set_up_directory);
  FuzzInput input(data, size);
  const uint8_t which = input.byte();
  const uint8_t terminal = input.byte();
  std::vector<uint8_t> file = input.rest(kMaxFileBytes);
  bound_file_records(file);
  write_fuzz_file("QXPR01FR.DAT", file);

  kit_prepare_process();
  set_terminal_number(static_cast<int16_t>(terminal % 32));
  set_test_identity("QXPR", "01", "", 0);

  int16_t handles[3] = {-1, -1, -1};
  FileListEntry list[4] = {};
  int listed = 0;
  for (int n = 0; n < 3; ++n) {
    if ((which & (1 << n)) == 0) continue;
    list[listed++] = FileListEntry{static_cast<int16_t>(-(n + 1)),
                                   static_cast<uint8_t>((which >> (3 + n)) & 1), 0, &handles[n]};
  }
  if (listed > 0) {
    if (open_files("QXPR", "01", list) == 0) {
      for (const int16_t handle : handles) {
        if (handle >= 0) exercise_fields(handle);
      }
    }
    // A failure leaves the files opened before it open.
    close_files(list);
  }

  char name[kWorkFileNameSize];
  work_file_name(name);
  const char block[] = "a block of work data";
  int16_t work = -1;
  create_work_file(block, sizeof block, &work);
  if (work >= 0) sys_close(work);
  delete_work_file();
  return 0;
}
