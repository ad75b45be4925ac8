#include "datafiles/work_files.h"

#include "datafiles/byte_helpers.h"
#include "datafiles/definitions.h"
#include "datafiles/file_reporter.h"
#include "datafiles/path_table.h"
#include "datafiles/record_header.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/sys_call.h"

namespace {

constexpr int kPathNameSize = 160;

const char* directory_of(const char* variable) {
  const char* directory = env_value(variable);
  return directory != nullptr ? directory : "";
}

// "%s%02dWK.DAT" after the directory.
void compose_name(std::span<char> destination, const char* directory) {
  format_to_buffer(destination, "%s%s%02dWK.DAT", directory, program_identity().module_code,
                   sys_terminal_number());
}

// The path index of the work-file record: the definitions file's highest
// record. Returns 0 with *path_index set, or the error (shown).
int16_t work_file_path_index(int16_t* path_index) {
  const ProgramIdentity& identity = program_identity();
  char path[kPathNameSize];
  format_to_buffer(std::span<char>(path), "%s%s%sFR.DAT", directory_of("AUSER"),
                   identity.module_code, identity.company_code);
  char name[16];
  format_to_buffer(std::span<char>(name), "%s%sFR.DAT", identity.module_code,
                   identity.company_code);

  int16_t handle = -1;
  int16_t result = sys_open(path, kOpenShared, &handle);
  if (result != status::kOk) return report_file_message(kSiteWorkFile, result, name);

  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  uint8_t record[kDefinitionRecordLength] = {};
  const int32_t highest = result == status::kOk
                              ? decode_record_header(header_bytes).highest_in_use
                              : 0;
  // A file without records has no work-file record: its path index reads
  // as 0, which the path table does not hold.
  if (result == status::kOk && highest >= 1) {
    result = sys_read(record, highest, kDefinitionRecordLength, handle);
  }
  sys_close(handle);
  if (result != status::kOk) return report_file_message(kSiteWorkFile, result, name);
  *path_index = record[file_record::kPathIndex];
  return 0;
}

}  // namespace

int16_t work_file_name(std::span<char> destination) {
  compose_name(destination, "");
  int16_t path_index = 0;
  int16_t result = work_file_path_index(&path_index);
  if (result != 0) return result;

  char directory[kPathRecordLength];
  result = find_path(path_index, directory);
  if (result == kPathNotInTable) {
    // find_path shows its service errors; an index it does not hold is
    // this file's failure.
    report_file_message(kSiteWorkFile, kMessageBadStatus, "");
    return result;
  }
  if (result != 0) return result;
  compose_name(destination, directory);
  return 0;
}

int16_t create_work_file(const void* buffer, uint16_t length, int16_t* handle) {
  *handle = -1;
  char name[kWorkFileNameSize];
  int16_t result = work_file_name(name);
  if (result != 0) return result;

  result = sys_create(name, kOpenExclusive, handle);
  if (result != status::kOk) {
    report_file_message(kSiteWorkFile, result, name);
    sys_delete(name);
    return result;
  }
  // Nothing to write is no failure (a write of no bytes would answer 5).
  if (length == 0) return 0;
  result = sys_write(buffer, 0, length, *handle);
  if (result != status::kOk) return report_file_message(kSiteWorkFile, result, name);
  return 0;
}

int16_t delete_work_file() {
  char name[kWorkFileNameSize];
  const int16_t result = work_file_name(name);
  if (result != 0) return result;
  if (is_blank_text(name) == 0) sys_delete(name);
  return 0;
}
