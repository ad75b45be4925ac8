// Messages: report_message finds the message's record (in the cache or the
// message file) and show_message puts it on the console, on line 23 or in a
// window.
#include "forms/messages.h"
#include "forms/messages_internal.h"

#include <cstring>
#include <span>

#include "datafiles/record_header.h"
#include "forms/message_cache.h"
#include "forms/message_window.h"
#include "forms/prompts.h"
#include "forms/windows.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup.h"
#include "system/sys_call.h"

namespace {

MessageState g_message_state;

constexpr int16_t kLineFlags = 2;
constexpr int16_t kWindowFlags = 2;
constexpr int kTrailerLines = 2;
constexpr int kBell = 7;

// The record's text, terminated whatever the record holds.
void record_text(const uint8_t* record, char* text) {
  std::memcpy(text, record + message_record::kText, message_record::kTextSize);
  text[message_record::kTextSize] = 0;
}

std::span<char> window_line(char* buffer, int i) {
  return std::span<char>(buffer + static_cast<size_t>(i) * kWindowLineSize, kWindowLineSize);
}

// A line of the window form: the record's text used as a format that
// receives the caller's text. The text comes from a file; the formatter
// gives "" or 0 for conversions without a value and never writes past the
// line, so whatever the record holds only changes what the line shows.
void format_window_line(std::span<char> line, const uint8_t* record, const char* text) {
  char format[message_record::kTextSize + 1];
  record_text(record, format);
  format_to_buffer(line, format, text);
}

void show_on_message_line(const char* line) {
  clear_line(kMessageRow);
  print_at(kMessageRow, 0, kLineFlags, "\a%s", line);
  g_message_state.pending = 1;
}

// Throws away the keys typed before the message came up, so that none of
// them closes its window unread.
void discard_typed_keys() {
  while (get_key(-1) != 0) get_key(0);
}

}  // namespace

MessageState& message_state() { return g_message_state; }

bool message_pending() { return g_message_state.pending != 0; }

void set_message_pending(bool pending) { g_message_state.pending = pending ? 1 : 0; }

void show_message(int16_t site, int16_t number, const uint8_t* record, int16_t handle,
                  const char* text) {
  if (text == nullptr) text = "";
  const ProgramIdentity& id = program_identity();
  const char severity = static_cast<char>(record[message_record::kSeverity]);
  char first_text[message_record::kTextSize + 1];
  record_text(record, first_text);
  char line[128];
  format_to_buffer(std::span<char>(line), "%s%02d:%5s:%d/%d%c-%-58.58s", id.module_code,
                   id.program_number, id.version, site, number, severity, first_text);

  if (!station_loaded()) {
    format_to_console("\n\a%s\nPress Press RTN To Continue:", line);
    get_key(0);
    g_message_state.pending = 1;
    return;
  }

  int lines = record[message_record::kLines];
  if (lines == 0) lines = 1;
  const bool window = record[message_record::kStyle] == kStyleWindow ||
                      window_level() != 0;
  if (!window) {
    show_on_message_line(line);
    return;
  }
  // With no room for the window's buffer, or for one more window, the
  // message goes on the message line.
  const int size = (lines + kTrailerLines) * kWindowLineSize;
  auto* buffer = window_level() < kMaxWindowLevel
                     ? static_cast<char*>(heap_alloc(static_cast<uint16_t>(size)))
                     : nullptr;
  if (buffer == nullptr) {
    show_on_message_line(line);
    return;
  }
  std::memset(buffer, 0, static_cast<size_t>(size));

  format_window_line(window_line(buffer, 0), record, text);
  int32_t next = get_be32s(record + message_record::kNextLine);
  uint8_t continuation[kMessageRecordLength];
  // A record number below 1 is no line: 0 ends the chain, and a negative
  // one would read wherever the file was last positioned.
  for (int i = 1; i < lines && next > 0 && handle >= 0; ++i) {
    if (sys_read(continuation, next, kMessageRecordLength, handle) != status::kOk) break;
    format_window_line(window_line(buffer, i), continuation, text);
    next = get_be32s(continuation + message_record::kNextLine);
  }

  char trailer[kWindowLineSize];
  format_to_buffer(std::span<char>(trailer), "%60r", station_byte(station::kHorizontalLine));
  format_to_buffer(window_line(buffer, lines), "%-60.60s", trailer);
  format_to_buffer(std::span<char>(trailer),
                   "Message Number:%3d/%3d%c:   Program:%s%02d:    Version:%s:", site, number,
                   severity, id.module_code, id.program_number, id.version);
  format_to_buffer(window_line(buffer, lines + 1), "%-60.60s", trailer);

  put_char(kBell);
  flush_console();
  discard_typed_keys();
  message_window(static_cast<int16_t>(lines + kTrailerLines), kWindowFlags, buffer);
  heap_free(buffer);
  g_message_state.pending = 1;
}

int16_t report_message(int16_t site, int16_t number, const char* text) {
  if (number == 0) return 0;
  if (g_message_state.pending) return number;
  if (text == nullptr) text = "";

  uint8_t record[kMessageRecordLength] = {};
  if (const MessageCacheEntry* cached = find_cached_message(number)) {
    record[message_record::kSeverity] = cached->record[message_record::kSeverity];
    std::memcpy(record + message_record::kText, cached->record + message_record::kText,
                message_record::kTextSize);
    show_message(site, number, record, -1, text);
    if (record[message_record::kSeverity] == kSeverityFatal) fatal_end(0);
    return number;
  }

  const char* directory = env_value("AFILES");
  char name[256];
  format_to_buffer(std::span<char>(name), "%s%s", directory ? directory : "", kMessageFileName);
  int16_t handle = -1;
  const bool open = sys_open(name, kOpenShared, &handle) == status::kOk;
  bool found = false;
  if (open) {
    uint8_t header_bytes[record_header::kSize];
    if (sys_read(header_bytes, 0, record_header::kSize, handle) == status::kOk) {
      const RecordHeader header = decode_record_header(header_bytes);
      // A free record holds no message: it is a number the file does not give.
      found = number >= 1 && number <= header.highest_in_use &&
              sys_read(record, number, kMessageRecordLength, handle) == status::kOk &&
              !is_deleted_marker(record, kMessageRecordLength);
    }
  }
  if (!found) {
    std::memset(record, 0, sizeof record);
    format_to_buffer(std::span<uint8_t>(record + message_record::kText, message_record::kTextSize),
                     "%s", kNoMessageText);
    show_message(site, number, record, -1, text);
    wait_return();
    if (open) sys_close(handle);
    return number;
  }

  show_message(site, number, record, handle, text);
  sys_close(handle);
  if (record[message_record::kSeverity] == kSeverityFatal) fatal_end(0);
  return number;
}

void show_waiting_notice(const char* text) {
  MessageState& messages = message_state();
  if (messages.pending) return;
  clear_line(kMessageRow);
  print_at(kMessageRow, 0, 1, "%s", text);
  wait_return();
  messages.pending = 1;
}
