// The decimals string: its parts read from the control record, the
// decimals of a class, and the rewriting of the report formats file with
// the question that comes first when the company has no file of its own.
#include "forms/decimals.h"

#include <cstring>

#include "datafiles/definitions.h"
#include "datafiles/record_header.h"
#include "forms/entry_codes.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "forms/suite_directories.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/sys_call.h"

namespace {

// Room for any field's value in its variable form.
constexpr int kValueRoom = 264;
constexpr int16_t kControlRecord = 1;

// The question of apply_report_decimals.
constexpr int16_t kPromptRow = 22;
constexpr int16_t kSharedAnswerColumn = 44;
constexpr int16_t kAnswerFlags = 65;  // highlighted, capitals

// Bytes the variable form of a field takes (what fetch_field writes).
size_t variable_size(const FieldEntry& field) {
  switch (field.storage_type) {
    case kStoreDouble:
    case kStoreFixed:
      return 8;
    case kStoreShort:
      return 2;
    case kStoreDate:
    case kStoreLong:
      return 4;
    case kStoreText:
      return static_cast<size_t>(field.length) + 1;
    default:
      return field.length;
  }
}

// The question when the company has no report formats file of its own:
// 1 to rewrite the shared one, 0 to leave everything as it is.
int16_t ask_for_shared_file(const char* name, const char* module_code) {
  for (;;) {
    clear_line(kPromptRow);
    print_at(kPromptRow, 0, kAttrNormal, "%12s Not Found. Affect %4s00PL.DAT   (Y/N)", name,
             module_code);
    char answer[2] = "";
    const int16_t key = edit_line(kPromptRow, kSharedAnswerColumn, kAnswerFlags, 1, answer);
    if (key == kKeyF1) {
      show_help(0, 0, help_kind::kSharedReportFormats, 0);
      continue;
    }
    if (key == kBackedOut) {
      clear_line(kPromptRow);
      return 0;
    }
    if (answer[0] == 'Y' || answer[0] == 'N') {
      clear_line(kPromptRow);
      return answer[0] == 'Y' ? 1 : 0;
    }
    report_message(kSiteReportDecimals, kMessageBadAnswer, "");
  }
}

// Every field with a decimals class takes the decimals of its class.
int16_t rewrite_decimals(int16_t handle, const char* decimals) {
  uint8_t header_bytes[record_header::kSize];
  int16_t result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != status::kOk) return result;
  const int32_t highest = decode_record_header(header_bytes).highest_in_use;
  for (int32_t r = 1; r <= highest; ++r) {
    uint8_t record[kReportRecordLength];
    result = sys_read(record, r, kReportRecordLength, handle);
    if (result != status::kOk) return result;
    if (record[report_record::kKind] != kEntryField) continue;
    uint8_t places = 0;
    if (!class_decimals(record[report_record::kDecimalsClass],
                        reinterpret_cast<const uint8_t*>(decimals), &places)) {
      continue;
    }
    record[screen_entry::kDecimals] = places;
    result = sys_write(record, r, kReportRecordLength, handle);
    if (result != status::kOk) return result;
  }
  return 0;
}

}  // namespace

void copy_decimals_part(const DecimalsPart& part, int16_t handle, uint8_t* decimals) {
  if (part.offset < 0 || part.offset >= kDecimalsClasses) return;
  alignas(8) uint8_t value[kValueRoom] = {};
  if (fetch_field(kControlRecord, part.field, value, handle) != 0) return;
  const FieldEntry* entry = find_field_entry(kControlRecord, part.field, handle);
  if (entry == nullptr) return;
  size_t count = variable_size(*entry);
  const size_t room = static_cast<size_t>(kDecimalsClasses - part.offset);
  if (count > room) count = room;
  std::memcpy(decimals + part.offset, value, count);
}

bool class_decimals(uint8_t decimals_class, const uint8_t* decimals, uint8_t* places) {
  // Only the five classes of the string exist; any other class byte would
  // read past it.
  if (decimals_class < 1 || decimals_class > kDecimalsClasses) return false;
  *places = decimals[decimals_class - 1];
  return true;
}

int16_t apply_report_decimals(const char* decimals) {
  const ProgramIdentity& identity = program_identity();
  char name[kSuiteNameSize];
  char path[kSuitePathSize];
  format_to_buffer(std::span<char>(name), "%s%sPL.DAT", identity.module_code, identity.company_code);
  format_to_buffer(std::span<char>(path), "%s%s", directory_of("AUSER"), name);
  int16_t handle = -1;
  int16_t result = sys_open(path, kOpenExclusive, &handle);
  if (result == status::kNotFound) {
    if (ask_for_shared_file(name, identity.module_code) == 0) return 0;
    format_to_buffer(std::span<char>(name), "%s00PL.DAT", identity.module_code);
    format_to_buffer(std::span<char>(path), "%s%s", directory_of("AFILES"), name);
    result = sys_open(path, kOpenExclusive, &handle);
  }
  if (result != status::kOk) return report_message(kSiteReportDecimals, result, name);
  result = rewrite_decimals(handle, decimals);
  sys_close(handle);
  if (result != status::kOk) return report_message(kSiteReportDecimals, result, name);
  return 0;
}
