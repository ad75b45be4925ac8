// System Defaults through the virtual terminal: the program runs from the
// dispatcher as the launcher would start it, on the payroll installation
// with its own screens, and is driven by typed keys. What it stored is read
// back from the files once it has quit to the module menu; what it showed is
// read from the places the installation's screens give the fields.
#include "payroll/system_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forms/report_formats_file.h"
#include "message_line.h"
#include "payroll_fixture.h"

namespace {

constexpr const char* kProgram = "QXPR5002.OVR";
constexpr int kDefaults = 50;  // the program's number: its screens
const std::string kUp = xterm_keys::kUp;

// Record types: the control record, a data record.
constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;

// The program's screens that the tests read or type into.
constexpr int kDefaultsScreen = 1;      // the defaults; the whole form
constexpr int kLedgerCodeScreen = 2;
constexpr int kLedgerNameScreen = 3;
constexpr int kAccountScreen = 4;
constexpr int kPayScreen = 5;           // hours format, standard hours, rates
constexpr int kReceivablesCodeScreen = 7;
constexpr int kReceivablesNameScreen = 8;
constexpr int kConvertingScreen = 9;    // the file whose hours are converted
constexpr int kBenefitsScreen = 10;     // list 1 in use; the benefits form
constexpr int kList1Screen = 11;        // a deduction code and its description
constexpr int kFlagsScreen = 12;        // its eight flags
constexpr int kList2InUseScreen = 13;
constexpr int kList2Screen = 14;        // an earnings code
constexpr int kList2NameScreen = 15;    //   and its description

// Enter on every field of a screen: the screen as it stands.
std::string as_it_stands(int screen) {
  return std::string(static_cast<size_t>(entered_fields(kDefaults, screen)), '\r');
}

// The text at a field's place in screenshot i.
std::string shown(const ScreenshotTerminal& vt, size_t shot, const ScreenPlace& place) {
  if (place.row < 0) return "(no such field on the screens)";
  const std::string row = vt.shot(shot, place.row);
  if (row.size() < static_cast<size_t>(place.column + place.width)) return "(no screenshot)";
  return row.substr(static_cast<size_t>(place.column), static_cast<size_t>(place.width));
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// A variable of the program's screen, and a field of the payroll defaults
// (the control record of file 1) on it.
ScreenPlace variable_place(int screen, int occurrence = 1) {
  return screen_place(kDefaults, screen, 1, 0, occurrence);
}
ScreenPlace defaults_place(int screen, uint16_t field) {
  return screen_place(kDefaults, screen, field, kEmployeeFile);
}

// Two amounts of the payroll defaults on the pay part of the form: the
// minimum hourly rate follows decimals class 1; the standard hours have no
// class and keep the two decimals of their screen format.
uint16_t class1_amount() { return payroll_field(kEmployeeFile, "minimum_hourly_rate"); }
uint16_t plain_amount() { return payroll_field(kEmployeeFile, "standard_hours"); }

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An installation for the program: the payroll fixture, and defaults that
// start set up, in decimal hours, without links.
class Installation {
 public:
  Installation() {
    PayrollFile employees(kEmployeeFile);
    EXPECT_EQ(employees.read_control(), 0);
    employees.set_byte(kControl, defaults_field::kSetUpMark, 1);
    employees.set_text(kControl, defaults_field::kLedgerCompany, "00");
    employees.set_text(kControl, defaults_field::kReceivablesCompany, "00");
    employees.set_text(kControl, defaults_field::kNoticeFlag, "N");
    EXPECT_EQ(employees.write_control(), 0);
  }

  ScreenshotTerminal& vt() { return payroll.terminal(); }
  std::string run() { return payroll.run(kProgram); }

  // Whether message number from site was shown on the message line.
  bool message_shown(int site, int number) {
    return shows_message(vt().output(), site, number);
  }
  // Whether a window showed message number from site with the caller's text.
  bool window_shown(int site, int number, const std::string& text) {
    return ::window_shown(vt().output(), site, number, text);
  }

  // Accounts of the installation's ledger company 01, added with their key.
  void write_ledger_accounts(const std::vector<std::string>& accounts) {
    const Dictionary ledger_dictionary = installation_dictionary("QXGL");
    const auto file = std::find_if(ledger_dictionary.files.begin(), ledger_dictionary.files.end(),
                                   [](const DictionaryFile& f) { return f.name == "accounts"; });
    ASSERT_NE(file, ledger_dictionary.files.end());
    const DictionaryField* number = ledger_dictionary.field_named(file->number, "account_number");
    ASSERT_NE(number, nullptr);
    KeyedPayrollFile ledger(file->number, "QXGL", "01");
    for (const std::string& account : accounts) {
      ledger.clear(kData);
      ledger.set_text(kData, number->number, account);
      ledger.add();
    }
  }

  PayrollFixture payroll;
};

TEST(HoursConversion, AmountsChangeBetweenTheFormats) {
  struct Case {
    double amount;
    uint8_t new_format;
    double expected;
  };
  const Case cases[] = {
      {7.50, 1, 7.30}, {7.30, 0, 7.5},  {0.75, 1, 0.45}, {0.45, 0, 0.75},
      {8.00, 1, 8.00}, {-7.50, 1, -7.30}, {7.999, 1, 7.60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_NEAR(convert_hours_amount(c.amount, c.new_format), c.expected, 1e-9);
  }
}

TEST(SystemDefaults, StartsWithItsMenuAndQuitsToTheModuleMenu) {
  Installation install;
  {
    PayrollFile employees(kEmployeeFile);
    employees.read_control();
    employees.set_byte(kControl, defaults_field::kDecimals1, 3);
    employees.set_byte(kControl, defaults_field::kDecimals2, 4);
    employees.set_double(kControl, class1_amount(), 1234.5);
    employees.set_double(kControl, plain_amount(), 1234.5);
    employees.write_control();
  }
  // Change shows the defaults; backing out of screen 1 returns to the menu.
  install.vt().type("C\r");
  install.vt().screenshot();
  install.vt().type(kUp + "Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  const ScreenshotTerminal& vt = install.vt();
  ASSERT_EQ(vt.shots(), 1u);
  EXPECT_NE(vt.shot(0, 0).find("System Defaults"), std::string::npos);
  EXPECT_NE(vt.shot(0, 0).find("Ver.QXPR50:02.02"), std::string::npos);
  EXPECT_NE(vt.output().find("Select- Quit,Decimals,Change,Benefits:"), std::string::npos);
  // At start-up the decimals string is field 18 alone: class 1 has its 3
  // decimals; a field without a class keeps the 2 of its screen format.
  EXPECT_EQ(shown(vt, 0, defaults_place(kPayScreen, class1_amount())), " 1234.500 ");
  EXPECT_EQ(shown(vt, 0, defaults_place(kPayScreen, plain_amount())), "1234.50 ");
  // No links: the codes read "00".
  EXPECT_EQ(shown(vt, 0, variable_place(kLedgerCodeScreen)), "00");
  EXPECT_EQ(shown(vt, 0, variable_place(kReceivablesCodeScreen)), "00");
  EXPECT_EQ(vt.row(22).substr(0, 14), "Quit Selected.");
}

// Decimals: the five classes from fields 18, 29, 19, (none) and 20, into the
// report formats file and the screens, after Yes only. A company without
// report formats of its own is asked whether the shared ones take them.
TEST(SystemDefaults, DecimalsGoIntoTheReportFormatsAndTheScreens) {
  const std::string kOwn = "QXPR01PL.DAT";
  const std::string kShared = "QXPR00PL.DAT";
  struct Case {
    const char* name;
    bool own_layouts;     // the company has a copy of the shared layouts
    std::string keys;
    bool stored;          // the decimals are in the defaults
    std::string written;  // the report formats file that takes them, "" none
    bool on_screens;      // the screens show them
  };
  const Case cases[] = {
      {"yes, the company's own report formats", true, "2\r3\r1\r4\rY\r", true, kOwn, true},
      {"yes, the shared report formats", false, "2\r3\r1\r4\rY\rY\r", true, kShared, true},
      {"yes, the shared report formats left alone", false, "2\r3\r1\r4\rY\rN\r", true, "",
       true},
      {"no", true, "2\r3\r1\r4\rN\r", false, "", false},
      {"backed out", false, kUp, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install;
    {
      PayrollFile employees(kEmployeeFile);
      employees.read_control();
      employees.set_byte(kControl, defaults_field::kDecimals1, 3);
      employees.set_double(kControl, class1_amount(), 1234.5);
      employees.set_double(kControl, plain_amount(), 1234.5);
      employees.write_control();
    }
    const std::string directory = install.payroll.directory();
    if (c.own_layouts) {
      std::filesystem::copy_file(directory + kShared, directory + kOwn);
    }
    std::vector<std::string> files = {kShared};
    if (c.own_layouts) files.push_back(kOwn);
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& file : files) before.push_back(file_bytes(directory + file));

    install.vt().type("D\r" + c.keys);
    // Change shows screens 1 and 5 with the decimals now applied.
    install.vt().type("C\r");
    install.vt().screenshot();
    install.vt().type(kUp + "Q\r");
    EXPECT_EQ(install.run(), install.payroll.module_menu());

    {
      PayrollFile employees(kEmployeeFile);
      employees.read_control();
      const std::vector<uint8_t> stored = {
          employees.byte_value(kControl, defaults_field::kDecimals1),
          employees.byte_value(kControl, defaults_field::kDecimals2),
          employees.byte_value(kControl, defaults_field::kDecimals3),
          employees.byte_value(kControl, defaults_field::kDecimals5)};
      const std::vector<uint8_t> expected =
          c.stored ? std::vector<uint8_t>{2, 3, 1, 4} : std::vector<uint8_t>{3, 0, 0, 0};
      EXPECT_EQ(stored, expected);
    }

    // Class n of a report field: byte n - 1 of the string {2, 3, 1, 0, 4};
    // fields without a class, and every other byte, stay as they were.
    const uint8_t string[kDecimalsClasses] = {2, 3, 1, 0, 4};
    for (size_t f = 0; f < files.size(); ++f) {
      SCOPED_TRACE(files[f]);
      const std::vector<uint8_t> after = file_bytes(directory + files[f]);
      ASSERT_EQ(after.size(), before[f].size());
      const bool written = files[f] == c.written;
      std::vector<int> classes;
      for (size_t at = kReportRecordLength; at + kReportRecordLength <= after.size();
           at += kReportRecordLength) {
        std::vector<uint8_t> expected(before[f].begin() + static_cast<std::ptrdiff_t>(at),
                                      before[f].begin() +
                                          static_cast<std::ptrdiff_t>(at + kReportRecordLength));
        const uint8_t decimals_class = expected[report_record::kDecimalsClass];
        if (written && expected[report_record::kKind] == kEntryField && decimals_class >= 1 &&
            decimals_class <= kDecimalsClasses) {
          expected[screen_entry::kDecimals] = string[decimals_class - 1];
          classes.push_back(decimals_class);
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               after.begin() + static_cast<std::ptrdiff_t>(at)))
            << "record " << at / kReportRecordLength;
      }
      // The installation's reports have amounts of classes 1 and 2.
      if (written) {
        EXPECT_NE(std::find(classes.begin(), classes.end(), 1), classes.end());
        EXPECT_NE(std::find(classes.begin(), classes.end(), 2), classes.end());
      }
    }

    const ScreenshotTerminal& vt = install.vt();
    ASSERT_EQ(vt.shots(), 1u);
    EXPECT_EQ(shown(vt, 0, defaults_place(kPayScreen, class1_amount())),
              c.on_screens ? "  1234.50 " : " 1234.500 ");
    EXPECT_EQ(shown(vt, 0, defaults_place(kPayScreen, plain_amount())), "1234.50 ");
  }
}

TEST(SystemDefaults, ChangeLinksTheLedgerAndReceivablesCompanies) {
  Installation install;
  install.write_ledger_accounts({"1230000", "4000000"});
  install.payroll.write_other_company(installation_dictionary("QXAR"), "02", "Receivables Two");

  ScreenshotTerminal& vt = install.vt();
  vt.type("C\r");
  vt.type(as_it_stands(kDefaultsScreen));
  vt.type("01\r");    // the installation's ledger company
  vt.type("123\r");   // the account, filled to 1230000 and found
  vt.type("02\r");    // the receivables company
  vt.screenshot();
  vt.type(as_it_stands(kPayScreen));
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  ASSERT_EQ(vt.shots(), 1u);
  EXPECT_EQ(shown(vt, 0, variable_place(kLedgerCodeScreen)), "01");
  EXPECT_EQ(trimmed(shown(vt, 0, variable_place(kLedgerNameScreen))),
            install.payroll.company_name("QXGL", "01"));
  EXPECT_EQ(shown(vt, 0, variable_place(kAccountScreen)), "1230000");
  EXPECT_EQ(shown(vt, 0, variable_place(kReceivablesCodeScreen)), "02");
  EXPECT_EQ(trimmed(shown(vt, 0, variable_place(kReceivablesNameScreen))), "Receivables Two");
  EXPECT_FALSE(install.message_shown(0, kMessageNotice));

  PayrollFile employees(kEmployeeFile);
  employees.read_control();
  EXPECT_EQ(employees.text(kControl, defaults_field::kLedgerCompany), "01");
  EXPECT_EQ(employees.text(kControl, defaults_field::kReceivablesCompany), "02");
  EXPECT_EQ(employees.text(kControl, defaults_field::kPayrollAccount), "1230000");
  EXPECT_EQ(employees.byte_value(kControl, defaults_field::kSetUpMark), 1);
}

// A link kept from an earlier Change is shown with its company's name when
// Change begins, from the company file in the user directory (the tests do
// not run there).
TEST(SystemDefaults, ChangeShowsTheLinkedCompanyFromTheUserDirectory) {
  Installation install;
  install.write_ledger_accounts({"1230000", "4000000"});
  {
    PayrollFile employees(kEmployeeFile);
    ASSERT_EQ(employees.read_control(), 0);
    employees.set_text(kControl, defaults_field::kLedgerCompany, "01");
    employees.set_text(kControl, defaults_field::kPayrollAccount, "1230000");
    ASSERT_EQ(employees.write_control(), 0);
  }
  ScreenshotTerminal& vt = install.vt();
  vt.type("C\r");
  vt.screenshot();
  vt.type(as_it_stands(kDefaultsScreen));
  vt.type("01\r");    // the ledger company
  vt.type("123\r");   // the account
  vt.type("00\r");    // no receivables link
  vt.type(as_it_stands(kPayScreen));
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());
  ASSERT_GE(vt.shots(), 1u);
  EXPECT_EQ(shown(vt, 0, variable_place(kLedgerCodeScreen)), "01");
  EXPECT_EQ(trimmed(shown(vt, 0, variable_place(kLedgerNameScreen))),
            install.payroll.company_name("QXGL", "01"));
}

TEST(SystemDefaults, ChangeRefusesBadCompaniesAndAccounts) {
  Installation install;
  install.write_ledger_accounts({"1230000", "4000000"});
  // Company 03 is the installation's ledger without its account index.
  Dictionary without_index = installation_dictionary("QXGL");
  std::erase_if(without_index.files, [](const DictionaryFile& file) { return file.is_index; });
  install.payroll.write_other_company(without_index, "03", "Ledger Three");
  install.payroll.write_messages({kMessageNoCompany});
  {
    PayrollFile employees(kEmployeeFile);
    employees.read_control();
    employees.set_text(kControl, defaults_field::kNoticeSwitch, "Y");
    employees.set_text(kControl, defaults_field::kNoticeFlag, " ");
    employees.write_control();
  }

  ScreenshotTerminal& vt = install.vt();
  vt.type("C\r");
  vt.type(as_it_stands(kDefaultsScreen));  // 338 'Y' and 32 not 'N' give 209
  vt.type("A\r");     // one character: 62
  vt.type("09\r\r");  // no company record file: 66 in a window, closed by a key
  vt.type("03\r");    // company 03 exists ...
  vt.type("123\r");   // ... but not its account index: the code again
  vt.type("01\r");
  vt.type("999\r");   // 9990000 is not an account of company 01: 175
  vt.type("4\r");     // 4000000 is
  vt.type(kUp);       // back from the receivables code to the account,
  vt.type("\r");      // which is checked again
  vt.type("\r");      // receivables "00": no link
  vt.type(as_it_stands(kPayScreen));
  vt.type("N\r");     // not sure: screen 1 again
  vt.type(as_it_stands(kDefaultsScreen));
  vt.type("00\r");    // the ledger link off: any account goes, filled out
  vt.type("5\r");
  vt.type("\r");
  vt.type(as_it_stands(kPayScreen));
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  EXPECT_TRUE(install.message_shown(0, kMessageNotice));
  EXPECT_TRUE(install.message_shown(0, kMessageInvalid));
  EXPECT_TRUE(install.window_shown(0, kMessageNoCompany, "QXGL09DS.DAT"));
  EXPECT_TRUE(install.message_shown(kSiteOpenFiles, kMessageNoDefinition));
  EXPECT_TRUE(install.message_shown(0, kMessageNoAccount));

  PayrollFile employees(kEmployeeFile);
  employees.read_control();
  EXPECT_EQ(employees.text(kControl, defaults_field::kLedgerCompany), "00");
  EXPECT_EQ(employees.text(kControl, defaults_field::kReceivablesCompany), "00");
  EXPECT_EQ(employees.text(kControl, defaults_field::kPayrollAccount), "5000000");
}

// The hours of every file of hours are converted when the format changes,
// but only once the defaults were set up.
TEST(SystemDefaults, ChangingTheHoursFormatConvertsStoredHours) {
  struct HoursFile {
    int16_t number;
    std::vector<std::string> names;
    std::vector<uint16_t> fields;
  };
  // The hours amounts of the files of hours, by their names in the
  // installation's dictionary: those of the month, quarter and year, and
  // the employee's hours still to be taken.
  const std::vector<std::string> periods = {"month", "quarter", "year"};
  std::vector<HoursFile> files = {{1, {}, {}}, {5, {}, {}}, {9, {}, {}},
                                  {13, {}, {}}, {14, {}, {}}, {17, {}, {}}};
  for (const std::string& period : periods) {
    for (const char* kind : {"regular_hours_", "overtime_hours_", "double_time_hours_",
                             "leave_hours_", "hours_worked_"}) {
      files[0].names.push_back(kind + period);
    }
    for (HoursFile& file : files) {
      if (file.number != 1) file.names.push_back("hours_" + period);
    }
  }
  for (const char* name : {"vacation_hours", "sick_hours", "personal_hours"}) {
    files[0].names.push_back(name);
  }
  for (HoursFile& file : files) {
    for (const std::string& name : file.names) {
      file.fields.push_back(payroll_field(file.number, name));
    }
  }
  // An amount of the employee that is not hours.
  const uint16_t kNotHours = payroll_field(1, "gross_quarter");

  struct Case {
    const char* name;
    uint8_t set_up_mark;
    uint8_t format;
    const char* typed_format;
    double before;
    double after;
  };
  const Case cases[] = {
      {"to hours and minutes", 1, 0, "1", 7.50, 7.30},
      {"back to decimal hours", 1, 1, "0", 7.30, 7.5},
      {"the first change only sets up", 0, 0, "1", 7.50, 7.50},
      {"format kept", 1, 0, "0", 7.50, 7.50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install;
    {
      PayrollFile employees(kEmployeeFile);
      employees.read_control();
      employees.set_byte(kControl, defaults_field::kSetUpMark, c.set_up_mark);
      employees.set_byte(kControl, defaults_field::kHoursFormat, c.format);
      employees.write_control();
    }
    // Record 1 of file 5 is deleted again: free records are left alone.
    for (const HoursFile& file : files) {
      KeyedPayrollFile data(file.number);
      data.clear(kData);
      const int32_t first = data.add();
      for (uint16_t field : file.fields) data.set_double(kData, field, c.before);
      if (file.number == 1) data.set_double(kData, kNotHours, c.before);
      if (file.number == 5) {
        data.add();
        data.remove(first);
      } else {
        data.write(first);
      }
    }

    // Screens 1, 2, 4 and 7 as they stand; the hours format first on 5.
    install.vt().type("C\r" + as_it_stands(kDefaultsScreen) + "\r\r\r");
    install.vt().type(std::string(c.typed_format) + as_it_stands(kPayScreen) + "Y\r");
    install.vt().type("Q\r");
    EXPECT_EQ(install.run(), install.payroll.module_menu());

    for (const HoursFile& file : files) {
      SCOPED_TRACE(file.number);
      PayrollFile data(file.number);
      const int32_t record = file.number == 5 ? 2 : 1;
      ASSERT_EQ(data.read(record), 0);
      for (uint16_t field : file.fields) {
        EXPECT_NEAR(data.number(kData, field), c.after, 1e-9) << "field " << field;
      }
      if (file.number == 1) {
        EXPECT_NEAR(data.number(kData, kNotHours), c.before, 1e-9);
      }
      if (file.number == 5) {
        EXPECT_EQ(data.in_use(1), 0);
      }
    }
    PayrollFile employees(kEmployeeFile);
    employees.read_control();
    EXPECT_EQ(employees.byte_value(kControl, defaults_field::kSetUpMark), 1);
    EXPECT_EQ(employees.byte_value(kControl, defaults_field::kHoursFormat),
              c.typed_format[0] - '0');
    const bool converted = c.before != c.after;
    // Screen 9, which names the file being converted, was shown.
    const std::vector<std::string> label = screen_texts(kDefaults, kConvertingScreen);
    ASSERT_FALSE(label.empty());
    for (const std::string& text : label) {
      EXPECT_EQ(install.vt().output().find(text) != std::string::npos, converted) << text;
    }
  }
}

// The deduction codes (file 6) and earnings codes (file 5) of the benefit
// tests: deductions 1 Medical, 2 Dental (deleted again), 3 Vision,
// 4 Pension; earnings 1 Regular, 2 Overtime, 3 Bonus.
void write_benefit_codes() {
  {
    KeyedPayrollFile deductions(kDeductionsFile);
    for (const char* name : {"Medical", "Dental", "Vision", "Pension"}) {
      deductions.clear(kData);
      deductions.set_text(kData, payroll_field(kDeductionsFile, "description"), name);
      deductions.add();
    }
    deductions.remove(2);
  }
  KeyedPayrollFile earnings(kEarningsFile);
  for (const char* name : {"Regular", "Overtime", "Bonus"}) {
    earnings.clear(kData);
    earnings.set_text(kData, payroll_field(kEarningsFile, "description"), name);
    earnings.add();
  }
}

// Line n of benefit list 1 on the form of screenshot i: "code|description|
// flags" (the eight flags as one word), "||" for an empty line.
std::string list1_line(const ScreenshotTerminal& vt, size_t shot, int line) {
  std::string flags;
  for (uint16_t k = 1; k <= kBenefitFlags; ++k) {
    flags += shown(vt, shot, screen_place(kDefaults, kFlagsScreen, k, 0, line));
  }
  const ScreenPlace description =
      screen_place(kDefaults, kList1Screen, payroll_field(kDeductionsFile, "description"),
                   kDeductionsFile, line);
  return trimmed(shown(vt, shot, variable_place(kList1Screen, line))) + "|" +
         trimmed(shown(vt, shot, description)) + "|" + trimmed(flags);
}

// Line n of benefit list 2: "code|description", "|" for an empty line.
std::string list2_line(const ScreenshotTerminal& vt, size_t shot, int line) {
  const ScreenPlace description =
      screen_place(kDefaults, kList2NameScreen, payroll_field(kEarningsFile, "description"),
                   kEarningsFile, line);
  return trimmed(shown(vt, shot, variable_place(kList2Screen, line))) + "|" +
         trimmed(shown(vt, shot, description));
}

// Whether the program is back on its main form: the label of its first
// field is on the screen again.
bool main_form_shown(const ScreenshotTerminal& vt) {
  const ScreenPlace first = defaults_place(kDefaultsScreen, payroll_field(1, "federal_id"));
  return first.row >= 0 && vt.row(first.row).find("Federal ID:") != std::string::npos;
}

struct BenefitLists {
  std::string list1_in_use;
  std::vector<std::pair<int16_t, uint8_t>> list1;  // (record, flags) from entry 0
  std::string list2_in_use;
  std::vector<int16_t> list2;
};

void write_benefit_lists(const BenefitLists& lists) {
  PayrollFile employees(kEmployeeFile);
  employees.read_control();
  employees.set_text(kControl, defaults_field::kList1InUse, lists.list1_in_use);
  for (size_t i = 0; i < lists.list1.size(); ++i) {
    const uint16_t code = static_cast<uint16_t>(defaults_field::kList1First + 2 * i);
    employees.set_short(kControl, code, lists.list1[i].first);
    employees.set_byte(kControl, static_cast<uint16_t>(code + 1), lists.list1[i].second);
  }
  employees.set_text(kControl, defaults_field::kList2InUse, lists.list2_in_use);
  for (size_t i = 0; i < lists.list2.size(); ++i) {
    employees.set_short(kControl, static_cast<uint16_t>(defaults_field::kList2First + i),
                        lists.list2[i]);
  }
  employees.write_control();
}

// The lists as stored, with every entry.
BenefitLists stored_benefit_lists() {
  PayrollFile employees(kEmployeeFile);
  employees.read_control();
  BenefitLists lists;
  lists.list1_in_use = employees.text(kControl, defaults_field::kList1InUse);
  for (int i = 0; i < kBenefitList1Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(defaults_field::kList1First + 2 * i);
    lists.list1.push_back({employees.short_value(kControl, code),
                           employees.byte_value(kControl, static_cast<uint16_t>(code + 1))});
  }
  lists.list2_in_use = employees.text(kControl, defaults_field::kList2InUse);
  for (int i = 0; i < kBenefitList2Entries; ++i) {
    lists.list2.push_back(
        employees.short_value(kControl, static_cast<uint16_t>(defaults_field::kList2First + i)));
  }
  return lists;
}

// Pads a list with empty entries to its full length.
BenefitLists full(BenefitLists lists) {
  lists.list1.resize(kBenefitList1Entries, {0, 0});
  lists.list2.resize(kBenefitList2Entries, 0);
  return lists;
}

void expect_lists(const BenefitLists& actual, const BenefitLists& expected) {
  EXPECT_EQ(actual.list1_in_use, expected.list1_in_use);
  EXPECT_EQ(actual.list1, expected.list1);
  EXPECT_EQ(actual.list2_in_use, expected.list2_in_use);
  EXPECT_EQ(actual.list2, expected.list2);
}

const std::string kKeepFlags = "\r\r\r\r\r\r\r\r";

TEST(SystemDefaults, BenefitListsAreShownCompactedEditedAndStored) {
  Installation install;
  write_benefit_codes();
  write_benefit_lists({"Y", {{1, 0x05}, {2, 0x01}, {3, 0x80}}, "Y", {3, 1}});

  ScreenshotTerminal& vt = install.vt();
  vt.type("B\r");
  vt.screenshot();
  vt.type("\r");                           // list 1 in use
  vt.type("\r" "N\r\r\r\r\r\r\r\r");       // line 1 keeps Medical, its first flag off
  vt.type("\r" + kKeepFlags);              // line 2 keeps Vision
  vt.type("4\r" "Y\r\r\r\r\r\r\r\r");      // line 3: Pension with its first flag
  vt.type("Q\r");                          // the rest of list 1 empty
  vt.type("\r");                           // list 2 in use
  vt.type("\r\r" "2\r" "Q\r");             // Bonus and Regular kept, Overtime added
  vt.screenshot();
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  ASSERT_EQ(vt.shots(), 2u);
  // Dental, deleted since, has left list 1 and Vision has moved up.
  EXPECT_EQ(shown(vt, 0, variable_place(kBenefitsScreen)), "Y");
  EXPECT_EQ(list1_line(vt, 0, 1), "1|Medical|YNYNNNNN");
  EXPECT_EQ(list1_line(vt, 0, 2), "3|Vision|NNNNNNNY");
  EXPECT_EQ(list1_line(vt, 0, 3), "||");
  EXPECT_EQ(shown(vt, 0, variable_place(kList2InUseScreen)), "Y");
  EXPECT_EQ(list2_line(vt, 0, 1), "3|Bonus");
  EXPECT_EQ(list2_line(vt, 0, 2), "1|Regular");

  EXPECT_EQ(list1_line(vt, 1, 1), "1|Medical|NNYNNNNN");
  EXPECT_EQ(list1_line(vt, 1, 3), "4|Pension|YNNNNNNN");
  EXPECT_EQ(list1_line(vt, 1, 4), "||");
  EXPECT_EQ(list2_line(vt, 1, 3), "2|Overtime");
  // After the lists the program is back on its main form.
  EXPECT_TRUE(main_form_shown(vt));

  expect_lists(stored_benefit_lists(),
               full({"Y", {{1, 0x04}, {3, 0x80}, {4, 0x01}}, "Y", {3, 1, 2}}));
}

TEST(SystemDefaults, BenefitListsRefuseRecordsThatCannotBeListed) {
  Installation install;
  write_benefit_codes();
  write_benefit_lists({"Y", {{1, 0x00}, {3, 0x00}}, "Y", {}});

  ScreenshotTerminal& vt = install.vt();
  vt.type("B\r");
  vt.type("\r");
  vt.type("0\r");           // no record 0: 62
  vt.type("11\r");          // above the file's highest record: 62
  vt.type("2\r");           // a free record: 33
  vt.type("3\r");           // Vision is on line 2 already: 62
  vt.type("\r" + kKeepFlags);
  vt.type("Q\r");           // line 2 on emptied
  vt.type("\r");
  vt.type("\r");            // a blank entry on an empty line is asked again
  vt.type("Q\r");
  vt.type("N\r");           // not sure: list 2 again
  vt.type("Q\r");
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  EXPECT_TRUE(install.message_shown(0, kMessageInvalid));
  EXPECT_TRUE(install.message_shown(0, kMessageFreeRecord));
  expect_lists(stored_benefit_lists(), full({"Y", {{1, 0x00}}, "Y", {}}));
}

TEST(SystemDefaults, BenefitListsNotInUseAreEmptied) {
  struct Case {
    const char* name;
    BenefitLists before;
    std::string keys;
    BenefitLists after;
  };
  const Case cases[] = {
      {"switched off",
       {"Y", {{1, 0x03}, {3, 0x00}}, "Y", {3}},
       "N\r" "N\r" "Y\r",
       {"N", {}, "N", {}}},
      // A blank in-use field reads as N; backing out of list 2's field
      // skips list 1 on the way back.
      {"blank in-use fields",
       {" ", {{1, 0x03}}, " ", {3}},
       "\r" + kUp + "\r" "\r" "Y\r",
       {"N", {}, "N", {}}},
      {"Q on line 1", {"Y", {{1, 0x03}, {3, 0x00}}, "N", {}}, "\r" "Q\r" "\r" "Y\r",
       {"Y", {}, "N", {}}},
      // Backing out of the first field writes nothing: the deleted entry
      // stays on disk.
      {"backed out", {"Y", {{1, 0x03}, {2, 0x00}, {3, 0x00}}, "Y", {3}}, kUp,
       {"Y", {{1, 0x03}, {2, 0x00}, {3, 0x00}}, "Y", {3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install;
    write_benefit_codes();
    write_benefit_lists(c.before);
    install.vt().type("B\r" + c.keys + "Q\r");
    EXPECT_EQ(install.run(), install.payroll.module_menu());
    expect_lists(stored_benefit_lists(), full(c.after));
    EXPECT_TRUE(main_form_shown(install.vt()));
  }
}

}  // namespace
