/*
 * Looks up a help entry by its key in a sorted help file, gathers its lines into one heap buffer
 * and shows them in a message window. show_help does the file work, with record_line turning each
 * record into a window line. When AHELP is set, control goes to help_key_window instead, which
 * displays the key itself and touches no file.
 */
#include "forms/help.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "datafiles/key_index.h"
#include "datafiles/record_header.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/message_window.h"
#include "forms/messages.h"
#include "forms/windows.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kHelpFlags = 16;

// The text of a help record, cut to what a window line shows.
void record_line(const uint8_t* record, char* line) {
  // The text field need not end in a NUL, so it is copied with one byte to spare and terminated
  // here.
  char text[help_record::kTextSize + 1];
  std::memcpy(text, record + help_record::kText, help_record::kTextSize);
  text[help_record::kTextSize] = 0;
  format_to_buffer(std::span<char>(line, kWindowLineSize), "%-60.60s", text);
}

}  // namespace

int16_t show_help(int16_t program, int16_t section, char kind, int16_t number) {
  if (env_value("AHELP") != nullptr) return help_key_window(program, section, kind, number);

  // The outer menu's key also has three zeros, but its entry is in the module's file, so the kind
  // has to be tested too.
  const bool standard =
      program == 0 && section == 0 && number == 0 && kind != help_kind::kOuterMenu;
  char file_name[16];
  if (standard) {
    format_to_buffer(std::span<char>(file_name), "%s", kStandardHelpFileName);
  } else {
    format_to_buffer(std::span<char>(file_name), "%sHELP.DAT", program_identity().module_code);
  }
  const char* directory = env_value("AFILES");
  char path[256];
  // No separator is added between the two parts, so AFILES must end with its own; when it is
  // unset, the bare file name is opened.
  format_to_buffer(std::span<char>(path), "%s%s", directory ? directory : "", file_name);

  // Once the open succeeds, every return below has to close the handle first.
  int16_t handle = -1;
  int16_t result = sys_open(path, kOpenShared, &handle);
  if (result != status::kOk) return report_message(kSiteHelp, result, file_name);
  uint8_t header_bytes[record_header::kSize];
  result = sys_read(header_bytes, 0, record_header::kSize, handle);
  if (result != status::kOk) {
    sys_close(handle);
    return report_message(kSiteHelp, result, file_name);
  }
  const RecordHeader header = decode_record_header(header_bytes);

  uint8_t key[help_record::kKeyLength];
  key[help_record::kProgram] = static_cast<uint8_t>(program);
  key[help_record::kSection] = static_cast<uint8_t>(section);
  key[help_record::kKind] = static_cast<uint8_t>(kind);
  key[help_record::kZero] = 0;
  // The high byte goes first so that comparing bytes sorts by number: 258 is stored as 1, 2.
  put_be16(key + help_record::kNumber, static_cast<uint16_t>(number));
  key[help_record::kLine] = 1;
  uint8_t record[kHelpRecordLength];
  const int32_t found = search_records(1, header.highest_in_use, key, help_record::kKeyLength, record,
                                       kHelpRecordLength, 0, handle, 0, 0);
  // A positive result is the record's number, from which the following lines are counted.
  if (found <= 0) {
    sys_close(handle);
    return -1;
  }

  // An entry of no lines still shows its first record.
  int lines = record[help_record::kLineCount];
  if (lines == 0) lines = 1;
  const int size = lines * kWindowLineSize;
  auto* buffer = static_cast<char*>(heap_alloc(static_cast<uint16_t>(size)));
  if (buffer == nullptr) {
    sys_close(handle);
    return report_message(kSiteHelp, kMessageNoRoomForHelp, file_name);
  }
  // Slots whose records are not read stay empty strings.
  std::memset(buffer, 0, static_cast<size_t>(size));
  record_line(record, buffer);
  // Further lines are read by position, without comparing their keys: an entry of 3 lines found at
  // record 120 goes on with 121 and 122. This relies on its records being consecutive.
  for (int i = 1; i < lines; ++i) {
    // A line that does not read ends the entry; the lines read are shown.
    const int64_t next = static_cast<int64_t>(found) + i;
    if (next > INT32_MAX) break;
    if (sys_read(record, static_cast<int32_t>(next), kHelpRecordLength, handle) != status::kOk) break;
    record_line(record, buffer + static_cast<size_t>(i) * kWindowLineSize);
  }

  // The standard keys are the help of F1 itself: F1 is not offered again.
  const bool standard_keys =
      program == 0 && section == 0 && number == 0 && kind == help_kind::kStandardKeys;
  // A negative count tells the window not to offer F1; lines is at least 1 here, so the sign is
  // unambiguous.
  message_window(static_cast<int16_t>(standard_keys ? -lines : lines), kHelpFlags, buffer);
  heap_free(buffer);
  sys_close(handle);
  return 0;
}

int16_t help_key_window(int16_t program, int16_t section, char kind, int16_t number) {
  if (env_value("AHELP") == nullptr) return 0;
  // Without a window there is nothing to close, so this leaves before the prints and close_window.
  if (open_window(8, 10, 7, 60, kHelpFlags) != 0) return 0;
  print_at(1, 1, kHelpFlags, "Help for application:%s:", program_identity().module_code);
  print_at(2, 1, kHelpFlags, "         Program:%d:", program);
  print_at(3, 1, kHelpFlags, "         Section:%d:", section);
  print_at(4, 1, kHelpFlags, "   Data or Value:%c:", kind);
  print_at(5, 1, kHelpFlags, "     Data Number:%d:", number);
  print_at(6, 1, kHelpFlags, "<ESC>=Quit");
  move_cursor(6, 59);
  // Any key other than Esc that ends the edit just starts it again.
  while (edit_line(7, 1, 1, 0, {}) != kKeyEsc) {
  }
  close_window();
  return 0;
}
