// The payroll menu of the launcher on a pseudo-terminal: its frame with the
// company, running a program and coming back to the menu when the program
// quits, leaving with Esc, F1, and what it says about programs that are not
// installed or not available for the company.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "demo_office.h"
#include "menu_session.h"
#include "pty_driver.h"
#include "station_fixture.h"
#include "system/station_config.h"

namespace {

// The demo office, with what these tests change in it.
class Installation : public DemoOffice {
 public:
  // A program number that company 01 may not use: its byte of the program
  // byte table (record 1 of the company file) becomes 0.
  void withdraw_program(int number) {
    std::fstream company(file("QXPR01DS.DAT"), std::ios::binary | std::ios::in | std::ios::out);
    company.seekp(216 + number);
    company.put(0);
  }
  void remove(const std::string& name) { EXPECT_EQ(unlink(file(name).c_str()), 0) << name; }
};

constexpr const char* kPrompt = "Select- Program 1 to 4, Esc to leave:";

TEST(LauncherMenuTest, ShowsTheFramedMenuWithTheCompany) {
  Installation installation;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 10, kPrompt));

  EXPECT_NE(driver.row(0).find("Payroll Menu"), std::string::npos) << driver.row(0);
  EXPECT_NE(driver.row(0).find("QXPR00:02.00 " + installation.station_text(station::kWorkingDate, 8)),
            std::string::npos)
      << driver.row(0);
  EXPECT_NE(driver.row(1).find(" 01-" + installation.company_name() + " "), std::string::npos)
      << driver.row(1);
  EXPECT_NE(driver.row(21).find("F1=Help"), std::string::npos) << driver.row(21);

  // The box in the station's line characters, its heading on the top line.
  const char h = installation.station_byte(station::kHorizontalLine);
  const char v = installation.station_byte(station::kVerticalLine);
  const std::string half(28, h);
  EXPECT_EQ(driver.row(3).substr(6, 68), installation.station_byte(station::kTopLeft) + half +
                                             " Programs " + half +
                                             installation.station_byte(station::kTopRight));
  EXPECT_EQ(driver.row(17).substr(6, 68), installation.station_byte(station::kBottomLeft) +
                                              std::string(66, h) +
                                              installation.station_byte(station::kBottomRight));
  for (int row = 4; row < 17; ++row) {
    EXPECT_EQ(driver.row(row)[6], v) << row;
    EXPECT_EQ(driver.row(row)[73], v) << row;
  }
  const struct {
    int row;
    const char* text;
  } lines[] = {
      {5, "1   Employee History"},      {6, "2   Tax Returns"},
      {7, "Type 1  wages, withholding"}, {11, "Type 5  wage base, one state tax code"},
      {12, "3   W-2's/1099's"},          {13, "4   System Defaults"},
      {15, "Esc Leave the system"},
  };
  for (const auto& line : lines) {
    EXPECT_NE(driver.row(line.row).find(line.text), std::string::npos)
        << line.text << "\n" << driver.screen_text();
  }
  leave_menu(driver);
}

TEST(LauncherMenuTest, AProgramChosenRunsAndItsQuitComesBackToTheMenu) {
  Installation installation;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 11, kPrompt));
  const std::string company = " 01-" + installation.company_name() + " ";

  // By number and by first letter; Quit in each program's menu comes back.
  const struct {
    const char* key;
    const char* title;
  } choices[] = {{"1", "Employee History"}, {"t", "Tax Returns"}, {"3", "W-2's/1099's"},
                 {"S", "System Defaults"}};
  for (const auto& choice : choices) {
    driver.type(choice.key);
    ASSERT_TRUE(wait_for_row(driver, 0, choice.title)) << driver.screen_text();
    ASSERT_TRUE(wait_for_row(driver, 22, "Select- Quit,")) << driver.screen_text();
    EXPECT_NE(driver.row(1).find(company), std::string::npos) << driver.row(1);
    driver.type("Q\r");
    ASSERT_TRUE(wait_for_row(driver, 0, "Payroll Menu")) << choice.title << "\n" << driver.screen_text();
    ASSERT_TRUE(wait_for_row(driver, 22, kPrompt)) << driver.screen_text();
    // The way back names nothing as missing.
    EXPECT_EQ(driver.row(23).find_first_not_of(' '), std::string::npos) << driver.row(23);
  }
  leave_menu(driver);
}

TEST(LauncherMenuTest, NamesWhatIsNotInstalledAndOffersTheMenu) {
  const struct {
    const char* executable;
    const char* program;
    const char* said;
  } cases[] = {
      {"QXPR0802.EXE", "QXPR1902.OVR", "QXPR1902.OVR (QXPR0802.EXE) is not installed."},
      {"QXGL0002.EXE", "QXGL1102.OVR", "QXGL1102.OVR (QXGL0002.EXE) is not installed."},
      {"QXALL.EXE", "QXALL.OVR",
       "The product menu (QXALL.EXE) is not installed; this is the payroll menu."},
  };
  int terminal = 12;
  for (const auto& c : cases) {
    Installation installation;
      PtyDriver driver;
    ASSERT_TRUE(installation.start(driver, terminal++, c.executable, c.program));
    ASSERT_TRUE(wait_for_row(driver, 22, kPrompt)) << driver.screen_text();
    EXPECT_NE(driver.row(23).find(c.said), std::string::npos) << c.program << "\n" << driver.row(23);
    EXPECT_NE(driver.row(0).find("Payroll Menu"), std::string::npos);
    // The notice goes with the next key.
    driver.type("x");
    EXPECT_TRUE(wait_until_gone(driver, c.said)) << driver.row(23);
    driver.type(xterm_keys::kEsc);
    EXPECT_EQ(driver.wait_exit(), 0) << c.program;
  }
}

TEST(LauncherMenuTest, AProgramTheCompanyMayNotUseIsRefusedOnTheMenu) {
  Installation installation;
  installation.withdraw_program(25);
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 15, kPrompt));
  driver.type("2");
  ASSERT_TRUE(wait_for_row(driver, 23, "Tax Returns is not available for company 01."))
      << driver.screen_text();
  EXPECT_NE(driver.row(0).find("Payroll Menu"), std::string::npos);
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 0);
}


TEST(LauncherMenuTest, F1ShowsTheMenusHelp) {
  Installation installation;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 16, kPrompt));
  const std::string item = driver.row(5);
  driver.type(xterm_keys::kF1);
  // The help window covers the menu's first item; any key closes it.
  EXPECT_TRUE(wait_for_row_change(driver, 5, item)) << driver.screen_text();
  driver.type(" ");
  EXPECT_TRUE(wait_for_row_change(driver, 5, item, true)) << driver.screen_text();
  leave_menu(driver);
}

TEST(LauncherMenuTest, F1WithoutTheModulesHelpFileShowsTheMenusOwnHelp) {
  Installation installation;
  installation.remove("QXPRHELP.DAT");
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 17, kPrompt));
  const std::string item = driver.row(5);
  driver.type(xterm_keys::kF1);
  // First the message that names the missing file, then the help.
  ASSERT_TRUE(driver.wait_for_text("QXPRHELP.DAT")) << driver.screen_text();
  driver.type(" ");
  ASSERT_TRUE(driver.wait_for_text("The payroll menu starts the payroll programs."))
      << driver.screen_text();
  driver.type(" ");
  EXPECT_TRUE(wait_until_gone(driver, "The payroll menu starts")) << driver.screen_text();
  EXPECT_TRUE(wait_for_row_change(driver, 5, item, true)) << driver.screen_text();
  leave_menu(driver);
}

TEST(LauncherMenuTest, TheNavigationPromptsModuleMenuIsThisMenu) {
  Installation installation;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(installation, driver, 18, kPrompt));
  driver.type(xterm_keys::kCtrlZ);
  ASSERT_TRUE(wait_for_row(driver, 23, "Abort exit, Quit, Product menu, Module menu:"))
      << driver.screen_text();
  driver.type("m");
  ASSERT_TRUE(wait_until_gone(driver, "Abort exit, Quit")) << driver.screen_text();
  ASSERT_TRUE(wait_for_row(driver, 22, kPrompt)) << driver.screen_text();
  EXPECT_NE(driver.row(0).find("Payroll Menu"), std::string::npos);
  // Quit there leaves the system in order.
  driver.type(xterm_keys::kCtrlZ);
  ASSERT_TRUE(wait_for_row(driver, 23, "Abort exit, Quit, Product menu, Module menu:"));
  driver.type("q");
  EXPECT_EQ(driver.wait_exit(), 0);
}

}  // namespace
