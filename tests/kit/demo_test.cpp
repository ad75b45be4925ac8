// qxkit demo: the installation it makes passes the kit's checks, and the
// demo company's figures hold together as the payroll programs read them:
// every chain belongs to its employee and ends where the employee says, the
// month is part of the quarter and the quarter of the year, the employee's
// gross pay is the sum of the earnings records, and the code and department
// totals are the sums over the employees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "built_demo.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "demo_company.h"
#include "forms/dates.h"
#include "kit_check.h"
#include "kit_check_installation.h"
#include "kit_demo.h"
#include "kit_key_files.h"
#include "kit_test_files.h"
#include "payroll_fixture.h"
#include "scoped_variable.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Fields of the payroll files the checks read.
constexpr uint16_t kFirstDeduction = 8;
constexpr uint16_t kLastDeduction = 9;
constexpr uint16_t kFirstEarnings = 10;
constexpr uint16_t kLastEarnings = 11;
constexpr uint16_t kFirstHistory = 12;
constexpr uint16_t kLastHistory = 13;
constexpr uint16_t kEmployeeNumber = 16;
constexpr uint16_t kDepartment = 24;
constexpr uint16_t kReceivablesRecord = 42;
constexpr uint16_t kStatus = 43;
// These three field numbers are used alike for the deduction, earnings and history records. A
// chain starts from a field of the employee record and runs on through kNext until it reads 0.
constexpr uint16_t kOwner = 5;
constexpr uint16_t kNext = 6;
constexpr uint16_t kPrevious = 7;
// In this and the functions below, p is the period: 0 the month, 1 the quarter, 2 the year. Gross
// pay is thus in fields 52, 57 and 62. Keep p below 3: earnings_hours(3) would give 325, which is
// the number of kHistoryDate.
constexpr uint16_t gross(int p) { return static_cast<uint16_t>(52 + 5 * p); }
constexpr uint16_t earnings_amount(int p) { return static_cast<uint16_t>(313 + 5 * p); }
constexpr uint16_t earnings_hours(int p) { return static_cast<uint16_t>(310 + 5 * p); }
constexpr uint16_t earnings_quantity(int p) { return static_cast<uint16_t>(312 + 5 * p); }
// Deduction amounts are two fields apart, not five: 295, 297 and 299.
constexpr uint16_t deduction_amount(int p) { return static_cast<uint16_t>(295 + 2 * p); }
constexpr uint16_t kEarningsCode = 309;
constexpr uint16_t kHistoryDate = 325;
constexpr uint16_t code_amount(int p) { return static_cast<uint16_t>(132 + 5 * p); }
constexpr uint16_t department_wages(int p) { return static_cast<uint16_t>(244 + 4 * p); }
constexpr uint16_t kDepartmentCode = 241;

// AUSER for the lifetime of the object.
struct UserDirectory : ScopedVariable {
  explicit UserDirectory(const std::string& directory) : ScopedVariable("AUSER", directory) {}
};

// Reads the control record and returns its field 4, which the tests use as the last record number
// to visit. Values of the control record are fetched with 1 as first argument, those of a record
// got by read() with 2. The check is an EXPECT because gtest's ASSERT macros can't be used in a
// function that returns a value, so after a failed read a number still comes back.
int32_t highest_in_use(PayrollFile& file) {
  EXPECT_EQ(file.read_control(), 0);
  return file.long_value(1, 4);
}

// The demo installation, made once for the tests of this file.
class DemoInstallation : public ::testing::Test {
 protected:
  // Held through a pointer so that the demo is built when the first test of the suite is due and
  // deleted after the last one, not at static initialization and program exit.
  static void SetUpTestSuite() { demo_ = new BuiltDemo; }
  static void TearDownTestSuite() {
    delete demo_;
    demo_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs against an installation
    // that wasn't built. TearDown still runs.
    ASSERT_TRUE(demo_->built()) << demo_->failure();
    kit_prepare_process();
  }
  void TearDown() override { kit_prepare_process(); }

  static std::string installation() { return demo_->installation(); }

  static BuiltDemo* demo_;
};

BuiltDemo* DemoInstallation::demo_ = nullptr;

TEST_F(DemoInstallation, EveryDataFilePassesTheKeyCheck) {
  struct DataFile {
    const char* module;
    const char* number;
  };
  const DataFile files[] = {{"QXPR", "1"},  {"QXPR", "5"},  {"QXPR", "6"},  {"QXPR", "9"},
                            {"QXPR", "11"}, {"QXPR", "13"}, {"QXPR", "14"}, {"QXPR", "16"},
                            {"QXPR", "17"}, {"QXPR", "18"}, {"QXGL", "2"},  {"QXAR", "9"}};
  for (const DataFile& f : files) {
    // The file number stays a string because it is handed over as a command argument, just as it
    // would be typed.
    const CommandRun run = run_command(kit_check_command, {installation(), f.module, "01", f.number});
    EXPECT_EQ(run.exit_code, kKitExitOk) << f.module << " " << f.number << "\n" << run.out << run.err;
    // The exit code alone isn't enough for this test: the output must also state the result of the
    // key check.
    EXPECT_NE(run.out.find("keys sound"), std::string::npos) << run.out;
  }
  const CommandRun whole = run_command(kit_check_installation_command, {installation()});
  EXPECT_EQ(whole.exit_code, kKitExitOk) << whole.out << whole.err;
}

TEST_F(DemoInstallation, EmployeesChainsAndAmountsAddUp) {
  DemoCompany office;
  SourceProblems problems;
  ASSERT_TRUE(read_demo_company(QX_DATA_DIR "/demo", &office, &problems));
  std::map<std::string, const DemoEmployee*> source;
  // The map points into office.employees, so that container must not change while the map is in
  // use.
  for (const DemoEmployee& e : office.employees) source[e.number] = &e;

  // Declared ahead of the files: locals are destroyed in reverse order, so AUSER stays set until
  // the files are gone.
  UserDirectory auser(installation());
  PayrollFile employees(1);
  PayrollFile deductions(16);
  PayrollFile earnings(17);
  PayrollFile history(18);
  const int32_t count = highest_in_use(employees);
  ASSERT_EQ(count, static_cast<int32_t>(office.employees.size()));

  std::set<char> statuses;
  std::set<int> history_years;
  for (int32_t r = 1; r <= count; ++r) {
    ASSERT_EQ(employees.read(r), 0);
    const std::string number = employees.text(2, kEmployeeNumber);
    SCOPED_TRACE("employee " + number);
    // The stored number is cut at its first blank, so "12  " is looked up as "12"; without a blank
    // the whole text is used. The check must come before the lookup below, since operator[] would
    // add a null pointer for an unknown number and the next line would dereference it.
    ASSERT_EQ(source.count(number.substr(0, number.find(' '))), 1u);
    const DemoEmployee& e = *source[number.substr(0, number.find(' '))];
    statuses.insert(employees.text(2, kStatus)[0]);
    double employee_gross[3];
    for (int p = 0; p < 3; ++p) employee_gross[p] = employees.number(2, gross(p));
    const int32_t last_earnings = employees.long_value(2, kLastEarnings);
    const int32_t last_deduction = employees.long_value(2, kLastDeduction);
    const int32_t first_history = employees.long_value(2, kFirstHistory);
    const int32_t last_history = employees.long_value(2, kLastHistory);

    // Earnings: the chain is the employee's, the periods nest, and the
    // amounts are the employee's gross pay.
    double sums[3] = {0, 0, 0};
    int32_t at = employees.long_value(2, kFirstEarnings);
    int32_t last = 0;
    int links = 0;
    // A next record of 0 ends the chain. The limit of 100 keeps a chain that loops back on itself
    // from hanging the test.
    while (at != 0 && links < 100) {
      ASSERT_EQ(earnings.read(at), 0);
      EXPECT_EQ(earnings.long_value(2, kOwner), r);
      // Runs the same comparison for amount, hours and quantity; for the amount it is field 313
      // against 318, then 318 against 323. The 1e-9 leaves room for floating-point rounding.
      for (uint16_t (*field)(int) : {earnings_amount, earnings_hours, earnings_quantity}) {
        EXPECT_LE(earnings.number(2, field(0)), earnings.number(2, field(1)) + 1e-9);
        EXPECT_LE(earnings.number(2, field(1)), earnings.number(2, field(2)) + 1e-9);
      }
      for (int p = 0; p < 3; ++p) sums[p] += earnings.number(2, earnings_amount(p));
      last = at;
      at = earnings.long_value(2, kNext);
      ++links;
    }
    // With an empty chain last is still 0, so the employee's end field must then be 0 too.
    EXPECT_EQ(last, last_earnings);
    // Half a cent of tolerance takes up the rounding of the added doubles but still catches a
    // difference of one cent.
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(sums[p], employee_gross[p], 0.005) << "period " << p;
    EXPECT_GT(links, 0);  // everyone was paid this year

    // Deductions: the contractor has none; everyone else the taxes.
    at = employees.long_value(2, kFirstDeduction);
    last = 0;
    links = 0;
    while (at != 0 && links < 100) {
      ASSERT_EQ(deductions.read(at), 0);
      EXPECT_EQ(deductions.long_value(2, kOwner), r);
      EXPECT_LE(deductions.number(2, deduction_amount(0)), deductions.number(2, deduction_amount(1)) + 1e-9);
      EXPECT_LE(deductions.number(2, deduction_amount(1)), deductions.number(2, deduction_amount(2)) + 1e-9);
      last = at;
      at = deductions.long_value(2, kNext);
      ++links;
    }
    EXPECT_EQ(last, last_deduction);
    // The status comes from the demo's source, not from the data file, so the file isn't measured
    // against itself.
    if (e.status == 'C') {
      EXPECT_EQ(links, 0);
    } else {
      EXPECT_GE(links, 6);
    }

    // History: linked both ways, in date order, the entries of the source.
    at = first_history;
    // Starting at 0 requires the first entry to have no predecessor. For a chain of records 4 and
    // 7, record 4 must name 0 as previous and record 7 must name 4; after the loop previous is 7,
    // which the employee's end field must match.
    int32_t previous = 0;
    int32_t previous_date = 0;
    links = 0;
    while (at != 0 && links < 100) {
      ASSERT_EQ(history.read(at), 0);
      EXPECT_EQ(history.long_value(2, kOwner), r);
      EXPECT_EQ(history.long_value(2, kPrevious), previous);
      const int32_t date = history.long_value(2, kHistoryDate);
      // Equal dates pass, so two entries may fall on the same day.
      EXPECT_GE(date, previous_date);
      // Skips the six characters of month, day and slashes: "03/01/95" leaves "95", which becomes
      // 95.
      history_years.insert(std::atoi(format_date(date) + 6));
      previous_date = date;
      previous = at;
      at = history.long_value(2, kNext);
      ++links;
    }
    EXPECT_EQ(previous, last_history);
    EXPECT_EQ(links, static_cast<int>(e.history.size()));
  }
  // Checked after all employees: the demo must show exactly these statuses, so adding or dropping
  // one in the source means changing this set as well.
  EXPECT_EQ(statuses, (std::set<char>{'A', 'C', 'I', 'T'}));
  EXPECT_EQ(history_years, (std::set<int>{95, 96}));
}

TEST_F(DemoInstallation, CodeAndDepartmentTotalsAreTheEmployeesSums) {
  UserDirectory auser(installation());
  // operator[] creates a missing entry with its three sums at zero, so the additions below need no
  // setup.
  std::map<int, std::array<double, 3>> by_code;
  std::map<std::string, std::array<double, 3>> by_department;
  {
    PayrollFile employees(1);
    PayrollFile earnings(17);
    const int32_t count = highest_in_use(employees);
    for (int32_t r = 1; r <= count; ++r) {
      ASSERT_EQ(employees.read(r), 0);
      std::string department = employees.text(2, kDepartment);
      for (int p = 0; p < 3; ++p) by_department[department][static_cast<size_t>(p)] += employees.number(2, gross(p));
      // The loop step takes the next record number from the record the body has just read, so that
      // read must stay in the body.
      for (int32_t at = employees.long_value(2, kFirstEarnings); at != 0; at = earnings.long_value(2, kNext)) {
        ASSERT_EQ(earnings.read(at), 0);
        for (int p = 0; p < 3; ++p) {
          by_code[earnings.short_value(2, kEarningsCode)][static_cast<size_t>(p)] +=
              earnings.number(2, earnings_amount(p));
        }
      }
    }
  }
  PayrollFile codes(5);
  for (const auto& [code, amounts] : by_code) {
    // The code stored in the earnings record serves directly as the record number in file 5. Codes
    // that no employee has earnings for don't come up here.
    ASSERT_EQ(codes.read(code), 0);
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(codes.number(2, code_amount(p)), amounts[static_cast<size_t>(p)], 0.005);
  }
  PayrollFile departments(9);
  const int32_t count = highest_in_use(departments);
  // Compared before the loop, because the lookup there would add an entry for an unknown
  // department and change the size. A department record without employees makes the counts differ.
  ASSERT_EQ(count, static_cast<int32_t>(by_department.size()));
  for (int32_t r = 1; r <= count; ++r) {
    ASSERT_EQ(departments.read(r), 0);
    // The whole text is the key, padding included, so the department field of the employee and the
    // code field here must read back identically.
    const auto& amounts = by_department[departments.text(2, kDepartmentCode)];
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(departments.number(2, department_wages(p)), amounts[static_cast<size_t>(p)], 0.005);
  }
}

TEST_F(DemoInstallation, LedgerAccountAndReceivablesRecordsAreThere) {
  UserDirectory auser(installation());
  std::string account;
  std::string ledger;
  std::set<int32_t> receivables;
  {
    PayrollFile employees(1);
    // Besides giving the count, this call reads the control record from which the next two lines
    // take their fields, so it has to come first.
    const int32_t count = highest_in_use(employees);
    ledger = employees.text(1, 336);
    account = employees.text(1, 15);
    for (int32_t r = 1; r <= count; ++r) {
      ASSERT_EQ(employees.read(r), 0);
      const int32_t record = employees.long_value(2, kReceivablesRecord);
      // Zero means no receivables record. The set keeps a record shared by several employees from
      // being checked twice.
      if (record > 0) receivables.insert(record);
    }
  }
  EXPECT_EQ(ledger, "01");
  // The payroll account is in the ledger's account index, as System
  // Defaults looks it up.
  {
    PayrollFile accounts_index(3, "QXGL", "01");
    // The account fills the first seven bytes, the length passed to the search; the rest of the
    // buffer stays zero.
    uint8_t key[64] = {};
    std::memcpy(key, account.data(), 7);
    EXPECT_GT(find_key(key, 7, kFindAtOrAfter, accounts_index.handle()), 0) << account;
  }
  // The employees' receivables records hold receipts.
  EXPECT_FALSE(receivables.empty());
  PayrollFile salespeople(9, "QXAR", "01");
  for (int32_t record : receivables) {
    EXPECT_EQ(salespeople.in_use(record), record_status::kRecordInUse) << record;
    ASSERT_EQ(salespeople.read(record), 0);
    EXPECT_GT(salespeople.number(2, 33), 0.0);
  }
}

// A plain TEST, as it doesn't need the shared demo: each case starts a build of its own from a
// changed copy of the sources.
TEST(DemoSources, MistakesAreReportedOnTheirLineAndNothingIsMade) {
  struct Case {
    const char* name;
    const char* file;
    const char* from;  // replaced in the file, first place
    const char* to;
    // Start of the expected message, without file and line. It may stop early, as "is not one of"
    // does before the permitted values.
    const char* problem;
  };
  // Each case makes one mistake by swapping a piece of text. In the history case the nine added
  // characters of "the year " take the text from 27 to 36, past the limit of 31.
  const Case cases[] = {
      {"unknown department", "employees.toml", "department = \"YARD\"", "department = \"YRAD\"",
       "employees[10].department: there is no department \"YRAD\" in office.toml"},
      {"bad date", "employees.toml", "hired = \"03/01/78\"", "hired = \"13/01/78\"",
       "employees[1].hired: \"13/01/78\" is not a date written MM/DD/YY"},
      {"history text too long", "employees.toml", "Salary set for 1995: 49,400",
       "Salary set for the year 1995: 49,400",
       "employees[1].history[1].text: \"Salary set for the year 1995: 49,400\" is 36 characters long; at most 31 fit"},
      {"unknown excluded deduction", "office.toml", "\"PA unemployment\"]", "\"PA unemployment tax\"]",
       "earnings[11].excluded[5]: there is no deduction code \"PA unemployment tax\""},
      {"unknown role", "office.toml", "role = \"bonus\"", "role = \"bonuses\"",
       "earnings[8].role: \"bonuses\" is not one of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string sources = dir.file("data/");
    // The whole data directory is copied, not just its demo part, because build_demo is given the
    // directory above it. The real sources stay unchanged.
    fs::copy(QX_DATA_DIR, sources, fs::copy_options::recursive);
    const std::string path = sources + "demo/" + c.file;
    std::string text = file_contents(path);
    const size_t at = text.find(c.from);
    // Stops the test if the source no longer contains the text; npos would also be no valid offset
    // for the count and the replacement below.
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    text.replace(at, std::strlen(c.from), c.to);
    write_text(path, text);

    SourceProblems problems;
    std::string error;
    EXPECT_FALSE(build_demo(sources, dir.file("demo"), &problems, &error));
    const std::string expected = path + ":" + std::to_string(line) + ": " + c.problem;
    bool found = false;
    std::string all;
    for (const SourceProblem& p : problems.all()) {
      const std::string shown = SourceProblems::line_of(p);
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test. Further problems may be reported too; one match is enough.
      found = found || shown.rfind(expected, 0) == 0;
      all += shown + "\n";
    }
    EXPECT_TRUE(found) << "expected " << expected << "\ngot:\n" << all;
    // A rejected source must leave no output directory behind, not even a partly filled one.
    EXPECT_FALSE(fs::exists(dir.file("demo")));
  }
}

}  // namespace
