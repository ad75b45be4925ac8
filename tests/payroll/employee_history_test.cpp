// Employee History through the virtual terminal: the program runs from the
// dispatcher, is driven by typed keys, and the chains it left in the files
// are read back and checked link by link once it has quit.
#include "payroll/employee_history.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "employee_history_fixture.h"

namespace {

constexpr int kProgram = 22;  // its screens and reports

// Up from the first field backs out of a screen.
const std::string kEsc = xterm_keys::kUp;

// Keys that add entries for the employee found by the typed key: each
// entry is date, description; then back out to the menu.
std::string add_keys(const std::string& key, const std::vector<std::pair<std::string, std::string>>& entries,
                     bool sure = true) {
  std::string keys = "A\r" + key + "\r";
  for (const auto& [date, text] : entries) {
    keys += date + "\r" + text + "\r";
    if (sure) keys += "Y\r";
  }
  return keys + kEsc + kEsc;
}

std::vector<std::string> descriptions(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> texts;
  for (const HistoryEntry& e : entries) texts.push_back(e.description);
  return texts;
}

TEST(EmployeeHistory, AddKeepsChainInDateOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"ascending", {{"01/02/95", "Hired"}, {"06/01/95", "Raise"}}, {"Hired", "Raise"}},
      {"new first", {{"06/01/95", "Raise"}, {"01/02/95", "Hired"}}, {"Hired", "Raise"}},
      {"middle", {{"01/02/95", "Hired"}, {"09/01/95", "Promoted"}, {"06/01/95", "Raise"}},
       {"Hired", "Raise", "Promoted"}},
      {"same date keeps order", {{"03/03/95", "First"}, {"03/03/95", "Second"}, {"01/01/95", "Zero"}},
       {"Zero", "First", "Second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmployeeHistoryFixture fx;
    const int32_t employee = fx.add_employee("E100", "Baker, Ann");
    fx.add_employee("E200", "Cole, Ben");
    fx.vt().type(add_keys("E1", c.entries) + "Q\r");
    EXPECT_EQ(fx.run(), fx.module_menu());
    std::string broken;
    const auto entries = fx.chain(employee, &broken);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(descriptions(entries), c.expected);
  }
}

TEST(EmployeeHistory, ChangeMovesEntryToItsNewDate) {
  EmployeeHistoryFixture fx;
  const int32_t employee = fx.add_employee("E100", "Baker, Ann");
  // Change line 1 (Hired) to a date after Raise; then quit.
  fx.vt().type(add_keys("E1", {{"01/02/95", "Hired"}, {"06/01/95", "Raise"}}) + "C\r" + "E1\r" +
               "1\r" + "12/01/95\r" + "Rehired\r" + "Y\r" + kEsc + kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  std::string broken;
  const auto entries = fx.chain(employee, &broken);
  EXPECT_EQ(broken, "");
  ASSERT_EQ(descriptions(entries), (std::vector<std::string>{"Raise", "Rehired"}));
  EXPECT_EQ(entries[1].day, day_of("12/01/95"));
  EXPECT_EQ(fx.history_records_in_use(), 2);
}

// The record freed by taking line 1 out comes straight back for the
// changed entry: the page then shows the chain as it now stands.
TEST(EmployeeHistory, ChangeOfLineOneShowsTheWholeChainAgain) {
  struct Case {
    const char* name;
    std::string date;
    std::string text;
    std::vector<std::string> page;
  };
  const std::vector<Case> cases = {
      {"moved to the end", "01/09/95", "A2", {"B", "C", "A2"}},
      {"moved between", "01/04/95", "A2", {"B", "A2", "C"}},
      {"description only", "01/01/95", "A2", {"A2", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmployeeHistoryFixture fx;
    const int32_t employee = fx.add_employee("E100", "Baker, Ann");
    fx.vt().type(add_keys("E1", {{"01/01/95", "A"}, {"01/03/95", "B"}, {"01/05/95", "C"}}) +
                 "C\r" + "E1\r" + "1\r" + c.date + "\r" + c.text + "\r" + "Y\r");
    fx.vt().screenshot();
    fx.vt().type(kEsc + kEsc + "Q\r");
    EXPECT_EQ(fx.run(), fx.module_menu());
    std::string broken;
    const auto entries = fx.chain(employee, &broken);
    EXPECT_EQ(broken, "");
    ASSERT_EQ(descriptions(entries), c.page);
    // The changed entry took the record that line 1 had.
    EXPECT_EQ(fx.history_records_in_use(), 3);
    ASSERT_EQ(fx.vt().shots(), 1u);
    for (size_t i = 0; i < c.page.size(); ++i) {
      EXPECT_EQ(fx.listed(0, static_cast<int>(i + 1)), c.page[i]) << "line " << i + 1;
    }
    EXPECT_EQ(fx.listed(0, 4), "");
  }
}

TEST(EmployeeHistory, DeleteRelinksNeighbours) {
  struct Case {
    const char* name;
    int entries;
    std::string line;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"only entry", 1, "1", {}},
      {"first", 3, "1", {"B", "C"}},
      {"middle", 3, "2", {"A", "C"}},
      {"last", 3, "3", {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmployeeHistoryFixture fx;
    const int32_t employee = fx.add_employee("E100", "Baker, Ann");
    std::vector<std::pair<std::string, std::string>> entries;
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < c.entries; ++i) {
      entries.push_back({"01/0" + std::to_string(i + 1) + "/95", names[i]});
    }
    fx.vt().type(add_keys("E1", entries) + fx.delete_choice() + "E1\r" + c.line + "\r" + "Y\r");
    fx.vt().screenshot();
    fx.vt().type(kEsc + kEsc + "Q\r");
    EXPECT_EQ(fx.run(), fx.module_menu());
    std::string broken;
    EXPECT_EQ(descriptions(fx.chain(employee, &broken)), c.expected);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(fx.history_records_in_use(), static_cast<int>(c.expected.size()));
    // The page is shown again from the entry that was on line 1, or the
    // one after it.
    EXPECT_EQ(fx.listed(0, 1), c.expected.empty() ? "" : c.expected[0]);
  }
}

TEST(EmployeeHistory, LinePromptRefusesBadLinesAndSureOffWritesWithoutAsking) {
  EmployeeHistoryFixture fx;
  const int32_t employee = fx.add_employee("E100", "Baker, Ann");
  // Sure off (T), then add without Y; delete: line 5 is empty, 9 is
  // outside the page, both refused with 62; line 1 deleted at once.
  fx.vt().type("T\r");
  fx.vt().screenshot();
  fx.vt().type(add_keys("E1", {{"01/02/95", "Hired"}, {"06/01/95", "Raise"}}, false) +
               fx.delete_choice() + "E1\r" + "5\r" + "9\r" + "1\r" + kEsc + kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  EXPECT_NE(fx.vt().shot(0, 22).find("Turn Sure On"), std::string::npos) << fx.vt().shot(0, 22);
  EXPECT_TRUE(fx.message_shown(kMessageBadLine));
  std::string broken;
  EXPECT_EQ(descriptions(fx.chain(employee, &broken)), (std::vector<std::string>{"Raise"}));
  EXPECT_EQ(broken, "");
}

TEST(EmployeeHistory, ConfirmNoWritesNothing) {
  EmployeeHistoryFixture fx;
  const int32_t employee = fx.add_employee("E100", "Baker, Ann");
  fx.vt().type("A\rE1\r01/02/95\rHired\rN\r" + kEsc + kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  std::string broken;
  EXPECT_TRUE(fx.chain(employee, &broken).empty());
  EXPECT_EQ(fx.history_records_in_use(), 0);
}

TEST(EmployeeHistory, ViewPagesAndWraps) {
  EmployeeHistoryFixture fx;
  fx.add_employee("E100", "Baker, Ann");
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 1; i <= 9; ++i) entries.push_back({"01/0" + std::to_string(i) + "/95", "N" + std::to_string(i)});
  fx.vt().type(add_keys("E1", entries) + "V\rE1\r");
  fx.vt().screenshot();
  fx.vt().type("R\r");
  fx.vt().screenshot();
  fx.vt().type("R\r");
  fx.vt().screenshot();
  fx.vt().type("3\r" + kEsc + kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  ASSERT_EQ(fx.vt().shots(), 3u);
  EXPECT_EQ(fx.listed(0, 1), "N1");
  EXPECT_EQ(fx.listed(0, 8), "N8");
  EXPECT_EQ(fx.listed(1, 1), "N9");
  EXPECT_EQ(fx.listed(1, 2), "");
  EXPECT_EQ(fx.listed(2, 1), "N1");
  EXPECT_TRUE(fx.message_shown(kMessageBadLine));
}

TEST(EmployeeHistory, LookUpByBlankAndUnknownKey) {
  EmployeeHistoryFixture fx;
  fx.add_employee("E100", "Baker, Ann");
  const int32_t second = fx.add_employee("E200", "Cole, Ben");
  // E1 finds E100; a blank entry then moves to E200; X9 finds nothing.
  fx.vt().type("A\rE1\r" + kEsc + " \r" + "03/03/95\rSecond\rY\r" + kEsc + "X9\r" + kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  EXPECT_TRUE(fx.message_shown(kMessageNoEmployee));
  std::string broken;
  EXPECT_EQ(descriptions(fx.chain(second, &broken)), (std::vector<std::string>{"Second"}));
}

TEST(EmployeeHistory, PrintListsEntriesInRange) {
  EmployeeHistoryFixture fx;
  fx.add_employee("E100", "Baker, Ann");
  fx.add_employee("E200", "Cole, Ben");
  fx.add_employee("E300", "Dunn, Cy");
  const std::string out = fx.payroll.directory() + "hist.txt";
  const std::string written = fx.payroll.directory() + "HIST.TXT";
  // Entries for E100 and E300 (one of them on the last day of the range,
  // one the day after it); E200 has none.
  fx.vt().type(add_keys("E1", {{"01/02/95", "Hired"}, {"06/01/95", "Raise"}}) +
               add_keys("E3", {{"03/03/96", "Moved"}, {"12/31/99", "Edge"}, {"01.01.00", "Late"}}) +
               "P\r1\r" + "\r" + "\r\r01/01/90\r\r" + "\r\r" + "F\r" + out + "\r" + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  std::ifstream in(written);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\f')) {
      line.pop_back();
    }
    lines.push_back(line);
  }
  // The page heading, then the body: an employee line (its number in the
  // number's column) before the entry lines (their descriptions) of that
  // employee, in the places of the installation's report layout.
  const size_t heading = static_cast<size_t>(report_section_lines(kProgram, 1, 1));
  ASSERT_GT(heading, 0u);
  ASSERT_GE(lines.size(), heading);
  EXPECT_NE(lines[0].find("Page"), std::string::npos) << lines[0];
  const ReportPlace number =
      report_place(kProgram, 1, 2, history_field::kEmployeeNumber, kHistoryEmployeeFile);
  const ReportPlace description =
      report_place(kProgram, 1, 3, history_field::kDescription, kHistoryFile);
  ASSERT_GE(number.line, 1);
  ASSERT_GE(description.line, 1);
  auto column = [](const std::string& line, const ReportPlace& place) {
    std::string text = line.size() > static_cast<size_t>(place.column)
                           ? line.substr(static_cast<size_t>(place.column),
                                         static_cast<size_t>(place.width))
                           : std::string();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::vector<std::string> body;
  for (size_t i = heading; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::string employee = column(lines[i], number);
    body.push_back(employee.empty() ? column(lines[i], description) : employee);
  }
  EXPECT_EQ(body, (std::vector<std::string>{"E100", "Hired", "Raise", "E300", "Moved", "Edge"}));
}

TEST(EmployeeHistory, EmployeeHeldByAnotherStationIsRefused) {
  EmployeeHistoryFixture fx;
  const int32_t employee = fx.add_employee("E100", "Baker, Ann");
  fx.hold_employee_lock(employee);
  // Add refuses the locked employee (6) and asks for an employee again.
  fx.vt().type("A\rE1\r");
  fx.vt().screenshot();
  fx.vt().type(kEsc + "Q\r");
  EXPECT_EQ(fx.run(), fx.module_menu());
  EXPECT_NE(fx.vt().shot(0, 23).find(":0/6 -"), std::string::npos) << fx.vt().shot(0, 23);
  EXPECT_EQ(fx.vt().shot(0, 22).substr(0, 12), "Add Selected");
}

}  // namespace
