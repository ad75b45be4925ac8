// System Defaults through the virtual terminal: the program runs from the
// dispatcher as the launcher would start it, on the payroll fixture with
// screens of its own, and is driven by typed keys. What it stored is read
// back from the files once it has quit to the module menu.
#include "payroll/system_defaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/report_formats_file.h"
#include "forms/numbers.h"
#include "index_file_writer.h"
#include "payroll_fixture.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"
#include "system/bytes.h"

namespace {

constexpr const char* kProgram = "QXPR5002.OVR";
const std::string kUp = xterm_keys::kUp;

// Field numbers of the fixture's control record besides the defaults.
constexpr uint16_t kClass1Amount = 40;  // shown on screen 1, decimals class 1
constexpr uint16_t kClass2Amount = 41;  // screen 5, class 2
constexpr uint16_t kPlainAmount = 42;   // screen 5, no class (2 decimals)
constexpr uint16_t kDeductionName = 201;
constexpr uint16_t kEarningsName = 121;

// Record types: the control record, a data record.
constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;

ScreenField variable_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number,
                           char type, uint8_t width) {
  ScreenField field;
  field.screen = screen;
  field.row = row;
  field.column = column;
  field.number = number;
  field.source = 'V';
  field.type = type;
  field.width = width;
  field.entry_mode = 'I';
  field.display = 'D';
  field.justify = 'L';
  return field;
}

ScreenField file_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number,
                       uint8_t file, uint8_t record_type, char type, uint8_t width) {
  ScreenField field = variable_field(screen, row, column, number, type, width);
  field.source = 'D';
  field.file_number = file;
  field.record_type = record_type;
  return field;
}

ScreenField amount_field(uint8_t screen, uint8_t row, uint16_t number, uint8_t decimals_class,
                         char entry_mode) {
  ScreenField field = file_field(screen, row, 22, number, 1, kControl, 'D', 10);
  field.decimals = 2;
  field.decimals_class = decimals_class;
  field.entry_mode = entry_mode;
  return field;
}

ScreenField display_only(ScreenField field) {
  field.entry_mode = ' ';
  return field;
}

ScreenField capitals(ScreenField field) {
  field.attribute = 'H';
  return field;
}

ScreenField repeated(ScreenField field) {
  field.repeat_group = true;
  return field;
}

std::vector<std::pair<uint8_t, uint8_t>> rows_below(uint8_t row, uint8_t column, int count) {
  std::vector<std::pair<uint8_t, uint8_t>> positions;
  for (int i = 1; i < count; ++i) positions.push_back({static_cast<uint8_t>(row + i), column});
  return positions;
}

// The screens of program 50.
//   1  rows 2-20: labels; hours format (5,20), 338 (6,20), 32 (7,20), a
//      class-1 amount shown at (8,20)
//   2  ledger code (10,22)      3  ledger company name (10,26)
//   4  account (11,22)          7  receivables code (12,22)
//   8  receivables name (12,26) 5  class-2 amount (14,22), plain amount (15,22)
//   6  decimals 18, 29, 19, 20 at (17,22), (17,26), (17,30), (17,34)
//   9  the file being converted (19,20)
//  10  Benefits form, field 370 at (3,20)   13  field 391 at (3,60)
//  11  list 1 number (5+i,2), deduction name (5+i,8)
//  12  list 1 flags (5+i, 25+2k)
//  14  list 2 number (5+i,44)  15  earnings name (5+i,51)
ScreenProgram defaults_screens() {
  ScreenProgram program;
  program.number = 50;
  auto& r = program.records;
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 2, "Payroll Defaults"));
  r.push_back(text_record(1, 5, 2, "Hours Format:"));
  r.push_back(text_record(1, 6, 2, "Notice:"));
  r.push_back(text_record(1, 7, 2, "Notice Flag:"));
  r.push_back(text_record(1, 8, 2, "Wage Limit:"));
  r.push_back(text_record(1, 10, 2, "Ledger Company:"));
  r.push_back(text_record(1, 11, 2, "Payroll Account:"));
  r.push_back(text_record(1, 12, 2, "Receivables:"));
  r.push_back(text_record(1, 14, 2, "Overtime Rate:"));
  r.push_back(text_record(1, 15, 2, "Bonus Rate:"));
  r.push_back(text_record(1, 17, 2, "Decimals:"));
  r.push_back(field_record(file_field(1, 5, 20, defaults_field::kHoursFormat, 1, kControl, 'Y', 1)));
  r.push_back(field_record(
      capitals(file_field(1, 6, 20, defaults_field::kNoticeSwitch, 1, kControl, 'T', 1))));
  r.push_back(field_record(
      capitals(file_field(1, 7, 20, defaults_field::kNoticeFlag, 1, kControl, 'T', 1))));
  ScreenField limit = amount_field(1, 8, kClass1Amount, 1, ' ');
  limit.column = 20;
  r.push_back(field_record(limit));

  r.push_back(screen_header_record(2, 10, 22, 10, 23));
  r.push_back(field_record(capitals(variable_field(2, 10, 22, 1, 'T', 2))));
  r.push_back(screen_header_record(3, 10, 26, 10, 55));
  r.push_back(field_record(display_only(variable_field(3, 10, 26, 1, 'T', 30))));
  r.push_back(screen_header_record(4, 11, 22, 11, 28));
  r.push_back(field_record(variable_field(4, 11, 22, 1, 'T', 7)));
  r.push_back(screen_header_record(5, 14, 22, 15, 31));
  r.push_back(field_record(amount_field(5, 14, kClass2Amount, 2, 'I')));
  r.push_back(field_record(amount_field(5, 15, kPlainAmount, 0, 'I')));
  r.push_back(screen_header_record(6, 17, 22, 17, 34));
  r.push_back(field_record(file_field(6, 17, 22, defaults_field::kDecimals1, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 26, defaults_field::kDecimals2, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 30, defaults_field::kDecimals3, 1, kControl, 'Y', 1)));
  r.push_back(field_record(file_field(6, 17, 34, defaults_field::kDecimals5, 1, kControl, 'Y', 1)));
  r.push_back(screen_header_record(7, 12, 22, 12, 23));
  r.push_back(field_record(capitals(variable_field(7, 12, 22, 1, 'T', 2))));
  r.push_back(screen_header_record(8, 12, 26, 12, 55));
  r.push_back(field_record(display_only(variable_field(8, 12, 26, 1, 'T', 30))));
  r.push_back(screen_header_record(9, 19, 0, 19, 40));
  r.push_back(text_record(9, 19, 2, "Converting File:"));
  ScreenField converting = display_only(variable_field(9, 19, 20, 1, 'D', 3));
  converting.decimals = kNoSignColumn;
  r.push_back(field_record(converting));

  r.push_back(screen_header_record(10, 2, 0, 20, 79));
  r.push_back(text_record(10, 3, 2, "Benefit List 1:"));
  r.push_back(text_record(10, 3, 42, "Benefit List 2:"));
  r.push_back(field_record(capitals(variable_field(10, 3, 20, 1, 'T', 1))));
  r.push_back(screen_header_record(11, 5, 2, 14, 22));
  r.push_back(field_record(repeated(variable_field(11, 5, 2, 1, 'T', 5))));
  r.push_back(
      field_record(display_only(file_field(11, 5, 8, kDeductionName, kDeductionsFile, kData, 'T', 15))));
  for (const ScreenRecord& e : repeat_records(11, 5, 2, 10, rows_below(5, 2, 10))) r.push_back(e);
  r.push_back(screen_header_record(12, 5, 25, 14, 39));
  for (uint8_t k = 0; k < 8; ++k) {
    ScreenField flag = capitals(variable_field(12, 5, static_cast<uint8_t>(25 + 2 * k),
                                               static_cast<uint16_t>(k + 1), 'T', 1));
    flag.repeat_group = k == 0;
    r.push_back(field_record(flag));
  }
  for (const ScreenRecord& e : repeat_records(12, 5, 25, 10, rows_below(5, 25, 10))) r.push_back(e);
  r.push_back(screen_header_record(13, 3, 60, 3, 60));
  r.push_back(field_record(capitals(variable_field(13, 3, 60, 1, 'T', 1))));
  r.push_back(screen_header_record(14, 5, 44, 16, 48));
  r.push_back(field_record(repeated(variable_field(14, 5, 44, 1, 'T', 5))));
  for (const ScreenRecord& e : repeat_records(14, 5, 44, 12, rows_below(5, 44, 12))) r.push_back(e);
  r.push_back(screen_header_record(15, 5, 51, 16, 65));
  r.push_back(field_record(
      repeated(display_only(file_field(15, 5, 51, kEarningsName, kEarningsFile, kData, 'T', 15)))));
  for (const ScreenRecord& e : repeat_records(15, 5, 51, 12, rows_below(5, 51, 12))) r.push_back(e);
  return program;
}

// The ledger company's definitions: its account index, file 3 (key: the
// 7-character account); and a company whose definitions lack it.
constexpr int16_t kAccountKeyLength = 7 + 4;
constexpr int16_t kAccountIndexKeys = 4;

DefinitionsDescription ledger_definitions(bool with_account_index) {
  DefinedFile journal;
  journal.number = 1;
  journal.record_length = 16;
  DefinedFile accounts;
  accounts.number = 3;
  accounts.kind = 'K';
  accounts.record_length = static_cast<uint16_t>(node_length_for(kAccountIndexKeys, kAccountKeyLength));
  accounts.fields = {DefinedField{1, 'T', 7, 'X', 1}};
  DefinitionsDescription description;
  description.files = {journal};
  if (with_account_index) description.files.push_back(accounts);
  return description;
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A screen row's columns [column, column + length) in screenshot i.
std::string shot_text(const ScreenshotTerminal& vt, size_t i, int row, int column, int length) {
  return vt.shot(i, row).substr(static_cast<size_t>(column), static_cast<size_t>(length));
}

// An installation for the program: the payroll fixture, the screens, and
// defaults that start set up, in decimal hours, without links.
class Installation {
 public:
  Installation() {
    std::string error;
    EXPECT_EQ(write_screen_formats(payroll.directory(), "QXPR", {defaults_screens()}, &error), 0)
        << error;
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
    const std::string wanted = ":" + std::to_string(site) + "/" + std::to_string(number) + " -";
    return vt().output().find(wanted) != std::string::npos;
  }
  // Whether a window showed message number from site with the caller's text.
  bool window_shown(int site, int number, const std::string& text) {
    char trailer[40];
    std::snprintf(trailer, sizeof trailer, "Message Number:%3d/%3d", site, number);
    const std::string body = "Message " + std::to_string(number) + ": " + text;
    return vt().output().find(trailer) != std::string::npos &&
           vt().output().find(body) != std::string::npos;
  }

  void write_ledger_company(const std::string& code, const std::string& name,
                            const std::vector<std::string>& accounts) {
    payroll.write_company("QXGL", code, name);
    payroll.write_module_files("QXGL", code, ledger_definitions(true));
    IndexFileShape shape;
    shape.key_length = kAccountKeyLength;
    shape.max_keys = kAccountIndexKeys;
    shape.node_length =
        static_cast<uint16_t>(node_length_for(kAccountIndexKeys, kAccountKeyLength));
    shape.max_height = 8;
    shape.capacity = 16;
    ASSERT_EQ(write_index_file(payroll.data_directory() + "QXGL" + code + "03.DAT", shape, true),
              0);
    PayrollFile index(3, "QXGL", code.c_str());
    int32_t record = 1;
    for (const std::string& account : accounts) {
      uint8_t key[kAccountKeyLength] = {};
      std::memcpy(key, account.data(), account.size() < 7 ? account.size() : 7);
      put_be32(key + 7, static_cast<uint32_t>(record++));
      ASSERT_EQ(insert_key(key, index.handle()), 0);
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
    employees.set_double(kControl, kClass1Amount, 1234.5);
    employees.set_double(kControl, kClass2Amount, 1234.25);
    employees.set_double(kControl, kPlainAmount, 1234.5);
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
  // decimals, class 2 none (field 29 is read by Decimals only); a field
  // without a class keeps the 2 of its screen format.
  EXPECT_EQ(shot_text(vt, 0, 8, 20, 10), " 1234.500 ");
  EXPECT_EQ(shot_text(vt, 0, 14, 22, 10), "     1234 ");
  EXPECT_EQ(shot_text(vt, 0, 15, 22, 10), "  1234.50 ");
  // No links: the codes read "00".
  EXPECT_EQ(shot_text(vt, 0, 10, 22, 2), "00");
  EXPECT_EQ(shot_text(vt, 0, 12, 22, 2), "00");
  EXPECT_EQ(vt.row(22).substr(0, 14), "Quit Selected.");
}

// Decimals: the five classes from fields 18, 29, 19, (none) and 20, into the
// report formats file and the screens, after Yes only.
TEST(SystemDefaults, DecimalsGoIntoTheReportFormatsAndTheScreens) {
  struct Case {
    const char* name;
    std::string keys;
    bool written;
  };
  const Case cases[] = {
      {"yes", "2\r3\r1\r4\rY\r", true},
      {"no", "2\r3\r1\r4\rN\r", false},
      {"backed out", kUp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation install;
    {
      PayrollFile employees(kEmployeeFile);
      employees.read_control();
      employees.set_byte(kControl, defaults_field::kDecimals1, 3);
      employees.set_double(kControl, kClass1Amount, 1234.5);
      employees.set_double(kControl, kClass2Amount, 1234.25);
      employees.set_double(kControl, kPlainAmount, 1234.5);
      employees.write_control();
    }
    // A report of the tax returns with a field of every class; 6 decimals
    // for the one without a class.
    ReportLayout report;
    report.program = 25;
    report.title = "Wages";
    report.records.push_back(report_section_record(1, 'N', 1));
    for (uint8_t n = 0; n <= 5; ++n) {
      ReportField field;
      field.column = static_cast<uint8_t>(1 + 12 * n);
      field.number = static_cast<uint16_t>(n + 1);
      field.width = 10;
      field.type = 'D';
      field.decimals = n == 0 ? 6 : 2;
      field.decimals_class = n;
      report.records.push_back(report_field_record(field));
    }
    std::string error;
    ASSERT_EQ(write_report_formats(install.payroll.directory(), "QXPR", "01", {report}, &error), 0)
        << error;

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
          c.written ? std::vector<uint8_t>{2, 3, 1, 4} : std::vector<uint8_t>{3, 0, 0, 0};
      EXPECT_EQ(stored, expected);
    }

    // Class n of the report: byte n - 1 of the string {2, 3, 1, 0, 4}.
    const std::vector<uint8_t> file = file_bytes(install.payroll.directory() + "QXPR01PL.DAT");
    const uint8_t after_yes[] = {6, 2, 3, 1, 0, 4};
    int fields = 0;
    for (size_t at = kReportRecordLength; at + kReportRecordLength <= file.size();
         at += kReportRecordLength) {
      const uint8_t* record = file.data() + at;
      if (record[report_record::kKind] != kEntryField) continue;
      const uint8_t decimals_class = record[report_record::kDecimalsClass];
      const uint8_t before = decimals_class == 0 ? 6 : 2;
      EXPECT_EQ(record[screen_entry::kDecimals], c.written ? after_yes[decimals_class] : before)
          << "class " << int(decimals_class);
      ++fields;
    }
    EXPECT_EQ(fields, 6);

    const ScreenshotTerminal& vt = install.vt();
    ASSERT_EQ(vt.shots(), 1u);
    EXPECT_EQ(shot_text(vt, 0, 8, 20, 10), c.written ? "  1234.50 " : " 1234.500 ");
    EXPECT_EQ(shot_text(vt, 0, 14, 22, 10), c.written ? " 1234.250 " : "     1234 ");
    EXPECT_EQ(shot_text(vt, 0, 15, 22, 10), "  1234.50 ");
  }
}

TEST(SystemDefaults, ChangeLinksTheLedgerAndReceivablesCompanies) {
  Installation install;
  install.write_ledger_company("01", "Ledger One", {"1230000", "4000000"});
  install.payroll.write_company("QXAR", "02", "Receivables Two");
  install.payroll.write_module_files("QXAR", "02", ledger_definitions(false));

  ScreenshotTerminal& vt = install.vt();
  vt.type("C\r");
  vt.type("\r\r\r");  // screen 1 as it is
  vt.type("01\r");    // the ledger company
  vt.type("123\r");   // the account, filled to 1230000 and found
  vt.type("02\r");    // the receivables company
  vt.screenshot();
  vt.type("\r\r");    // screen 5
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());

  ASSERT_EQ(vt.shots(), 1u);
  EXPECT_EQ(shot_text(vt, 0, 10, 22, 15), "01  Ledger One ");
  EXPECT_EQ(shot_text(vt, 0, 11, 22, 7), "1230000");
  EXPECT_EQ(shot_text(vt, 0, 12, 22, 20), "02  Receivables Two ");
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
  install.write_ledger_company("01", "Ledger One", {"1230000", "4000000"});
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
  vt.type("\r\r\r");  // screen 1 as it is
  vt.type("01\r");    // the ledger company
  vt.type("123\r");   // the account
  vt.type("00\r");    // no receivables link
  vt.type("\r\r");    // screen 5
  vt.type("Y\r");
  vt.type("Q\r");
  EXPECT_EQ(install.run(), install.payroll.module_menu());
  ASSERT_GE(vt.shots(), 1u);
  EXPECT_EQ(shot_text(vt, 0, 10, 22, 15), "01  Ledger One ");
}

TEST(SystemDefaults, ChangeRefusesBadCompaniesAndAccounts) {
  Installation install;
  install.write_ledger_company("01", "Ledger One", {"1230000", "4000000"});
  // Company 03 has no account index in its definitions.
  install.payroll.write_company("QXGL", "03", "Ledger Three");
  install.payroll.write_module_files("QXGL", "03", ledger_definitions(false));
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
  vt.type("\r\r\r");  // screen 1: 338 'Y' and 32 not 'N' give 209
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
  vt.type("\r\r");
  vt.type("N\r");     // not sure: screen 1 again
  vt.type("\r\r\r");
  vt.type("00\r");    // the ledger link off: any account goes, filled out
  vt.type("5\r");
  vt.type("\r\r\r");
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
    std::vector<uint16_t> fields;
  };
  const std::vector<HoursFile> files = {
      {1, {53, 54, 55, 56, 58, 59, 60, 61, 63, 64, 65, 66, 87, 94, 101, 76, 79, 82}},
      {5, {131, 136, 141}},
      {9, {247, 251, 255}},
      {13, {264, 265, 266}},
      {14, {283, 284, 285}},
      {17, {310, 315, 320}},
  };
  constexpr uint16_t kNotHours = 57;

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
      PayrollFile data(file.number);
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

    install.vt().type("C\r");
    install.vt().type(std::string(c.typed_format) + "\r\r\r");  // screen 1
    install.vt().type("\r\r\r\r\rY\r");                         // screens 2, 4, 7, 5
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
    EXPECT_EQ(install.vt().output().find("Converting File:") != std::string::npos, converted);
  }
}

// The deduction codes (file 6) and earnings codes (file 5) of the benefit
// tests: deductions 1 Medical, 2 Dental (deleted again), 3 Vision,
// 4 Pension; earnings 1 Regular, 2 Overtime, 3 Bonus.
void write_benefit_codes() {
  {
    PayrollFile deductions(kDeductionsFile);
    for (const char* name : {"Medical", "Dental", "Vision", "Pension"}) {
      deductions.clear(kData);
      deductions.set_text(kData, kDeductionName, name);
      deductions.add();
    }
    deductions.remove(2);
  }
  PayrollFile earnings(kEarningsFile);
  for (const char* name : {"Regular", "Overtime", "Bonus"}) {
    earnings.clear(kData);
    earnings.set_text(kData, kEarningsName, name);
    earnings.add();
  }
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
  EXPECT_EQ(shot_text(vt, 0, 3, 20, 1), "Y");
  EXPECT_EQ(shot_text(vt, 0, 5, 2, 21), "    1 Medical        ");
  EXPECT_EQ(shot_text(vt, 0, 5, 25, 15), "Y N Y N N N N N");
  EXPECT_EQ(shot_text(vt, 0, 6, 2, 21), "    3 Vision         ");
  EXPECT_EQ(shot_text(vt, 0, 6, 25, 15), "N N N N N N N Y");
  EXPECT_EQ(shot_text(vt, 0, 7, 2, 38), std::string(38, ' '));
  EXPECT_EQ(shot_text(vt, 0, 5, 44, 16), "    3  Bonus    ");
  EXPECT_EQ(shot_text(vt, 0, 6, 44, 16), "    1  Regular  ");

  EXPECT_EQ(shot_text(vt, 1, 5, 25, 15), "N N Y N N N N N");
  EXPECT_EQ(shot_text(vt, 1, 7, 2, 21), "    4 Pension        ");
  EXPECT_EQ(shot_text(vt, 1, 7, 25, 15), "Y N N N N N N N");
  EXPECT_EQ(shot_text(vt, 1, 8, 2, 38), std::string(38, ' '));
  EXPECT_EQ(shot_text(vt, 1, 7, 44, 16), "    2  Overtime ");
  // After the lists the program is back on its main form.
  EXPECT_NE(vt.row(3).find("Payroll Defaults"), std::string::npos);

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
    EXPECT_NE(install.vt().row(3).find("Payroll Defaults"), std::string::npos);
  }
}

}  // namespace
