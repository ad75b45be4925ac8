// Feeds the forms layer screen formats, message and help files of arbitrary
// bytes, and shows or pages whatever it finds in them through a virtual
// terminal. The input is read as:
//
//   byte 0   what the rest is: 0 the screen formats file QXPRSCFM.DAT,
//            1 the message file UTMESSAG.DAT, 2 the help files
//   byte 1   the program number (screen formats), or a message number
//   byte 2   a repeat occurrence, or which record's key help looks for
//   byte 3   keys the operator types, two bits each: Down, Up, F1, other
//   byte 4   bit 0: a window is open when a message comes; bit 1: the
//            station writes the emulated adapter instead of a terminal
//   the rest the file's bytes
//
// The operator answers every further wait with Enter. Whatever the files
// hold, nothing may be read or written outside its place (the sanitizers
// watch) and the process must not end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/help.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "forms/windows.h"
#include "fuzz_operator.h"
#include "program_state.h"
#include "station_fixture.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/terminal.h"
#include "temp_dir.h"

namespace {

constexpr size_t kHeaderBytes = 5;
constexpr size_t kMaxFileBytes = 48 * 1024;
constexpr int kEntrySize = 36;
// Counts that keep a program's table and cells inside the 64 KB heap: a
// block that asks for more ends the program through out_of_memory, which
// is what it should do, but not what a fuzzer can run through.
constexpr uint16_t kMaxRecords = 1000;
constexpr uint16_t kMaxVariables = 1000;

const TempDir& directory() {
  static TempDir dir;
  return dir;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(directory().file(name).c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

void script_keys(OperatorTerminal& terminal, uint8_t bits) {
  for (int i = 0; i < 4; ++i) {
    switch ((bits >> (2 * i)) & 3) {
      case 0: terminal.type(xterm_keys::kDown); break;
      case 1: terminal.type(xterm_keys::kUp); break;
      case 2: terminal.type(xterm_keys::kF1); break;
      default: terminal.type("x"); break;
    }
  }
}

void exercise_screen_formats(std::vector<uint8_t> file, uint8_t program, uint8_t occurrence) {
  // Every record that could be taken for the program's first record keeps
  // counts the heap can hold.
  for (size_t at = 0; at + kEntrySize <= file.size(); at += kEntrySize) {
    uint8_t* record = file.data() + at;
    if (record[0] != program || record[1] != 0 || record[2] != 0) continue;
    put_be16(record + screen_entry::kRecordCount, get_be16(record + screen_entry::kRecordCount) % kMaxRecords);
    put_be16(record + screen_entry::kVariableCount, get_be16(record + screen_entry::kVariableCount) % kMaxVariables);
  }
  write_file("QXPRSCFM.DAT", file.data(), file.size());
  program_identity().program_number = program;
  if (load_screen_formats() != 0) return;
  ScreenEntry* table = screen_table();
  if (table == nullptr) return;

  // A variable for every binding, large enough for any value type and
  // ending in a terminator as a text must.
  static char variable[kFieldTextSize];
  std::memset(variable, 'v', sizeof variable - 1);
  variable[sizeof variable - 1] = 0;
  for (ScreenEntry* entry = table; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->kind() == kEntryField && entry->bytes[screen_entry::kSource] == kSourceVariable &&
        (entry->bytes[screen_entry::kFieldNumber + 1] & 1) != 0) {
      bind_variable('S', entry->screen(), get_be16(entry->bytes + screen_entry::kFieldNumber), variable);
    }
  }
  for (int screen = 0; screen < kTerminatorScreen; ++screen) {
    if (find_screen_entry(static_cast<int16_t>(screen), kEntryHeader) == nullptr &&
        find_screen_entry(static_cast<int16_t>(screen), kEntryField) == nullptr) {
      continue;
    }
    paint_screen(static_cast<int16_t>(screen));
    paint_screen(static_cast<int16_t>(screen));
    show_fields(static_cast<int16_t>(screen), occurrence);
    blank_fields(static_cast<int16_t>(screen), static_cast<int16_t>(occurrence + 13));
    int16_t count = 0;
    repeat_count(static_cast<int16_t>(screen), &count);
    set_message_pending(false);
  }
  // Report rows read the report table: let the screen table stand in.
  format_state().report.table = format_state().screen.table;
  format_state().report.file_handle = -1;
  const int16_t rows[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -81};
  for (ScreenEntry* entry = table; entry->screen() != kTerminatorScreen; ++entry) {
    if (entry->kind() != kEntryField) continue;
    for (const int16_t row : rows) {
      display_field(entry, row, row);
      if (std::strlen(format_state().field_text) >= kFieldTextSize) std::abort();
    }
    display_field(entry, entry->row(), entry->column());
    set_message_pending(false);
  }
  format_state().report.table = 0;
  release_screen_formats();
}

void exercise_messages(std::vector<uint8_t> file, uint8_t number, uint8_t flags) {
  // A fatal message ends the process, as it must; the fuzzer needs the
  // process, so no record is fatal here.
  for (size_t at = 0; at + kMessageRecordLength <= file.size(); at += kMessageRecordLength) {
    if (file[at + message_record::kSeverity] == kSeverityFatal) file[at + message_record::kSeverity] = 'R';
  }
  write_file(kMessageFileName, file.data(), file.size());
  message_cache() = MessageCache{};
  load_message_cache();
  const bool window = (flags & 1) != 0;
  if (window) open_window(2, 2, 10, 40, 0);
  int32_t highest = file.size() >= 16 ? get_be32s(file.data() + 12) : 0;
  const int16_t numbers[] = {62, number, static_cast<int16_t>(number + 256),
                             static_cast<int16_t>(highest > 0 && highest < 32767 ? highest : 1), -1};
  for (const int16_t n : numbers) {
    set_message_pending(false);
    report_message(7, n, "%s%n%d caller's text");
  }
  if (window) close_window();
}

void exercise_help(const std::vector<uint8_t>& file, uint8_t which) {
  write_file("QXPRHELP.DAT", file.data(), file.size());
  write_file(kStandardHelpFileName, file.data(), file.size());
  // Look for the key of one of the file's records, so that entries are
  // found as often as not.
  const size_t records = file.size() / kHelpRecordLength;
  int16_t program = which, section = 0, number = 0;
  char kind = 'X';
  if (records > 1) {
    const uint8_t* record = file.data() + (1 + which % (records - 1)) * kHelpRecordLength;
    program = record[help_record::kProgram];
    section = record[help_record::kSection];
    kind = static_cast<char>(record[help_record::kKind]);
    number = static_cast<int16_t>(get_be16(record + help_record::kNumber));
  }
  show_help(program, section, kind, number);
  set_message_pending(false);
  show_help(0, 0, 'X', 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  static const bool set_up = [] {
    setenv("AFILES", directory().path().c_str(), 1);
    unsetenv("AHELP");
    return true;
  }();
  (void)set_up;

  StationFixture station((data[4] & 2) != 0 ? StationFixture::Access::Direct
                                             : StationFixture::Access::Console);
  OperatorTerminal terminal;
  install_terminal_device(&terminal);
  start_screen_recording();
  start_test_program("QXPR", "1.00", 0);
  mark_format_blocks_empty();
  // No message file unless the input is one: messages then take the
  // "refer to manual" path with its wait.
  std::remove(directory().file(kMessageFileName).c_str());
  script_keys(terminal, data[3]);

  std::vector<uint8_t> file(data + kHeaderBytes, data + std::min(size, kHeaderBytes + kMaxFileBytes));
  switch (data[0] % 3) {
    case 0:
      exercise_screen_formats(file, data[1], data[2]);
      break;
    case 1:
      exercise_messages(file, data[1], data[4]);
      break;
    default:
      exercise_help(file, data[2]);
      break;
  }
  while (window_level() > 0) close_window();
  install_terminal_device(nullptr);
  mark_format_blocks_empty();
  heap_reset();
  return 0;
}
