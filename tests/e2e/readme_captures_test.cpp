// The screens the README shows are taken from the real programs: this test
// makes a demo installation, runs the launcher on a pseudo-terminal, and
// compares the payroll menu and Employee History's screen (viewing the
// first employee) with
// docs/captures/*.txt and with the copies in README.md. When the screens
// change, run tools/readme_captures.sh (this test with QX_UPDATE_CAPTURES=1),
// which writes the captures and the README's copies anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "demo_office.h"
#include "pty_driver.h"
#include "system/terminal.h"

namespace {

const std::string kSource = std::string(QX_SOURCE_DIR) + "/";

// The screen as a reader sees it: rows 0 to 23, trailing blanks cut, the
// station's code page 437 line characters as UTF-8.
std::string capture(PtyDriver& driver) {
  std::string text;
  for (int r = 0; r < 24; ++r) {
    std::string row = driver.row(r);
    row.erase(row.find_last_not_of(' ') + 1);
    for (const char c : row) {
      char encoded[4];
      text.append(encoded, static_cast<size_t>(cp437_to_utf8(static_cast<uint8_t>(c), encoded)));
    }
    text += '\n';
  }
  return text;
}

// The README's copy of a capture: the fenced block after the line
// "<!-- capture NAME -->".
const std::string kFence = "```text\n";

size_t block_start(const std::string& readme, const std::string& name) {
  const size_t marker = readme.find("<!-- capture " + name + " -->\n");
  if (marker == std::string::npos) return std::string::npos;
  const size_t fence = readme.find(kFence, marker);
  return fence == std::string::npos ? fence : fence + kFence.size();
}

std::string readme_copy(const std::string& readme, const std::string& name) {
  const size_t start = block_start(readme, name);
  if (start == std::string::npos) return "(no capture " + name + " in README.md)";
  const size_t end = readme.find("```", start);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void replace_readme_copy(std::string* readme, const std::string& name, const std::string& text) {
  const size_t start = block_start(*readme, name);
  ASSERT_NE(start, std::string::npos) << "README.md has no marker for " << name;
  const size_t end = readme->find("```", start);
  ASSERT_NE(end, std::string::npos);
  readme->replace(start, end - start, text);
}

TEST(ReadmeCapturesTest, TheReadmeShowsTheScreensAsTheProgramsDrawThem) {
  DemoOffice office;
  PtyDriver driver;
  ASSERT_TRUE(office.start(driver, 3));

  ASSERT_TRUE(wait_for_row(driver, 22, "Select- Program 1 to 4")) << driver.screen_text();
  const std::string menu = capture(driver);
  // Employee History, viewing the first employee's entries: View, and
  // Enter on the empty look-up for the first employee.
  driver.type("1");
  ASSERT_TRUE(wait_for_row(driver, 0, "Employee History")) << driver.screen_text();
  ASSERT_TRUE(wait_for_row(driver, 22, "Select- Quit,")) << driver.screen_text();
  driver.type("V\r");
  ASSERT_TRUE(wait_for_row(driver, 22, "View Selected.")) << driver.screen_text();
  const std::string empty_list = driver.row(5);
  driver.type("\r");
  ASSERT_TRUE(wait_for_row_change(driver, 5, empty_list)) << driver.screen_text();
  const std::string history = capture(driver);
  // Up leaves the line prompt, then the look-up.
  driver.type("\x1b[A");
  driver.type("\x1b[A");
  ASSERT_TRUE(wait_for_row(driver, 22, "Select- Quit,")) << driver.screen_text();
  driver.type("Q\r");
  ASSERT_TRUE(wait_for_row(driver, 0, "Payroll Menu")) << driver.screen_text();
  driver.type("\x1b");
  EXPECT_EQ(driver.wait_exit(), 0);

  const struct {
    const char* name;
    const std::string& text;
  } captures[] = {{"payroll_menu", menu}, {"employee_history", history}};
  const std::string readme_path = kSource + "README.md";
  std::string readme = file_contents(readme_path);
  if (std::getenv("QX_UPDATE_CAPTURES") != nullptr) {
    for (const auto& c : captures) {
      std::ofstream(kSource + "docs/captures/" + c.name + ".txt", std::ios::binary) << c.text;
      replace_readme_copy(&readme, c.name, c.text);
    }
    std::ofstream(readme_path, std::ios::binary) << readme;
    return;
  }
  for (const auto& c : captures) {
    EXPECT_EQ(file_contents(kSource + "docs/captures/" + c.name + ".txt"), c.text)
        << "docs/captures/" << c.name << ".txt is stale: run tools/readme_captures.sh";
    EXPECT_EQ(readme_copy(readme, c.name), c.text)
        << "README.md's copy of " << c.name << " is stale: run tools/readme_captures.sh";
  }
}

}  // namespace
