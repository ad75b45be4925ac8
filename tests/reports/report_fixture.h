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
#include "message_line.h"
#include "record_image.h"
#include "reports/output_destination.h"
#include "reports/report_lines_internal.h"
#include "scoped_variable.h"
#include "station_fixture.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/printers.h"
#include "system/process_context.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup_internal.h"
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
  }

  ReportFixture(const ReportFixture&) = delete;
  ReportFixture& operator=(const ReportFixture&) = delete;

  const std::string& directory() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.path() + name; }
  VirtualTerminal& terminal() { return station_.terminal(); }

  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code) { return ::message_shown(terminal().screen(), site, code); }
  // Whether the terminal was sent a message line with "site/code".
  bool output_shows(int site, int code) { return shows_message(terminal().output(), site, code); }
  void clear_message() { ::clear_message(); }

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
  static void reset_report_states() {
    mark_format_blocks_empty();
    report_formats_state() = ReportFormatsState{};
    output_state() = OutputState{};
    report_state() = ReportState{};
    set_output_destination(0);
    set_output_file_handle(-1);
  }

  TempDir dir_;
  ScopedVariable auser_{"AUSER", dir_.path()};
  ScopedVariable afiles_{"AFILES", dir_.path()};
  StationFixture station_;
};
