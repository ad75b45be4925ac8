// A clerk's day on a fresh copy of the demo office, through the launcher on
// a pseudo-terminal: Employee History add, change, view and print; a Tax
// Return of type 1 for the quarter to a file, its figures checked against
// figures computed here from the office's record bytes; the W-2's to a
// file; a System Defaults change still there when the station starts
// again; F1 on a field; a failing look-up showing its message's text. After
// each, the kit's check finds the office sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "definitions_source.h"
#include "demo_office.h"
#include "forms/messages.h"
#include "menu_session.h"
#include "payroll_records.h"
#include "pty_driver.h"
#include "station_fixture.h"
#include "system/bytes.h"

namespace {

constexpr const char* kHistoryMenu = "Select- Quit,Add,Change,Delete,View,Print,Turn Sure";
constexpr const char* kPayrollMenu = "Select- Program 1 to 4";
constexpr const char* kOutputPrompt = "Select- Screen,Printer,Compressed,Aux Port,File,Mode";

void expect_sound(const DemoOffice& office) {
  std::string report;
  EXPECT_EQ(office.check(&report), 0) << report;
}

// Types Enter until row 22 shows text: the fields of a dialog taken as they
// stand. False when it did not come after limit fields.
bool enter_until_prompt(PtyDriver& driver, const std::string& text, int limit = 30) {
  for (int i = 0; i < limit; ++i) {
    read_output_for(driver, 100);
    if (driver.row(22).find(text) != std::string::npos) return true;
    driver.type("\r");
  }
  return wait_for_row(driver, 22, text, 1000);
}

// Answers the output question with a file of the office; returns when the
// program's menu is back (its prompt on row 22).
bool print_to_file(PtyDriver& driver, const std::string& name, const std::string& menu) {
  if (!wait_for_row(driver, 22, kOutputPrompt)) return false;
  driver.type("F\r");
  if (!wait_for_row(driver, 22, "File Name")) return false;
  driver.type(name + "\r");
  return wait_for_row(driver, 22, menu, 30000);
}

// The row (5 to 12) of Employee History's entry list that shows text, or -1.
int list_row(PtyDriver& driver, const std::string& text) {
  for (int row = 5; row <= 12; ++row) {
    if (driver.row(row).find(text) != std::string::npos) return row;
  }
  return -1;
}

bool wait_for_list_text(PtyDriver& driver, const std::string& text) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (list_row(driver, text) >= 0) return true;
    read_output_for(driver, 20);
  }
  return false;
}

TEST(DemoOfficeTest, EmployeeHistoryAddChangeViewAndPrint) {
  DemoOffice office;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 4, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "1", kHistoryMenu));

  // Add: Enter on the empty look-up takes the first employee.
  ASSERT_TRUE(typed_until_prompt(driver, "A\r", "Add Selected."));
  const std::string no_employee = driver.row(2);
  driver.type("\r");
  ASSERT_TRUE(wait_for_row_change(driver, 2, no_employee)) << driver.screen_text();
  const std::string employee_row = driver.row(2);
  const size_t label = employee_row.find("Employee No: ");
  ASSERT_NE(label, std::string::npos) << employee_row;
  std::istringstream after_label(employee_row.substr(label + 13));
  std::string employee;
  after_label >> employee;
  driver.type("07/04/96\r");
  ASSERT_TRUE(typed_until_prompt(driver, "Promoted to yard foreman\r", "ARE YOU SURE"));
  driver.type("Y\r");
  ASSERT_TRUE(wait_for_list_text(driver, "07/04/96  Promoted to yard foreman")) << driver.screen_text();
  driver.type(xterm_keys::kUp);
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, kHistoryMenu));

  // Change the entry: its line, a later date, a new description.
  ASSERT_TRUE(typed_until_prompt(driver, "C\r", "Change Selected."));
  driver.type(xterm_keys::kF7);
  driver.type(employee + "\r");
  ASSERT_TRUE(wait_for_list_text(driver, "Promoted to yard foreman")) << driver.screen_text();
  EXPECT_EQ(driver.row(2), employee_row);
  const int line = list_row(driver, "Promoted to yard foreman") - 4;
  driver.type(std::to_string(line) + "\r");
  ASSERT_TRUE(wait_for_row(driver, 15, "Promoted to yard foreman")) << driver.screen_text();
  driver.type("07/08/96\r");
  driver.type(xterm_keys::kF7);
  ASSERT_TRUE(typed_until_prompt(driver, "Promoted to yard manager\r", "ARE YOU SURE"));
  driver.type("Y\r");
  ASSERT_TRUE(wait_for_list_text(driver, "07/08/96  Promoted to yard manager")) << driver.screen_text();
  EXPECT_EQ(list_row(driver, "yard foreman"), -1) << driver.screen_text();
  driver.type(xterm_keys::kUp);
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, kHistoryMenu));

  // View shows the changed entry.
  ASSERT_TRUE(typed_until_prompt(driver, "V\r", "View Selected."));
  driver.type(xterm_keys::kF7);
  driver.type(employee + "\r");
  ASSERT_TRUE(wait_for_list_text(driver, "07/08/96  Promoted to yard manager")) << driver.screen_text();
  driver.type(xterm_keys::kUp);
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, kHistoryMenu));

  // Print every employee's entries to a file.
  ASSERT_TRUE(typed_until_prompt(driver, "P\r", "Print Selected."));
  ASSERT_TRUE(enter_until_prompt(driver, kOutputPrompt)) << driver.screen_text();
  ASSERT_TRUE(print_to_file(driver, "history.txt", kHistoryMenu)) << driver.screen_text();
  const std::string printed = file_contents(office.file("HISTORY.TXT"));
  EXPECT_NE(printed.find("07/08/96  Promoted to yard manager"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("yard foreman"), std::string::npos) << printed;
  EXPECT_NE(printed.find(office.company_name()), std::string::npos) << printed;

  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);
  expect_sound(office);
}

// The office's payroll files read through the data dictionary: a field of
// record r of a file, as its storage type gives it.
class PayrollRecords {
 public:
  explicit PayrollRecords(const DemoOffice& office)
      : office_(office), dictionary_(installation_dictionary("QXPR")) {
    EXPECT_FALSE(dictionary_.files.empty()) << "the payroll dictionary did not load";
  }

  int32_t highest(int file) { return get_be32s(bytes(file, 0) + 12); }
  bool in_use(int file, int32_t r) {
    const uint8_t* record = bytes(file, r);
    return std::any_of(record, record + 6, [](uint8_t b) { return b != 0xFF; });
  }
  double number(int file, int record_type, int field, int32_t r) {
    const DictionaryField* f = dictionary_.field(file, record_type, field);
    EXPECT_NE(f, nullptr) << "file " << file << " field " << field;
    if (f == nullptr) return 0;
    const uint8_t* at = bytes(file, r) + f->offset;
    switch (f->storage_type) {
      case 'D': {
        double value;
        std::memcpy(&value, at, sizeof value);
        return value;
      }
      case 'I': return static_cast<int16_t>(get_be16(at));
      case 'J':
      case 'L': return get_be32s(at);
      default: return at[0];
    }
  }
  std::string text(int file, int record_type, int field, int32_t r) {
    const DictionaryField* f = dictionary_.field(file, record_type, field);
    EXPECT_NE(f, nullptr) << "file " << file << " field " << field;
    if (f == nullptr) return "";
    std::string value(reinterpret_cast<const char*>(bytes(file, r) + f->offset), f->length);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }

 private:
  const uint8_t* bytes(int file, int32_t r) {
    auto [it, added] = files_.try_emplace(file);
    if (added) it->second = file_contents(office_.file("data/" + dictionary_.file_name(file)));
    const size_t length = dictionary_.file(file)->records.record_length;
    static const std::vector<uint8_t> none(65536, 0xFF);
    const size_t at = static_cast<size_t>(r) * length;
    if (at + length > it->second.size()) return none.data();
    return reinterpret_cast<const uint8_t*>(it->second.data() + at);
  }

  const DemoOffice& office_;
  const Dictionary& dictionary_;
  std::map<int, std::string> files_;
};

double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

std::string money(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Report type 1 for the quarter (period 2) with a wage limit no one
// reaches, supplementary amounts and the shortfall left out and no
// allocation: what the return's lines and totals must say.
struct QuarterReturn {
  struct Line {
    std::string number;
    double wages = 0, withheld = 0, taxable = 0;
  };
  std::vector<Line> lines;
  double wages = 0, withheld = 0, taxable = 0;
  int decimals = 2;  // of class 2, the taxes
};

QuarterReturn quarter_return(PayrollRecords& db) {
  constexpr int kEmployees = 1, kEarningsCodes = 5, kDeductionCodes = 6, kDeductions = 16,
                kEarnings = 17;
  const int decimals = static_cast<int>(db.number(kEmployees, 1, 29, 0));  // class 2
  const bool benefits = db.text(kEmployees, 1, 370, 0) == "Y";
  std::vector<std::pair<int, int>> benefit_list;  // deduction code, flags
  for (int i = 0; i < 10; ++i) {
    benefit_list.push_back({static_cast<int>(db.number(kEmployees, 1, 371 + 2 * i, 0)),
                            static_cast<int>(db.number(kEmployees, 1, 372 + 2 * i, 0))});
  }
  QuarterReturn result;
  result.decimals = decimals;
  for (int32_t e = 1; e <= db.highest(kEmployees); ++e) {
    if (!db.in_use(kEmployees, e)) continue;
    const std::string status = db.text(kEmployees, 2, 43, e);
    if (status != "A" && status != "I") continue;
    QuarterReturn::Line line;
    line.number = db.text(kEmployees, 2, 16, e);
    for (int32_t r = static_cast<int32_t>(db.number(kEmployees, 2, 10, e)); r > 0;
         r = static_cast<int32_t>(db.number(kEarnings, 2, 6, r))) {
      const double amount = db.number(kEarnings, 2, 318, r);
      line.wages += amount;
      line.taxable += amount;
      const int code = static_cast<int>(db.number(kEarnings, 2, 309, r));
      for (int k = 0; k < 10; ++k) {
        const int excluded = static_cast<int>(db.number(kEarningsCodes, 2, 121 + k, code));
        if (excluded != 0 && db.number(kDeductionCodes, 2, 333, excluded) == 2) {
          line.taxable -= amount;
          break;
        }
      }
    }
    line.taxable -= db.number(kEmployees, 2, 99, e);  // the supplementary amount is left out
    if (line.taxable < 0) line.taxable = 0;
    result.taxable += line.taxable;
    for (int32_t r = static_cast<int32_t>(db.number(kEmployees, 2, 8, e)); r > 0;
         r = static_cast<int32_t>(db.number(kDeductions, 2, 6, r))) {
      const int code = static_cast<int>(db.number(kDeductions, 2, 294, r));
      const double amount = db.number(kDeductions, 2, 297, r);
      if (db.number(kDeductionCodes, 2, 333, code) == 1) {
        line.withheld = round_to(line.withheld + amount, decimals);
        result.withheld = round_to(result.withheld + amount, decimals);
      }
      if (!benefits) continue;
      for (const auto& [listed, flags] : benefit_list) {
        if (listed != code) continue;
        if (flags & 0x82) line.wages -= amount;
        if (flags & 0x84) {
          if (line.taxable - amount >= 0) {
            line.taxable -= amount;
            result.taxable -= amount;
          } else {
            result.taxable -= line.taxable;
            line.taxable = 0;
          }
        }
        break;
      }
    }
    result.wages += line.wages;
    if (line.wages > 0 || line.taxable > 0 || line.withheld > 0) result.lines.push_back(line);
  }
  return result;
}

// The printed line of an employee: the line that begins with the number.
std::string printed_line(const std::string& report, const std::string& number) {
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, number.size() + 1, number + " ") == 0) return line;
  }
  return "";
}

TEST(DemoOfficeTest, ATaxReturnForTheQuarterAddsUpTheOfficesRecords) {
  DemoOffice office;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 5, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "2", "Select- Quit,Report:"));
  ASSERT_TRUE(typed_until_prompt(driver, "R\r", "Report Selected."));
  driver.type("\r");  // the first report of the list
  driver.type("\r");  // report type 1
  ASSERT_TRUE(wait_for_row(driver, 11, "Wage Limit: 0.00")) << driver.screen_text();
  driver.type("999999\r");
  driver.type("6.2\r");
  driver.type("1.45\r");
  ASSERT_TRUE(wait_for_row(driver, 11, "1.450")) << driver.screen_text();
  driver.type("N\r");  // supplementary amounts
  driver.type("N\r");  // minimum-rate shortfall
  driver.type("Q\r");  // the quarter
  driver.type("N\r");  // no allocation
  ASSERT_TRUE(print_to_file(driver, "tax.txt", "Select- Quit,Report:")) << driver.screen_text();
  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);

  const std::string report = file_contents(office.file("TAX.TXT"));
  ASSERT_FALSE(report.empty());
  PayrollRecords db(office);
  const QuarterReturn expected = quarter_return(db);
  ASSERT_FALSE(expected.lines.empty());
  for (const QuarterReturn::Line& line : expected.lines) {
    const std::string printed = printed_line(report, line.number);
    EXPECT_NE(printed.find(" " + money(line.wages) + " "), std::string::npos)
        << line.number << " wages " << money(line.wages) << "\n" << printed;
    EXPECT_NE(printed.find(" " + money(line.withheld) + " "), std::string::npos)
        << line.number << " withheld " << money(line.withheld) << "\n" << printed;
    EXPECT_NE(printed.find(" " + money(line.taxable) + " "), std::string::npos)
        << line.number << " taxable " << money(line.taxable) << "\n" << printed;
  }
  // The totals page: the counts and sums, the two taxes on the taxable
  // wages, and the taxes with the withholding.
  const std::string totals = report.substr(report.rfind("Page"));
  const int d = expected.decimals;
  const double tax1 = round_to(expected.taxable * 6.2 / 100, d);
  const double tax2 = round_to(expected.taxable * 1.45 / 100, d);
  const double combined = round_to(tax1 + tax2, d);
  for (const double figure : {expected.wages, expected.withheld, expected.taxable, tax1, tax2,
                              combined, round_to(combined + expected.withheld, d)}) {
    EXPECT_NE(totals.find(" " + money(figure) + " "), std::string::npos)
        << money(figure) << "\n" << totals;
  }
  EXPECT_NE(totals.find(" " + std::to_string(expected.lines.size()) + " "), std::string::npos)
      << expected.lines.size() << " employees\n" << totals;
  expect_sound(office);
}

TEST(DemoOfficeTest, TheW2sGoToAFile) {
  DemoOffice office;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 6, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "3", "Select- Quit,W-2's,1099's:"));
  ASSERT_TRUE(typed_until_prompt(driver, "W\r", "W-2's Selected."));
  ASSERT_TRUE(enter_until_prompt(driver, kOutputPrompt)) << driver.screen_text();
  ASSERT_TRUE(print_to_file(driver, "w2.txt", "Select- Quit,W-2's,1099's:")) << driver.screen_text();
  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);

  // A form for the first active employee, with the company as employer.
  const std::string forms = file_contents(office.file("W2.TXT"));
  EXPECT_NE(forms.find(office.company_name()), std::string::npos) << forms.substr(0, 2000);
  PayrollRecords db(office);
  std::string first;
  for (int32_t e = 1; e <= db.highest(1) && first.empty(); ++e) {
    if (db.in_use(1, e) && db.text(1, 2, 43, e) == "A") first = db.text(1, 2, 17, e);
  }
  ASSERT_FALSE(first.empty());
  EXPECT_NE(forms.find(first), std::string::npos) << first << "\n" << forms.substr(0, 2000);
  expect_sound(office);
}

TEST(DemoOfficeTest, ASystemDefaultsChangeIsThereWhenTheStationStartsAgain) {
  DemoOffice office;
  {
    PtyDriver driver;
    ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 7, kPayrollMenu));
    ASSERT_TRUE(typed_until_prompt(driver, "4", "Select- Quit,Decimals,Change,Benefits:"));
    ASSERT_TRUE(typed_until_prompt(driver, "C\r", "Change Selected."));
    // The third field of the first page, the local tax ID.
    driver.type("\r\r");
    driver.type(xterm_keys::kF7);
    driver.type("EIT 99-0001\r");
    ASSERT_TRUE(enter_until_prompt(driver, "ARE YOU SURE")) << driver.screen_text();
    ASSERT_TRUE(typed_until_prompt(driver, "Y\r", "Select- Quit,Decimals"));
    ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
    driver.type(xterm_keys::kEsc);
    ASSERT_EQ(driver.wait_exit(), 0);
  }
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 7, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "4", "Select- Quit,Decimals"));
  ASSERT_TRUE(typed_until_prompt(driver, "C\r", "Change Selected."));
  EXPECT_TRUE(wait_for_row(driver, 3, "EIT 99-0001")) << driver.screen_text();
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, "Select- Quit,Decimals"));
  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);
  expect_sound(office);
}

TEST(DemoOfficeTest, F1OnAFieldShowsItsHelp) {
  DemoOffice office;
  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 8, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "1", kHistoryMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "A\r", "Add Selected."));
  read_output_for(driver, 200);
  const std::string before = driver.screen_text();
  // F1 in the employee number: a help window over the screen, and any key
  // takes it away again.
  driver.type(xterm_keys::kF1);
  for (int i = 0; i < 500 && driver.screen_text() == before; ++i) read_output_for(driver, 20);
  const std::string shown = driver.screen_text();
  EXPECT_NE(shown, before);
  EXPECT_EQ(shown.find("QXPRHELP.DAT"), std::string::npos) << shown;
  driver.type(" ");
  for (int i = 0; i < 500 && driver.screen_text() != before; ++i) read_output_for(driver, 20);
  EXPECT_EQ(driver.screen_text(), before);
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, kHistoryMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);
}

TEST(DemoOfficeTest, AFailingLookUpShowsItsMessagesText) {
  DemoOffice office;
  // Message 33, "key not found", as the office's message file words it.
  const std::string messages = file_contents(office.file(kMessageFileName));
  const size_t record = 33 * static_cast<size_t>(kMessageRecordLength);
  ASSERT_GT(messages.size(), record + kMessageRecordLength);
  std::string text = messages.substr(record + message_record::kText, message_record::kTextSize);
  text = text.substr(0, text.find('\0'));
  ASSERT_FALSE(text.empty());

  PtyDriver driver;
  ASSERT_NO_FATAL_FAILURE(start_at_menu(office, driver, 9, kPayrollMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "1", kHistoryMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "A\r", "Add Selected."));
  driver.type("ZZZZ\r");  // no employee number begins so
  ASSERT_TRUE(driver.wait_for_text(text.substr(0, 30))) << text << "\n" << driver.screen_text();
  EXPECT_EQ(driver.screen_text().find(kNoMessageText), std::string::npos) << driver.screen_text();
  ASSERT_TRUE(typed_until_prompt(driver, xterm_keys::kUp, kHistoryMenu));
  ASSERT_TRUE(typed_until_prompt(driver, "Q\r", kPayrollMenu));
  leave_menu(driver);
}

}  // namespace
