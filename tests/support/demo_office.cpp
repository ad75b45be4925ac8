/*
 * Makes an office directory with the qxkit tool, starts stations in it under a pseudo-terminal,
 * and reads the office's files and the station's screen back for tests. The constructor fills the
 * directory that the other methods work on. start() also records the terminal number by which
 * station_text() and station_byte() pick their record, so it comes before them. The wait functions
 * look at the screen and call read_output_for() by turns until the condition holds or the time is
 * used up.
 */
#include "demo_office.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "system/station_config.h"

namespace {

const std::string kBin = std::string(QX_BIN_DIR) + "/";
constexpr int kCompanyRecordLength = 216;
constexpr int kCompanyName = 3;
constexpr int kStepMs = 20;

// Runs a shell command; its output in *out. The exit code, or -1.
int run(const std::string& command, std::string* out) {
  // popen gives only the command's standard output, so callers add 2>&1 to get error messages too.
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  // A command ended by a signal has no exit code and yields -1, as a failed popen does.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

DemoOffice::DemoOffice() {
  std::string out;
  const std::string command = "\"" + kBin + "qxkit\" demo \"" + directory() + "\" 2>&1";
  // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
  // not allow. The test goes on after a failure here.
  EXPECT_EQ(run(command, &out), 0) << command << "\n" << out;
}

bool DemoOffice::start(PtyDriver& driver, int terminal, const std::string& executable,
                       const std::string& program, const std::vector<std::string>& environment) {
  terminal_ = terminal;
  std::vector<std::string> env = {"AUSER=" + directory(), "AFILES=" + directory(),
                                  "APROGS=" + kBin, "TERMNO=" + std::to_string(terminal),
                                  "QXPRINTER1=" + printer_file()};
  env.insert(env.end(), environment.begin(), environment.end());
  // The station runs in the installation directory, as ./qx demo runs it:
  // the child takes the current directory with it.
  char saved[4096];
  if (getcwd(saved, sizeof saved) == nullptr) return false;
  if (chdir(directory().c_str()) != 0) return false;
  const bool started = driver.start(kBin + "QXALLC.EXE", {executable, program}, env);
  // The current directory belongs to the whole test process, so it is put back whether or not the
  // station started.
  if (chdir(saved) != 0) return false;
  return started;
}

std::string DemoOffice::company_name() const {
  const std::string record = file_contents(file("QXPR01DS.DAT")).substr(0, kCompanyRecordLength);
  // The name ends at its NUL: with one at offset 23, 20 bytes are taken from offset 3. Without a
  // NUL the rest of the record is taken.
  return record.substr(kCompanyName, record.find('\0', kCompanyName) - kCompanyName);
}

std::string DemoOffice::station_text(int offset, int width) const {
  // Terminal 10's record begins at 11 * kStationRecordLength.
  const std::string record =
      file_contents(file("UTCONFIG.DAT"))
          .substr(static_cast<size_t>(terminal_ + 1) * kStationRecordLength, kStationRecordLength);
  const std::string text = record.substr(static_cast<size_t>(offset), static_cast<size_t>(width));
  return text.substr(0, text.find('\0'));
}

// A NUL byte comes back from station_text() as empty text and is turned into '\0' again here.
char DemoOffice::station_byte(int offset) const {
  const std::string text = station_text(offset, 1);
  return text.empty() ? '\0' : text[0];
}

int DemoOffice::check(std::string* out) const {
  return run("\"" + kBin + "qxkit\" check \"" + directory() + "\" 2>&1", out);
}

void read_output_for(PtyDriver& driver, int ms) {
  // Waiting for a text no screen shows reads the output meanwhile.
  driver.wait_for_text("\x01", ms);
}

// Time is counted in steps, not by a clock: 10000 ms makes at most 500 looks. A limit of 0 returns
// false without a look.
bool wait_for_row(PtyDriver& driver, int n, const std::string& text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += kStepMs) {
    if (driver.row(n).find(text) != std::string::npos) return true;
    read_output_for(driver, kStepMs);
  }
  return false;
}

::testing::AssertionResult typed_until_prompt(PtyDriver& driver, std::string_view keys,
                                              const std::string& text) {
  driver.type(keys);
  // Text that row 22 shows already at the first look counts as success.
  if (wait_for_row(driver, 22, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row 22 never showed \"" << text << "\"\n"
                                       << driver.screen_text();
}

bool wait_until_gone(PtyDriver& driver, const std::string& text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += kStepMs) {
    if (driver.screen_text().find(text) == std::string::npos) return true;
    read_output_for(driver, kStepMs);
  }
  return false;
}

bool wait_for_row_change(PtyDriver& driver, int n, const std::string& before, bool equal,
                         int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += kStepMs) {
    // With equal false, a row that differs gives false == false and ends the wait; with equal
    // true, only a matching row does.
    if ((driver.row(n) == before) == equal) return true;
    read_output_for(driver, kStepMs);
  }
  return false;
}
