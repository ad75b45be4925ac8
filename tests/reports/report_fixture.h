// A station for the report tests: a fresh directory that is both AUSER and
// AFILES, a message file that reads "Message n" on line 23 for every number
// below 100, a virtual terminal whose look-ahead sees the scripted keys (the
// keyboard watch of a print reads them that way), the program identity of
// program 22 of module QXPR, company 01, and no report format, output
// destination or printer in use. The destructor puts all of it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/startup.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "forms/screen_formats.h"
#include "message_file_writer.h"
#include "record_image.h"
#include "reports/output_destination.h"
#include "reports/report_lines_internal.h"
#include "station_fixture.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/printers.h"
#include "system/process_context.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"
#include "temp_dir.h"

class ReportFixture {
 public:
  explicit ReportFixture(StationFixture::Access access = StationFixture::Access::Console)
      : station_(access) {
    startup_state().os_type = 5;
    heap_reset();
    clear_lock_table();
    clear_open_file_table();
    message_state().pending = 0;
    save("AUSER");
    save("AFILES");
    setenv("AUSER", dir_.path().c_str(), 1);
    setenv("AFILES", dir_.path().c_str(), 1);
    std::vector<MessageText> messages;
    for (int16_t n = 1; n < 100; ++n) {
      MessageText message;
      message.number = n;
      message.lines = {"Message " + std::to_string(n)};
      messages.push_back(message);
    }
    std::string error;
    EXPECT_EQ(write_message_file(dir_.path(), messages, &error), 0) << error;

    ProgramIdentity& id = program_identity();
    id = ProgramIdentity{};
    std::strcpy(id.module_code, "QXPR");
    std::strcpy(id.company_code, "01");
    std::strcpy(id.version, "1.00");
    id.program_number = 22;
    reset_report_states();
  }

  ~ReportFixture() {
    release_report_formats();
    release_screen_formats();
    sys_close_printer();
    for (int16_t handle = 0; handle < kHandleCount; ++handle) {
      if (file_slot(handle) != nullptr) sys_close(handle);
    }
    reset_report_states();
    program_identity() = ProgramIdentity{};
    message_state().pending = 0;
    heap_reset();
    for (const auto& [name, value] : saved_) {
      if (value.first) {
        setenv(name.c_str(), value.second.c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  ReportFixture(const ReportFixture&) = delete;
  ReportFixture& operator=(const ReportFixture&) = delete;

  const std::string& directory() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.path() + name; }
  VirtualTerminal& terminal() { return station_.terminal(); }

  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code) {
    if (!message_state().pending) return false;
    return line_shows(terminal().row(kMessageRow), site, code);
  }
  // Whether the terminal was sent a message line with "site/code".
  bool output_shows(int site, int code) { return line_shows(terminal().output(), site, code); }
  void clear_message() {
    message_state().pending = 0;
    clear_line(kMessageRow);
  }

  static std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static bool no_file_open() {
    for (int16_t handle = 0; handle < kHandleCount; ++handle) {
      if (file_slot(handle) != nullptr) return false;
    }
    return true;
  }

 private:
  static bool line_shows(const std::string& text, int site, int code) {
    const std::string wanted = ":" + std::to_string(site) + "/" + std::to_string(code);
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
      const size_t after = at + wanted.size();
      if (after >= text.size() || text[after] < '0' || text[after] > '9') return true;
    }
    return false;
  }

  static void reset_report_states() {
    mark_format_blocks_empty();
    report_formats_state() = ReportFormatsState{};
    output_state() = OutputState{};
    report_state() = ReportState{};
    set_output_destination(0);
    set_output_file_handle(-1);
  }

  void save(const char* name) {
    const char* value = std::getenv(name);
    saved_.push_back({name, {value != nullptr, value != nullptr ? value : ""}});
  }

  TempDir dir_;
  StationFixture station_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
