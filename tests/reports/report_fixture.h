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
#include "forms/report_formats_internal.h"
#include "forms/screen_formats.h"
#include "message_file_writer.h"
#include "message_line.h"
#include "open_files_check.h"
#include "record_image.h"
#include "report_formats_writer.h"
#include "reports/output_destination_internal.h"
#include "reports/report_lines.h"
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
#include "test_identity.h"

// A field entry of a report layout; the rest of it as the writer has it.
inline ReportField layout_field(uint8_t section, uint8_t row, uint8_t column, uint16_t number,
                                char type, uint8_t width) {
  return ReportField{
      .section = section, .row = row, .column = column, .number = number, .width = width, .type = type};
}

// Takes every byte of the heap except one hole of 1,024 bytes: room for the
// cells and the bindings of a small report, not for its table, which is
// then read from the file.
inline void fill_heap_leaving_a_hole() {
  void* hole = nullptr;
  for (uint16_t size : {4096, 1024, 256, 64, 12}) {
    while (void* block = heap_alloc(size)) {
      if (size == 1024) hole = block;
    }
  }
  ASSERT_NE(hole, nullptr);
  heap_free(hole);
}

// A report layout's header, without entries.
inline ReportLayout layout_header(uint8_t program, uint8_t report, const std::string& title,
                                  uint8_t page_length, uint8_t line_width, uint8_t bottom_lines) {
  return ReportLayout{.program = program,
                      .report = report,
                      .title = title,
                      .page_length = page_length,
                      .line_width = line_width,
                      .bottom_lines = bottom_lines,
                      .records = {}};
}

class ReportFixture {
 public:
  explicit ReportFixture(StationFixture::Access access = StationFixture::Access::Console)
      : station_(access) {
    startup_state().os_type = 5;
    heap_reset();
    clear_lock_table();
    clear_open_file_table();
    set_message_pending(false);
    std::vector<MessageText> messages;
    for (int16_t n = 1; n < 100; ++n) {
      MessageText message;
      message.number = n;
      message.lines = {"Message " + std::to_string(n)};
      messages.push_back(message);
    }
    std::string error;
    EXPECT_EQ(write_message_file(dir_.path(), messages, &error), 0) << error;

    set_test_identity("QXPR", "01", "1.00", 22);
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
    set_message_pending(false);
    heap_reset();
  }

  ReportFixture(const ReportFixture&) = delete;
  ReportFixture& operator=(const ReportFixture&) = delete;

  const std::string& directory() const { return dir_.path(); }
  std::string path(const std::string& name) const { return dir_.path() + name; }

  // Report output to the file OUT.TXT (named in lower case, as an operator
  // may type it), opened by begin_output.
  void output_to_file() {
    const std::string name = path("out.txt");
    ASSERT_EQ(write_file_bytes(path("OUT.TXT"), {}), 0);
    std::strcpy(output_state().file_name, name.c_str());
    set_output_destination(kDestinationFile);
    set_output_file_handle(kOutputFileChosen);
    ASSERT_EQ(begin_output(), 0);
  }
  // Closes the output file (the lines held back for it go out first) and
  // gives what it holds.
  std::string output_file_bytes() {
    write_report_file();
    if (output_file_open()) sys_close(output_file_handle());
    set_output_file_handle(kOutputFileChosen);
    return file_bytes(path("OUT.TXT"));
  }
  VirtualTerminal& terminal() { return station_.terminal(); }

  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code) { return ::message_shown(terminal().screen(), site, code); }
  // Whether the terminal was sent a message line with "site/code".
  bool output_shows(int site, int code) { return shows_message(terminal().output(), site, code); }
  void clear_message() { ::clear_message(); }

  static std::string file_bytes(const std::string& path) { return file_contents(path); }
  static bool no_file_open() { return ::no_file_open(); }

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
