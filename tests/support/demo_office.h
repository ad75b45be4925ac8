// The demo office for end-to-end tests: a fresh copy made by `qxkit demo`
// in a directory of its own, and stations started on it through the
// launcher under a pseudo-terminal, as `./qx demo` starts them (the
// installation directory as AUSER, AFILES and current directory, the
// build's bin directory as APROGS, printer 1 a file of the office).
//
//   DemoOffice office;
//   PtyDriver driver;
//   ASSERT_TRUE(office.start(driver, 10));            // TERMNO=10
//   ASSERT_TRUE(wait_for_row(driver, 22, "Select- Program 1 to 4"));
//
// What a test expects to see (the company's name, the station's working
// date and line characters) it reads back from the office's files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pty_driver.h"
#include "temp_dir.h"

class DemoOffice {
 public:
  DemoOffice();

  // The installation directory, ending in '/'.
  std::string directory() const { return dir_.path() + "office/"; }
  std::string file(const std::string& name) const { return directory() + name; }
  std::string printer_file() const { return file("printer1.txt"); }

  // Starts the launcher for terminal number terminal with the executable
  // and program given (the payroll menu by default); environment entries
  // "NAME=value" are added. Each station of a test needs its own terminal
  // number: the start-up probe files of stations in the same directories
  // must not meet.
  bool start(PtyDriver& driver, int terminal, const std::string& executable = "QXPR0002.EXE",
             const std::string& program = "QXPR0002.OVR",
             const std::vector<std::string>& environment = {});

  // The name in company 01's payroll company record.
  std::string company_name() const;
  // A text field (up to its NUL) and a byte of the station record of the
  // terminal last started.
  std::string station_text(int offset, int width) const;
  char station_byte(int offset) const;

  // `qxkit check` on the office: its exit code, and its report in *out.
  int check(std::string* out) const;

 private:
  TempDir dir_;
  int terminal_ = 0;
};

// Reads the program's output until row n shows text; false at the limit.
bool wait_for_row(PtyDriver& driver, int n, const std::string& text, int timeout_ms = 10000);
// Types keys, then waits until row 22 (the prompt row) shows text; the
// screen as it stands when it does not come.
::testing::AssertionResult typed_until_prompt(PtyDriver& driver, std::string_view keys,
                                              const std::string& text);
// Until text is nowhere on the screen.
bool wait_until_gone(PtyDriver& driver, const std::string& text, int timeout_ms = 10000);
// Until row n differs from before (or, with equal, is before again).
bool wait_for_row_change(PtyDriver& driver, int n, const std::string& before, bool equal = false,
                         int timeout_ms = 10000);
// Reads the program's output for about ms milliseconds.
void read_output_for(PtyDriver& driver, int ms);
