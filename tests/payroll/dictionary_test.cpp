// The payroll programs and the data dictionary agree: every file and field
// number the programs name is in the module's definitions source, in the
// file and record type the program reads it from, with a storage type
// that gives the program's variable its form; every screen a program names
// is drawn or marked for it in the screen formats source, and every report
// section in the report formats source. The programs' own constants are
// used, so a number changed on one side only fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "datafiles/record_file.h"
#include "definitions_source.h"
#include "payroll/employee_history.h"
#include "payroll/system_defaults.h"
#include "payroll/system_defaults_internal.h"
#include "payroll/tax_returns.h"
#include "payroll/w2_1099.h"

namespace {

// Short names for the two record types of a data file, used as the third column of the tables
// below. A field number is looked up together with its record type, so the same number can stand
// for different fields in the control and data records.
constexpr int kControl = kControlRecordType;
constexpr int kData = kDataRecordType;

// The storage types that give a program variable its form (fetch_field
// and store_field of the definitions layer).
constexpr const char* kLong = "JL";        // a 32-bit integer: record numbers, day numbers
// Narrower than kLong: a field stored as L passes a kLong row but fails a kDate row, because only
// J counts as a date here.
constexpr const char* kDate = "J";         // a day number the screens show as a date
constexpr const char* kAmount = "DF";      // a double
constexpr const char* kShort = "I";        // a 16-bit integer: code record numbers
constexpr const char* kText = "T";         // a text
constexpr const char* kByte = "Y";         // one byte taken as a small number
// Same value as kText, so both names make the same check. They differ only in telling the reader
// how the program uses the text.
constexpr const char* kLetter = "T";       // a text whose first letter is tested
// Holds every letter of the numeric sets above, so only a text field fails it. The order of the
// letters has no meaning, since expect_uses just searches the string for the field's type.
constexpr const char* kNumber = "DFIJLY";  // read by a fetch that takes any numeric form

// Reads one module's definitions source from the data directory. Failures here are non-fatal, and
// the function returns whatever was loaded, so a faulty source is usually followed by further
// failures from the checks that use the dictionary.
Dictionary load(const char* stem) {
  Dictionary dictionary;
  SourceProblems problems;
  EXPECT_TRUE(
      load_dictionary(std::string(QX_DATA_DIR) + "/" + stem + ".toml", &dictionary, &problems))
      << stem;
  // Runs whether or not the load succeeded, so each problem the loader collected becomes a test
  // failure of its own with its own line of text.
  for (const SourceProblem& problem : problems.all()) {
    ADD_FAILURE() << SourceProblems::line_of(problem);
  }
  return dictionary;
}

// One row of a program's table: the place it reads a field from and the form it needs. It is
// filled by position, so a row with five values leaves length at 0 and the length is not checked.
struct Use {
  const char* program;
  int file;
  int record_type;
  int field;
  const char* types;
  int length = 0;  // 0: the program takes any length
};

// Checks each row against the dictionary. A missing file or field is fatal and returns from this
// function, so the rows after it go unchecked until it is mended, while a wrong type or length is
// only noted and the loop goes on. The test that called it continues either way.
void expect_uses(const Dictionary& dictionary, const std::vector<Use>& uses) {
  for (const Use& use : uses) {
    const std::string what = std::string(use.program) + ": " + dictionary.module + " file " +
                             std::to_string(use.file) + ", record type " +
                             std::to_string(use.record_type) + ", field " +
                             std::to_string(use.field);
    // The lookup gives null for an unknown file number, so this must be settled before the file or
    // its fields are used.
    const DictionaryFile* file = dictionary.file(use.file);
    ASSERT_NE(file, nullptr) << what << ": no such file";
    // The programs' field reads are aimed at data files. A number that exists but belongs to a key
    // index would otherwise pass the test above.
    EXPECT_FALSE(file->is_index) << what << ": the file is a key index";
    const DictionaryField* field = dictionary.field(use.file, use.record_type, use.field);
    ASSERT_NE(field, nullptr) << what << ": no such field";
    EXPECT_NE(std::string(use.types).find(field->storage_type), std::string::npos)
        << what << " (" << field->name << "): type " << field->storage_type << ", the program needs one of "
        << use.types;
    if (use.length != 0) {
      EXPECT_EQ(field->length, use.length) << what << " (" << field->name << ")";
    }
  }
}

// The screens of a program in the screen formats source: those of its
// pictures and those its marks name.
std::set<int> source_screens(int program_number) {
  // Program entries are matched by number and the search does not stop at the first match, so the
  // screens of all entries with that number are joined. An unknown program gives an empty set, and
  // every screen named for it then fails in expect_named.
  std::set<int> screens;
  const toml::table root = toml::parse_file(std::string(QX_DATA_DIR) + "/QXPRSCFM.toml");
  for (const toml::node& program_node : *root["programs"].as_array()) {
    const toml::table& program = *program_node.as_table();
    // An entry without a number counts as program 0 and is passed over for the program numbers
    // used in these tests.
    if (program["number"].value_or(0) != program_number) continue;
    for (const toml::node& picture_node : *program["pictures"].as_array()) {
      const toml::table& picture = *picture_node.as_table();
      const int screen = static_cast<int>(picture["screen"].value_or(0));
      screens.insert(screen);
      // Marks are optional. as_table gives null when the picture has none, and then only the
      // picture's own screen is counted.
      if (const toml::table* marks = picture["marks"].as_table()) {
        for (const auto& [key, mark] : *marks) {
          // A mark may name a screen other than its picture's; without one it belongs to the
          // picture's. A picture of screen 3 with one plain mark and one mark naming screen 7
          // yields 3 and 7, so a screen with no picture of its own still counts as present.
          screens.insert(static_cast<int>((*mark.as_table())["screen"].value_or(screen)));
        }
      }
    }
  }
  return screens;
}

// The sections of a program's reports in the report formats source.
std::set<int> source_sections(int program_number) {
  // Works as source_screens does, but the entries here are reports that carry their program's
  // number under "program". A program with several reports gets the sections of all of them in one
  // set.
  std::set<int> sections;
  const toml::table root = toml::parse_file(std::string(QX_DATA_DIR) + "/QXPR00PL.toml");
  for (const toml::node& report_node : *root["reports"].as_array()) {
    const toml::table& report = *report_node.as_table();
    if (report["program"].value_or(0) != program_number) continue;
    for (const toml::node& section_node : *report["sections"].as_array()) {
      sections.insert(static_cast<int>((*section_node.as_table())["section"].value_or(0)));
    }
  }
  return sections;
}

// The check goes one way: each number the program names must be in the source, but a number that
// only the source has is no failure. All the missing numbers are reported, not just the first.
void expect_named(const char* program, const char* what, const std::set<int>& source,
                  const std::vector<int>& named) {
  for (int number : named) {
    EXPECT_TRUE(source.count(number) == 1) << program << ": " << what << " " << number
                                           << " is not in the source";
  }
}

// The key index the data file's key k (0 to 6) is kept in.
int key_index_file(const Dictionary& dictionary, int data_file, size_t k) {
  // Gives -1 for an unknown file or a key the file does not have, so the caller's comparison fails
  // with a readable value instead of reading past the end of the key list.
  const DictionaryFile* file = dictionary.file(data_file);
  if (file == nullptr || k >= file->keys.size()) return -1;
  return file->keys[k].index_file;
}

// Covers the files as such, including any that have no row in a table of uses. A missing file ends
// the check at once, because the next line needs the pointer; an index among them is only noted.
void expect_data_files(const Dictionary& dictionary, const char* program,
                       const std::vector<int>& numbers) {
  for (int number : numbers) {
    const DictionaryFile* file = dictionary.file(number);
    ASSERT_NE(file, nullptr) << program << ": file " << number;
    EXPECT_FALSE(file->is_index) << program << ": file " << number;
  }
}

TEST(PayrollDictionary, EmployeeHistory) {
  // Each test loads its own dictionary, so the tests share no state and can run alone or in any
  // order.
  const Dictionary payroll = load("QXPR01FR");
  namespace f = history_field;
  expect_uses(payroll, {
      {"Employee History", kHistoryEmployeeFile, kData, f::kFirstEntry, kLong},
      {"Employee History", kHistoryEmployeeFile, kData, f::kLastEntry, kLong},
      // The print ranges are texts of these widths.
      {"Employee History", kHistoryEmployeeFile, kData, f::kEmployeeNumber, kText, 6},
      {"Employee History", kHistoryEmployeeFile, kData, f::kEmployeeName, kText, 25},
      {"Employee History", kHistoryFile, kData, f::kOwner, kLong},
      {"Employee History", kHistoryFile, kData, f::kNext, kLong},
      {"Employee History", kHistoryFile, kData, f::kPrevious, kLong},
      {"Employee History", kHistoryFile, kData, f::kDate, kDate},
      {"Employee History", kHistoryFile, kData, f::kDescription, kText, 31},
  });
  // The index files are left out on purpose, since this check fails for a key index. They are
  // tested below with the opposite expectation.
  expect_data_files(payroll, "Employee History", {kHistoryEmployeeFile, kHistoryFile});
  // Look-up keys 1 and 2 and print sequence 3 are the employee file's keys
  // 0, 1 and 2, and the look-ups begin with the employee's number and name.
  EXPECT_EQ(key_index_file(payroll, kHistoryEmployeeFile, 0), kHistoryKey1File);
  EXPECT_EQ(key_index_file(payroll, kHistoryEmployeeFile, 1), kHistoryKey2File);
  EXPECT_EQ(key_index_file(payroll, kHistoryEmployeeFile, 2), kHistoryKey3File);
  // Tests the link from the other side: the lines above go from the employee file's keys to the
  // index files, and this loop goes from each index back to its data file. Both must agree, or a
  // look-up would lead to records of another file.
  for (int index : {kHistoryKey1File, kHistoryKey2File, kHistoryKey3File}) {
    const DictionaryFile* file = payroll.file(index);
    ASSERT_NE(file, nullptr) << index;
    EXPECT_TRUE(file->is_index) << index;
    EXPECT_EQ(file->data_file, kHistoryEmployeeFile) << index;
  }
  // The loop above has already shown that these files exist, as a null pointer there leaves the
  // test. What remains is to make sure there is a first field before it is read.
  ASSERT_FALSE(payroll.file(kHistoryKey1File)->fields.empty());
  // The fields of an index are taken in key order, so the first one is what a look-up text is
  // matched against. With another field in front, a typed employee number would be compared with
  // the wrong characters.
  EXPECT_EQ(payroll.file(kHistoryKey1File)->fields[0].number, f::kEmployeeNumber);
  ASSERT_FALSE(payroll.file(kHistoryKey2File)->fields.empty());
  EXPECT_EQ(payroll.file(kHistoryKey2File)->fields[0].number, f::kEmployeeName);
}

TEST(PayrollDictionary, TaxReturns) {
  const Dictionary payroll = load("QXPR01FR");
  namespace t = tax_returns;
  // Only the fields with single constants are listed here. Those that form runs or repeat for each
  // period are added by the loops below, which is why the table is not const.
  std::vector<Use> uses = {
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kDecimals1, kByte, 1},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kDecimals3, kByte, 1},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kDecimals5, kByte, 1},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kDecimals2, kByte, 1},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kHoursFormat, kByte},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kMinimumRate, kAmount},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kHeadingText, kText},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kReceivablesCompany, kText, 2},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kStateName, kText},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kLocalName, kText},
      {"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kList1InUse, kLetter},
      {"Tax Returns", t::kEmployeeFile, kData, t::employee::kFirstDeduction, kLong},
      {"Tax Returns", t::kEmployeeFile, kData, t::employee::kFirstEarnings, kLong},
      {"Tax Returns", t::kEmployeeFile, kData, t::employee::kReceivablesRecord, kLong},
      {"Tax Returns", t::kEmployeeFile, kData, t::employee::kStatus, kLetter},
      {"Tax Returns", t::kEmployeeFile, kData, t::employee::kYearSupplementary, kAmount},
      {"Tax Returns", t::kDeductionRecords, kData, t::deduction_record::kNext, kLong},
      {"Tax Returns", t::kDeductionRecords, kData, t::deduction_record::kCode, kShort},
      {"Tax Returns", t::kEarningsRecords, kData, t::earnings_record::kNext, kLong},
      {"Tax Returns", t::kEarningsRecords, kData, t::earnings_record::kCode, kShort},
      {"Tax Returns", t::kEarningsRecords, kData, t::earnings_record::kYearAmount, kAmount},
      {"Tax Returns", t::kEarningsCodes, kData, t::earnings_code::kMinimumRateTest, kLetter},
      {"Tax Returns", t::kEarningsCodes, kData, t::earnings_code::kPremium, kByte},
      {"Tax Returns", t::kDeductionCodes, kData, t::deduction_code::kType, kByte},
  };
  // Each benefit entry takes two neighbouring fields, a number and then a byte. Entry 0 uses
  // kList1First and the field after it, entry 2 uses kList1First + 4 and + 5. The loop runs over
  // the program's own entry count, so a larger count also demands more fields of the source.
  for (int i = 0; i < t::kBenefitEntries; ++i) {
    uses.push_back({"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kList1First + 2 * i, kNumber});
    uses.push_back({"Tax Returns", t::kEmployeeFile, kControl, t::defaults::kList1First + 2 * i + 1, kByte});
  }
  // The field numbers come from the program's own functions of the period, so their arithmetic is
  // tested as well as the constants. Three periods with four rows each add twelve rows.
  for (int p : {t::kMonth, t::kQuarter, t::kYear}) {
    uses.push_back({"Tax Returns", t::kEmployeeFile, kData, t::employee::supplementary(p), kAmount});
    uses.push_back({"Tax Returns", t::kDeductionRecords, kData, t::deduction_record::amount(p), kAmount});
    uses.push_back({"Tax Returns", t::kEarningsRecords, kData, t::earnings_record::hours(p), kAmount});
    uses.push_back({"Tax Returns", t::kEarningsRecords, kData, t::earnings_record::amount(p), kAmount});
  }
  // The excluded codes lie in consecutive fields, one for each entry, unlike the pairs of the
  // benefit list.
  for (int i = 0; i < t::earnings_code::kExcludedCount; ++i) {
    uses.push_back({"Tax Returns", t::kEarningsCodes, kData, t::earnings_code::kFirstExcluded + i, kShort});
  }
  expect_uses(payroll, uses);
  expect_data_files(payroll, "Tax Returns",
                    {t::kEmployeeFile, t::kEarningsCodes, t::kDeductionCodes, t::kDeductionRecords,
                     t::kEarningsRecords});
  // The employee loop runs over key index 1.
  EXPECT_EQ(key_index_file(payroll, t::kEmployeeFile, 0), t::kEmployeeIndex);

  // Receivables is another module with a numbering of its own, so its rows need a separate
  // dictionary. The module's name in the failure text tells the two apart.
  const Dictionary receivables = load("QXAR01FR");
  expect_uses(receivables, {
      {"Tax Returns", t::kReceivablesFile, kData, t::receivables::kPeriodReceipts, kAmount},
      {"Tax Returns", t::kReceivablesFile, kData, t::receivables::kYearReceipts, kAmount},
  });
}

TEST(PayrollDictionary, TaxReturnsScreensAndSections) {
  namespace sc = tax_returns::screen;
  namespace se = tax_returns::section;
  // The program's number in both form sources. It selects the pictures by "number" and the report
  // sections by "program".
  constexpr int kTaxReturns = 25;
  expect_named("Tax Returns", "screen", source_screens(kTaxReturns),
               {sc::kMain, sc::kReportList, sc::kReportChoice, sc::kType, sc::kTaxCode, sc::kRates,
                sc::kPeriod, sc::kLocalLabels, sc::kStateLabels, sc::kAllocation, sc::kPercent,
                sc::kPercentLabel, sc::kBasis});
  // Kept in a variable because the list is used twice, first against the source and then against
  // the program's own bound.
  const std::vector<int> sections = {
      se::kWagesHeading,         se::kWagesColumns,         se::kWagesTotals,
      se::kWagesLine,            se::kTaxCodeHeading,       se::kTaxCodeColumns,
      se::kTaxCodeTotals,        se::kTaxCodeLine,          se::kWageBaseHeading,
      se::kWageBaseColumns,      se::kWageBaseTotals,       se::kWageBaseLine,
      se::kStateWageBaseHeading, se::kStateWageBaseTotals, se::kStateWageBaseLine};
  expect_named("Tax Returns", "section", source_sections(kTaxReturns), sections);
  // Each section number must be below kSectionCount; one equal to it already fails. A section
  // added with a higher number therefore needs the count raised with it.
  for (int section : sections) EXPECT_LT(section, se::kSectionCount) << section;
}

TEST(PayrollDictionary, W2And1099) {
  const Dictionary payroll = load("QXPR01FR");
  namespace f = w2_field;
  // The file numbers are written out here apart from the program's list, so that the comparisons
  // below have something fixed to hold the list against.
  constexpr int kEmployees = 1;
  constexpr int kEarningsCodes = 5;
  constexpr int kDeductionCodes = 6;
  constexpr int kDeductionRecords = 16;
  constexpr int kEarningsRecords = 17;
  // Ties places in kW2Files to files: 0 is the employee file and 4 to 7 are the code and record
  // files. Places 1 to 3 are compared with the employee file's key indexes further down.
  // Reordering the list breaks these lines even if it still holds the same numbers.
  EXPECT_EQ(kW2Files[0], kEmployees);
  EXPECT_EQ(kW2Files[4], kEarningsCodes);
  EXPECT_EQ(kW2Files[5], kDeductionCodes);
  EXPECT_EQ(kW2Files[6], kDeductionRecords);
  EXPECT_EQ(kW2Files[7], kEarningsRecords);
  // Some field constants serve two files, such as kNextRecord for the deduction and earnings
  // records and kStateCode for both code files. Each file has its own row, because the source
  // could renumber the field in one of them alone.
  std::vector<Use> uses = {
      {"W-2's/1099's", kEmployees, kControl, f::kDecimals2, kByte, 1},
      {"W-2's/1099's", kEmployees, kControl, f::kHeadingText, kText},
      {"W-2's/1099's", kEmployees, kControl, f::kReceivablesCompany, kText, 2},
      {"W-2's/1099's", kEmployees, kControl, f::kStateName, kText},
      {"W-2's/1099's", kEmployees, kControl, f::kList1InUse, kLetter},
      {"W-2's/1099's", kEmployees, kControl, f::kList2InUse, kLetter},
      {"W-2's/1099's", kEmployees, kData, f::kFirstDeduction, kLong},
      {"W-2's/1099's", kEmployees, kData, f::kFirstEarnings, kLong},
      // The name is turned within its 25 characters.
      {"W-2's/1099's", kEmployees, kData, f::kEmployeeName, kText, 25},
      {"W-2's/1099's", kEmployees, kData, f::kPensionMark, kLetter},
      {"W-2's/1099's", kEmployees, kData, f::kReceivablesRecord, kLong},
      {"W-2's/1099's", kEmployees, kData, f::kStatus, kLetter},
      {"W-2's/1099's", kEmployees, kData, f::kSupplementaryYear, kAmount},
      {"W-2's/1099's", kEmployees, kData, f::kAllocationYear, kAmount},
      {"W-2's/1099's", kEmployees, kData, f::kPrintedMark, kText},
      {"W-2's/1099's", kDeductionRecords, kData, f::kNextRecord, kLong},
      {"W-2's/1099's", kDeductionRecords, kData, f::kDeductionCode, kShort},
      {"W-2's/1099's", kDeductionRecords, kData, f::kDeductionYear, kAmount},
      {"W-2's/1099's", kEarningsRecords, kData, f::kNextRecord, kLong},
      {"W-2's/1099's", kEarningsRecords, kData, f::kEarningsCode, kShort},
      {"W-2's/1099's", kEarningsRecords, kData, f::kEarningsYear, kAmount},
      {"W-2's/1099's", kEarningsCodes, kData, f::kFlaggedEarnings, kLetter},
      {"W-2's/1099's", kEarningsCodes, kData, f::kStateCode, kByte},
      {"W-2's/1099's", kEarningsCodes, kData, f::kLocalCode, kByte},
      {"W-2's/1099's", kDeductionCodes, kData, f::kStateCode, kByte},
      {"W-2's/1099's", kDeductionCodes, kData, f::kLocalCode, kByte},
      {"W-2's/1099's", kDeductionCodes, kData, f::kDeductionType, kByte},
  };
  for (uint16_t field : f::kAllocationFields) {
    uses.push_back({"W-2's/1099's", kEmployees, kData, field, kAmount});
  }
  // Both ends belong to the range, so kLastExemptCode is checked too.
  for (int code = f::kFirstExemptCode; code <= f::kLastExemptCode; ++code) {
    uses.push_back({"W-2's/1099's", kEarningsCodes, kData, code, kShort});
  }
  // List 1 has two fields for each entry, a number and a byte, so entry 1 is at kList1First + 2
  // and + 3.
  for (int i = 0; i < kBenefit1Entries; ++i) {
    uses.push_back({"W-2's/1099's", kEmployees, kControl, f::kList1First + 2 * i, kNumber});
    uses.push_back({"W-2's/1099's", kEmployees, kControl, f::kList1First + 2 * i + 1, kByte});
  }
  // List 2 has a single field for each entry, so the step is 1 and entry 1 is at kList2First + 1.
  for (int i = 0; i < kBenefit2Entries; ++i) {
    uses.push_back({"W-2's/1099's", kEmployees, kControl, f::kList2First + i, kNumber});
  }
  // The highest record number bounds the chains and the code lists.
  for (int file : {kDeductionCodes, kDeductionRecords, kEarningsRecords}) {
    uses.push_back({"W-2's/1099's", file, kControl, f::kHighestRecord, kLong});
  }
  expect_uses(payroll, uses);
  // Sequences 1 to 3 are the employee file's keys 0 to 2.
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(key_index_file(payroll, kEmployees, k), kW2Files[1 + k]);

  const Dictionary receivables = load("QXAR01FR");
  // The one field this program's table takes from receivables. It is checked in that module's
  // dictionary, where kW2ReceivablesFile is numbered.
  expect_uses(receivables, {{"W-2's/1099's", kW2ReceivablesFile, kData, f::kReceiptsYear, kAmount}});
}

TEST(PayrollDictionary, SystemDefaults) {
  const Dictionary payroll = load("QXPR01FR");
  namespace f = defaults_field;
  // These rows are stricter than those of the other programs in places: the set-up mark, the
  // decimals and the list 1 bytes must each be exactly one byte long.
  std::vector<Use> uses = {
      {"System Defaults", kEmployeeFile, kControl, f::kPayrollAccount, kText, kAccountLength},
      // The five-byte decimals string is built from one byte of each.
      {"System Defaults", kEmployeeFile, kControl, f::kDecimals1, kByte, 1},
      {"System Defaults", kEmployeeFile, kControl, f::kDecimals3, kByte, 1},
      {"System Defaults", kEmployeeFile, kControl, f::kDecimals5, kByte, 1},
      {"System Defaults", kEmployeeFile, kControl, f::kDecimals2, kByte, 1},
      {"System Defaults", kEmployeeFile, kControl, f::kHoursFormat, kByte},
      {"System Defaults", kEmployeeFile, kControl, f::kSetUpMark, kByte, 1},
      {"System Defaults", kEmployeeFile, kControl, f::kNoticeFlag, kLetter},
      {"System Defaults", kEmployeeFile, kControl, f::kLedgerCompany, kText, 2},
      {"System Defaults", kEmployeeFile, kControl, f::kReceivablesCompany, kText, 2},
      {"System Defaults", kEmployeeFile, kControl, f::kNoticeSwitch, kLetter},
      {"System Defaults", kEmployeeFile, kControl, f::kList1InUse, kText},
      {"System Defaults", kEmployeeFile, kControl, f::kList2InUse, kText},
  };
  // Takes the first field of each pair as a 16-bit integer only, where the tax programs accept any
  // numeric form for their list 1. Entry 3 is at kList1First + 6 and + 7.
  for (int i = 0; i < kBenefitList1Entries; ++i) {
    uses.push_back({"System Defaults", kEmployeeFile, kControl, f::kList1First + 2 * i, kShort});
    uses.push_back({"System Defaults", kEmployeeFile, kControl, f::kList1First + 2 * i + 1, kByte, 1});
  }
  for (int i = 0; i < kBenefitList2Entries; ++i) {
    uses.push_back({"System Defaults", kEmployeeFile, kControl, f::kList2First + i, kShort});
  }
  // Every file of the program bounds its records by field 3 of its control
  // record; the hours conversion takes each hours field as a double.
  for (int file : kProgramFiles) {
    uses.push_back({"System Defaults", file, kControl, f::kHighestRecord, kLong});
  }
  // Each entry of kHoursFiles has its own count of fields, so the inner loop goes by that count
  // and not by the size of the fields array.
  for (const HoursFile& file : kHoursFiles) {
    for (int i = 0; i < file.count; ++i) {
      uses.push_back({"System Defaults", file.file_number, kData, file.fields[i], kAmount});
    }
  }
  expect_uses(payroll, uses);
  // Joins the program's file list with the three files it also names singly. A number that comes
  // in twice is only checked twice, so the two sources need not be kept apart.
  std::vector<int> files(std::begin(kProgramFiles), std::end(kProgramFiles));
  files.insert(files.end(), {kEmployeeFile, kEarningsFile, kDeductionsFile});
  expect_data_files(payroll, "System Defaults", files);

  // The payroll account is looked up in the ledger's key index by its
  // characters alone.
  const Dictionary ledger = load("QXGL01FR");
  const DictionaryFile* accounts = ledger.file(kAccountIndexFile);
  // Fatal, since the lines below read through the pointer.
  ASSERT_NE(accounts, nullptr);
  EXPECT_TRUE(accounts->is_index);
  // Exactly one field is required, not at least one: a second key part would mean that the account
  // text alone no longer makes up the whole key. The assertion also guards the reads of fields[0]
  // below.
  ASSERT_EQ(accounts->fields.size(), 1u);
  EXPECT_EQ(accounts->fields[0].storage_type, 'T');
  // The length must equal kAccountLength, the same constant the payroll account field is held to
  // above, so the text kept in payroll and the key in the ledger have the same width.
  EXPECT_EQ(accounts->fields[0].length, kAccountLength);
}

TEST(PayrollDictionary, SystemDefaultsScreens) {
  namespace sc = defaults_screen;
  // The program's number in the screen formats source. No report sections are checked for this
  // program.
  constexpr int kSystemDefaults = 50;
  expect_named("System Defaults", "screen", source_screens(kSystemDefaults),
               {sc::kDefaults, sc::kLedgerCode, sc::kLedgerName, sc::kAccount, sc::kPay,
                sc::kDecimals, sc::kReceivablesCode, sc::kReceivablesName, sc::kConverting,
                sc::kBenefits, sc::kList1, sc::kFlags, sc::kList2InUse, sc::kList2,
                sc::kList2Name});
}

// Where the sources keep a program's screens and its report sections: the
// source file, the list of programs or reports and the key of the
// program's number in it, the list of pictures or sections and the key of
// the screen or section number.
struct FormsSource {
  // Lets source_variables walk both sources with one loop, as they have the same shape and differ
  // only in file and key names.
  const char* file;
  const char* list;
  const char* program_key;
  const char* parts;
  // Read at two levels: on the picture or section for its own number, and on a mark, where it
  // replaces that number for the mark alone.
  const char* part_key;
};
constexpr FormsSource kScreensSource = {"QXPRSCFM.toml", "programs", "number", "pictures",
                                        "screen"};
constexpr FormsSource kReportsSource = {"QXPR00PL.toml", "reports", "program", "sections",
                                        "section"};

// The program variables ('V' fields, marks without a file) of a program's
// screens or report sections in the sources, as (screen or section, field).
std::set<std::pair<int, int>> source_variables(const FormsSource& source, int program_number) {
  // Holds pairs and not bare field numbers, because the same variable number is used again on
  // different screens and sections.
  std::set<std::pair<int, int>> variables;
  const toml::table root = toml::parse_file(std::string(QX_DATA_DIR) + "/" + source.file);
  for (const toml::node& program_node : *root[source.list].as_array()) {
    const toml::table& program = *program_node.as_table();
    if (program[source.program_key].value_or(0) != program_number) continue;
    for (const toml::node& part_node : *program[source.parts].as_array()) {
      const toml::table& part = *part_node.as_table();
      const int own = static_cast<int>(part[source.part_key].value_or(0));
      const toml::table* marks = part["marks"].as_table();
      // A picture or section without marks has no variables and adds nothing. Such a screen still
      // appears in source_screens, so the two checks complement each other.
      if (marks == nullptr) continue;
      for (const auto& [key, node] : *marks) {
        const toml::table& mark = *node.as_table();
        // A mark with a file shows a field of that file's record. Its field number belongs to the
        // dictionary and would be mistaken for a program variable if it were let through.
        if (mark.contains("file")) continue;
        // In a picture of screen 4, a mark with field 2 and no screen gives (4, 2), and one that
        // also names screen 9 gives (9, 2). A mark without a field counts as variable 0.
        variables.insert({static_cast<int>(mark[source.part_key].value_or(own)),
                          static_cast<int>(mark["field"].value_or(0))});
      }
    }
  }
  return variables;
}

// Both halves of the pair must match: variable 2 on screen 5 does not satisfy a program that sets
// variable 2 on screen 6. As in expect_named, variables found only in the source are no failure.
void expect_variables(const char* program, const char* what,
                      const std::set<std::pair<int, int>>& source,
                      const std::vector<std::pair<int, int>>& named) {
  for (const auto& [form, field] : named) {
    EXPECT_TRUE(source.count({form, field}) == 1)
        << program << ": " << what << " " << form << " has no variable " << field;
  }
}

TEST(PayrollDictionary, W2And1099FilesScreensAndForms) {
  const Dictionary payroll = load("QXPR01FR");
  // Pairs each file number with the name the dictionary must give it. Two files swapped in the
  // source would both still exist, and only the name shows the mix-up.
  const std::vector<std::pair<int, const char*>> files = {
      {w2_files::kEmployees, "employees"},
      {w2_files::kByNumber, "employees_by_number"},
      {w2_files::kByName, "employees_by_name"},
      {w2_files::kByDepartment, "employees_by_department"},
      {w2_files::kEarningsCodes, "earnings_codes"},
      {w2_files::kDeductionCodes, "deduction_codes"},
      {w2_files::kEmployeeDeductions, "employee_deductions"},
      {w2_files::kEmployeeEarnings, "employee_earnings"},
  };
  for (const auto& [number, name] : files) {
    const DictionaryFile* file = payroll.file(number);
    ASSERT_NE(file, nullptr) << number;
    EXPECT_EQ(file->name, name) << number;
  }

  // The program's number in both form sources, used for its screens, its sections and the
  // variables of each.
  constexpr int kW2Program = 26;
  namespace sc = w2_screen;
  namespace e = w2_entry;
  namespace fo = w2_form;
  expect_named("W-2's/1099's", "screen", source_screens(kW2Program),
               {sc::kFrame, sc::kReportList, sc::kReportChoice, sc::kSelection, sc::kStateCode,
                sc::kStateText, sc::kLocalCode, sc::kLocalText, sc::kEmployeesTaken,
                sc::kAllocation, sc::kStateId, sc::kLabels, sc::kSuiCodes, sc::kSdiCodes});
  expect_variables("W-2's/1099's", "screen",
                   source_variables(kScreensSource, kW2Program),
                   {{sc::kSelection, e::kSequence}, {sc::kSelection, e::kInactiveOnly},
                    {sc::kSelection, e::kReprint}, {sc::kSelection, e::kTurnNames},
                    {sc::kStateId, e::kStateId}, {sc::kStateCode, e::kFirst},
                    {sc::kStateText, e::kFirst}, {sc::kLocalCode, e::kFirst},
                    {sc::kLocalText, e::kFirst}, {sc::kEmployeesTaken, e::kAllEmployees},
                    {sc::kEmployeesTaken, e::kWageBase}, {sc::kAllocation, e::kFirst},
                    {sc::kLabels, e::kFirst}, {sc::kSuiCodes, e::kFirst},
                    {sc::kSdiCodes, e::kFirst}});
  // The form constants are themselves the section numbers in the report source, which is why they
  // also stand first in the pairs below.
  expect_named("W-2's/1099's", "section", source_sections(kW2Program), {kFormW2, kForm1099});
  std::vector<std::pair<int, int>> w2_fields = {
      {kFormW2, fo::kFederalId},        {kFormW2, fo::kStateId},
      {kFormW2, fo::kSubtotalMark},     {kFormW2, fo::kStateText},
      {kFormW2, fo::kLocalText},        {kFormW2, fo::kBenefit2Total},
      {kFormW2, fo::kPensionPlanMark},  {kFormW2, fo::kDeferredPayMark},
      {kFormW2, fo::kBox15Label},       {kFormW2, fo::kBox16Label},
      {kForm1099, fo::kPayerFederalId}, {kForm1099, fo::kCompensation},
      {kForm1099, fo::kWithheld1099},
  };
  // The company name and the address lines are printed on both forms, so each form needs its own
  // set of these variables. The address lines are consecutive from kFirstAddressLine.
  for (int form : {kFormW2, kForm1099}) {
    w2_fields.push_back({form, fo::kCompanyName});
    for (int line = 0; line < fo::kAddressLines; ++line) {
      w2_fields.push_back({form, fo::kFirstAddressLine + line});
    }
  }
  // The numbered boxes are required of the W-2 section only, and the range includes kLastBox.
  for (int box = fo::kFirstBox; box <= fo::kLastBox; ++box) w2_fields.push_back({kFormW2, box});
  expect_variables("W-2's/1099's", "section",
                   source_variables(kReportsSource, kW2Program),
                   w2_fields);
}

TEST(PayrollDictionary, EmployeeHistoryScreensAndSections) {
  // The program's number in both form sources.
  constexpr int kHistoryProgram = 22;
  namespace sc = history_screen;
  namespace e = history_entry;
  namespace se = history_section;
  expect_named("Employee History", "screen", source_screens(kHistoryProgram),
               {sc::kFrame, sc::kReportList, sc::kReportChoice, sc::kByNumber, sc::kByName,
                sc::kLine, sc::kEntry, sc::kEntryList, sc::kSequence, sc::kNumberRange,
                sc::kNameRange});
  // Ranges need a variable for each end. The number range screen holds four, two for the employee
  // numbers and two for the dates, while the name range screen is checked for its two names only.
  expect_variables(
      "Employee History", "screen",
      source_variables(kScreensSource, kHistoryProgram),
      {{sc::kByNumber, e::kFirst}, {sc::kByName, e::kFirst}, {sc::kLine, e::kFirst},
       {sc::kEntry, e::kDate}, {sc::kEntry, e::kDescription}, {sc::kSequence, e::kFirst},
       {sc::kNumberRange, e::kFirstNumber}, {sc::kNumberRange, e::kLastNumber},
       {sc::kNumberRange, e::kFirstDate}, {sc::kNumberRange, e::kLastDate},
       {sc::kNameRange, e::kFirstName}, {sc::kNameRange, e::kLastName}});
  expect_named("Employee History", "section", source_sections(kHistoryProgram),
               {se::kPageHeading, se::kEmployee, se::kEntry});
  // Only the page heading is checked for program variables. The employee and entry sections are
  // checked above just for being there.
  expect_variables(
      "Employee History", "section",
      source_variables(kReportsSource, kHistoryProgram),
      {{se::kPageHeading, se::kWorkingDate}, {se::kPageHeading, se::kPageNumber},
       {se::kPageHeading, se::kCompanyCode}, {se::kPageHeading, se::kCompanyName}});
}

}  // namespace
