// qxkit export and import on real installations: the demo company goes out
// as CSV and into an empty installation and comes out as the same CSV; a
// bad CSV is refused whole, with every fault named by row and column and
// the files left as they were, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "csv.h"
#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "kit_build.h"
#include "kit_check_installation.h"
#include "kit_demo.h"
#include "kit_export.h"
#include "kit_import.h"
#include "kit_key_files.h"
#include "kit_test_files.h"
#include "system/fault_hook.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Exports files of real installations to CSV, imports CSVs into them, and judges the result by CSV
// text, fault lines or the raw bytes of the files. The cases go through a few helpers:
// make_installation builds the files in the fixture's TempDir, request_for names one file of them,
// and exported and imported run the kit's functions, calling kit_prepare_process first. rows_of,
// cells and csv_of take a CSV apart and put one together, so that a case can change single values.
// expect_sound then runs the kit's own check over the installation, after refused imports as well
// as accepted ones.
constexpr int kEmployees = 1;

// Binary mode keeps the \r\n of a CSV as given. The stream is a temporary that closes at the end
// of the statement, so the file is complete when the function returns.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each problem starts with a line break, so the text can follow an error message directly; no
// problems give an empty text.
std::string problems_text(const SourceProblems& problems) {
  std::string text;
  for (const SourceProblem& p : problems.all()) text += "\n" + SourceProblems::line_of(p);
  return text;
}

// A fresh installation in dir: the demo company, or none (empty files).
std::string make_installation(const TempDir& dir, const std::string& name, bool demo) {
  // The slash at the end is part of the result: callers append "data/" and a file name to it
  // without adding one.
  const std::string directory = dir.file(name + "/");
  SourceProblems problems;
  std::string error;
  const bool built = demo ? build_demo(QX_DATA_DIR, directory, &problems, &error)
                          : build_installation(QX_DATA_DIR, directory, &problems);
  // A failed build is reported without stopping the case, since a function that returns a value
  // cannot use ASSERT. build_demo may explain itself in error or in problems, so both are printed.
  EXPECT_TRUE(built) << error << problems_text(problems);
  return directory;
}

// With control set, the request is for the control record instead of the data records.
// source_directory names the sources that the installation's definitions are compared with; a case
// whose installation was built from other sources has to replace it.
KitTableRequest request_for(const std::string& directory, int file_number, bool control = false) {
  KitTableRequest request;
  request.file = KitDataFile{directory, "QXPR", "01", file_number};
  request.source_directory = QX_DATA_DIR;
  request.control = control;
  return request;
}

// For exports that must succeed: another exit code fails the case here. A case that expects a
// refusal calls kit_export itself.
std::string exported(const KitTableRequest& request) {
  kit_prepare_process();
  std::string csv;
  int32_t records = 0;
  std::string error;
  EXPECT_EQ(kit_export(request, &csv, &records, &error), kKitExitOk) << error;
  return csv;
}

// What one import left behind. Faults of the CSV are listed in import.faults, while a refusal for
// another reason, such as a file in use or a failed write, is told in error. The exit code starts
// at -1, which is none of the codes 0, 1 and 2 that the commands answer.
struct ImportRun {
  int exit_code = -1;
  KitImport import;
  std::string error;
};

// Judges nothing itself, because many cases want a refusal; the caller looks at exit code, faults
// and error. With replace set, the records of the file make way for the rows of the CSV.
ImportRun imported(const KitTableRequest& request, const std::string& csv, bool replace = false) {
  kit_prepare_process();
  ImportRun run;
  run.exit_code = kit_import(request, csv, replace, &run.import, &run.error);
  return run;
}

// Every line gets its own line break, the last one too, so an expected text must end with one; an
// empty list gives an empty text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A CSV comparison does not look at the key indexes; this check of the whole installation comes
// after the imports to cover what the CSV cannot show.
void expect_sound(const std::string& directory) {
  kit_prepare_process();
  const CommandRun check = run_command(kit_check_installation_command, {directory});
  EXPECT_EQ(check.exit_code, kKitExitOk) << check.out << check.err;
}

// The bytes of the employee file and its three key indexes.
std::string employee_files(const std::string& directory) {
  // The four files are joined in a fixed order, so comparing two results compares records and
  // indexes at once, and a change to an index alone is noticed too.
  std::string bytes;
  for (const char* name : {"QXPR0101.DAT", "QXPR0102.DAT", "QXPR0103.DAT", "QXPR0104.DAT"}) {
    bytes += file_contents(directory + "data/" + name);
  }
  return bytes;
}

// Row 0 of the result is the row of column names; the first record is row 1.
std::vector<CsvRow> rows_of(const std::string& csv) {
  std::vector<CsvRow> rows;
  CsvFault fault;
  EXPECT_TRUE(read_csv(csv, &rows, &fault)) << fault.what;
  return rows;
}

// The cells of row of a CSV by column name.
std::map<std::string, std::string> cells(const std::vector<CsvRow>& rows, size_t row) {
  // The row must have at least as many values as the row of names, since it is read by the same
  // positions. Were a name given twice, the later column would win.
  std::map<std::string, std::string> by_name;
  for (size_t i = 0; i < rows[0].values.size(); ++i) by_name[rows[0].values[i]] = rows[row].values[i];
  return by_name;
}

// A missing name fails the case but answers 0, a position that exists, so the caller can go on
// indexing.
size_t column(const std::vector<CsvRow>& rows, const std::string& name) {
  for (size_t i = 0; i < rows[0].values.size(); ++i) {
    if (rows[0].values[i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// csv_row does the quoting, so a value with a comma such as "12,50" or "NEW,ONE" arrives as one
// value and not as two.
std::string csv_of(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) text += csv_row(row);
  return text;
}

class ExportImport : public ::testing::Test {
 protected:
  void SetUp() override { kit_prepare_process(); }
  // The fault hook is set by a free function and is not held by the fixture, so it would outlast a
  // case that ended early. Disarming it here keeps it away from the next case.
  void TearDown() override {
    disarm_fault_hook();
    kit_prepare_process();
  }
  TempDir dir_;
};

// Takes each data file of the demo out, into the empty copy and out of the copy again; equal text
// means that no value and no record number changed on the way.
TEST_F(ExportImport, EveryFileOfTheDemoComesBackAsTheSameCsv) {
  const std::string demo = make_installation(dir_, "demo", true);
  const std::string copy = make_installation(dir_, "copy", false);
  Dictionary payroll;
  SourceProblems problems;
  ASSERT_TRUE(load_dictionary(QX_DATA_DIR "/QXPR01FR.toml", &payroll, &problems));
  int files = 0;
  for (const DictionaryFile& file : payroll.files) {
    // Indexes have no CSV of their own. The import has to fill them from the rows, and
    // expect_sound at the end checks that it did.
    if (file.is_index) continue;
    ++files;
    const std::string csv = exported(request_for(demo, file.number));
    const ImportRun run = imported(request_for(copy, file.number), csv);
    ASSERT_EQ(run.exit_code, kKitExitOk) << file.name << ": " << run.error << joined(run.import.faults);
    EXPECT_EQ(exported(request_for(copy, file.number)), csv) << file.name;
  }
  // Guards the loop: a dictionary without data files would otherwise pass with nothing compared.
  EXPECT_GT(files, 5);
  // The control record is a request of its own, so the loop above has not carried it over.
  const std::string control = exported(request_for(demo, kEmployees, true));
  ASSERT_EQ(imported(request_for(copy, kEmployees, true), control).exit_code, kKitExitOk);
  EXPECT_EQ(exported(request_for(copy, kEmployees, true)), control);
  expect_sound(copy);
}

TEST_F(ExportImport, ColumnsAreNamedAndValuesWrittenAsASpreadsheetReadsThem) {
  const std::string directory = make_installation(dir_, "one", false);
  {
    // The inner block ends the life of files before the export below opens the same employee file.
    KitKeyFiles files;
    std::string error;
    ASSERT_TRUE(files.open(KitDataFile{directory, "QXPR", "01", kEmployees}, kOpenShared, &error))
        << error;
    const int16_t h = files.data;
    // Empties the record first, so the fields not stored below have known values: an empty text,
    // an empty date, a 0 for hours.
    clear_fields(2, h);
    ASSERT_EQ(store_field(2, 16, "  42", h), 0);
    // Byte 9A is Ü in that code page and byte 90 is É; in UTF-8 they become C3 9C and C3 89, which
    // is what the CSV must hold.
    ASSERT_EQ(store_field(2, 17, "M\x9ALLER,REN\x90", h), 0);  // code page 437 bytes
    // The fields are stored by number and expected below by name: 27 is pay_rate, 34
    // extra_withholding, 52 gross_month, 28 hire_date, 37 last_pay_date, 32 federal_allowances and
    // 42 receivables_record.
    const double rate = 2166.67;
    const double extra = -0.0042;
    const double gross = 1234567.5;
    ASSERT_EQ(store_field(2, 27, &rate, h), 0);
    ASSERT_EQ(store_field(2, 34, &extra, h), 0);
    ASSERT_EQ(store_field(2, 52, &gross, h), 0);
    // Dates are typed month, day, two-digit year, with a slash or a point between them: 03/01/78
    // must come out as 1978-03-01 and 02.28.26 as 2026-02-28, so the two years fall in different
    // centuries.
    const int32_t hired = parse_date("03/01/78");
    const int32_t paid = parse_date("02.28.26");
    ASSERT_EQ(store_field(2, 28, &hired, h), 0);
    ASSERT_EQ(store_field(2, 37, &paid, h), 0);
    const int16_t allowances = -3;
    ASSERT_EQ(store_field(2, 32, &allowances, h), 0);
    // The largest 32-bit value must come out digit for digit, not rounded or in exponent form.
    const int32_t most = 2147483647;
    ASSERT_EQ(store_field(2, 42, &most, h), 0);
    // The file is still empty, so the record added here becomes record 1, the number the CSV shows
    // in its first column.
    int32_t r = 0;
    ASSERT_EQ(record_io(2, &r, h, 'A'), 0);
  }
  const std::string csv = exported(request_for(directory, kEmployees));
  // rfind with position 0 finds the text at the very start or not at all, so this also fixes the
  // order of the first columns.
  EXPECT_EQ(csv.rfind("record,employee_number,employee_name,department,status,", 0), 0u) << csv;
  // Leading spaces are kept, in quotes; the code page's letters are UTF-8.
  EXPECT_NE(csv.find("\r\n1,\"  42\",\"M\xC3\x9CLLER,REN\xC3\x89\",,"), std::string::npos) << csv;
  const std::vector<CsvRow> rows = rows_of(csv);
  ASSERT_EQ(rows.size(), 2u);
  std::map<std::string, std::string> row = cells(rows, 1);
  const std::map<std::string, std::string> expected = {
      {"record", "1"},
      {"employee_number", "  42"},
      {"employee_name", "M\xC3\x9CLLER,REN\xC3\x89"},
      {"department", ""},
      {"pay_rate", "2166.67"},
      {"extra_withholding", "-0.0042"},
      {"gross_month", "1234567.5"},
      {"hire_date", "1978-03-01"},
      {"last_pay_date", "2026-02-28"},
      {"termination_date", ""},
      {"federal_allowances", "-3"},
      {"receivables_record", "2147483647"},
      {"overtime_hours_year", "0"},
  };
  // Compared by name, so a column that moves does not break these checks, and a missing one shows
  // as an empty value.
  for (const auto& [name, value] : expected) EXPECT_EQ(row[name], value) << name;

  // The control record: the defaults after the record header, bytes as numbers.
  const std::vector<CsvRow> control = rows_of(exported(request_for(directory, kEmployees, true)));
  ASSERT_EQ(control.size(), 2u);
  // federal_id comes first: the control record has no record column, and the counts of its header
  // are left out.
  EXPECT_EQ(control[0].values.front(), "federal_id");
  EXPECT_EQ(cells(control, 1)["decimals_class_1"], "0");
}

// One CSV with three faulty rows must report all three in one run and change no byte; with the
// faults mended the same rows are accepted.
TEST_F(ExportImport, ARefusedCsvNamesEachFaultAndLeavesTheFilesAsTheyWere) {
  const std::string demo = make_installation(dir_, "demo", true);
  std::vector<CsvRow> rows = rows_of(exported(request_for(demo, kEmployees)));
  ASSERT_GE(rows.size(), 4u);
  const size_t record = column(rows, "record");
  const size_t number = column(rows, "employee_number");
  const size_t name = column(rows, "employee_name");
  const size_t hired = column(rows, "hire_date");
  // Three new employees, made from the first three: a bad date, a name too
  // long for its 25 places, and an employee number the file has.
  std::vector<std::vector<std::string>> table = {rows[0].values};
  for (size_t i = 1; i <= 3; ++i) table.push_back(rows[i].values);
  // An empty record number lets the import choose the place. With their old numbers the rows would
  // be refused for another reason, because those records hold data.
  for (size_t i = 1; i <= 3; ++i) table[i][record] = "";
  table[1][number] = "2001";
  table[1][hired] = "2026-02-30";
  table[2][number] = "2002";
  table[2][name] = "WOLFESCHLEGELSTEIN,HUBERT B";
  // The third row keeps the number of the employee it was copied from, which is what makes its key
  // a duplicate. It is row 4 in the fault, since the row of names counts as row 1.
  const std::string taken = table[3][number];

  const std::string before = employee_files(demo);
  const ImportRun run = imported(request_for(demo, kEmployees), csv_of(table));
  EXPECT_EQ(run.exit_code, kKitExitFault) << run.error;
  EXPECT_EQ(joined(run.import.faults),
            "row 2, column hire_date: 2026-02-30 is not a date\n"
            "row 3, column employee_name: \"WOLFESCHLEGELSTEIN,HUBERT B\" is 27 characters long; "
            "the field holds 25\n"
            "row 4, column employee_number: " + taken +
                " is already the key of record 3 of QXPR0101.DAT\n");
  // Two of the rows name new employees, so the comparison also shows that nothing was added before
  // the faults were found.
  EXPECT_EQ(employee_files(demo), before);
  expect_sound(demo);

  // Mended, the same rows go in while the file stays shared.
  table[1][hired] = "2026-02-28";
  table[2][name] = "WOLFE,HUBERT B";
  table[3][number] = "2003";
  const ImportRun mended = imported(request_for(demo, kEmployees), csv_of(table));
  ASSERT_EQ(mended.exit_code, kKitExitOk) << mended.error << joined(mended.import.faults);
  EXPECT_EQ(mended.import.added, 3);
  expect_sound(demo);
}

// One value for one column. fault is the text expected after "row 2, column" and the column's
// name.
struct ValueCase {
  const char* column;
  const char* value;
  const char* fault;  // "" : accepted
};

TEST_F(ExportImport, AValueThatWouldNotComeBackAsWrittenIsAFault) {
  const std::string directory = make_installation(dir_, "one", false);
  // Limits are tried from both sides: -32768 is accepted where 40000 is not. A value is refused
  // for what would be lost, not for its length: 12.50000 has five decimals but equals 12.5, while
  // 12.34567 needs the fifth; likewise, spaces behind a 25-character name do not count.
  const ValueCase cases[] = {
      {"hire_date", "2026-02-30", "2026-02-30 is not a date"},
      {"hire_date", "2000-02-29", "2000-02-29 is not a date"},  // the system's 2000 has none
      {"hire_date", "1900-02-29", ""},                          // its 1900 has one
      {"hire_date", "2099-12-31", ""},
      {"hire_date", "1899-12-31",
       "1899-12-31 is outside the dates the system keeps (1900-01-01 to 2099-12-31)"},
      {"hire_date", "03/01/78", "03/01/78 is not a date (write YYYY-MM-DD)"},
      {"federal_allowances", "40000", "40000 does not fit the field (-32768 to 32767)"},
      {"federal_allowances", "-32768", ""},
      {"federal_allowances", "2.5", "2.5 is not a whole number"},
      {"receivables_record", "2147483648",
       "2147483648 does not fit the field (-2147483648 to 2147483647)"},
      {"pay_rate", "12.34567", "12.34567 has more than 4 decimal places"},
      {"pay_rate", "12.50000", ""},
      {"pay_rate", "12,50", "12,50 is not a number"},
      {"pay_rate", "1e3", "1e3 is not a number"},
      {"employee_name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" is 26 characters long; the field holds 25"},
      {"employee_name", "ABCDEFGHIJKLMNOPQRSTUVWXY   ", ""},  // padding is no part of the text
      {"employee_name", "SNOW \xE2\x98\x83", "\"SNOW \xE2\x98\x83\" holds a character the stations cannot show"},
      {"employee_name", "REN\xC3\x89", ""},
      {"record", "0", "0 is not a record number of QXPR0101.DAT (1 to 500)"},
      {"record", "501", "501 is not a record number of QXPR0101.DAT (1 to 500)"},
      {"record", "7", ""},
  };
  for (const ValueCase& c : cases) {
    // Each CSV has one data row, with employee number 9 and the value on trial, so any fault must
    // name row 2.
    const std::string csv =
        csv_of({{"employee_number", c.column}, {"9", c.value}});
    const ImportRun run = imported(request_for(directory, kEmployees), csv);
    // An accepted row stays in the file, and its key 9 would make the next case a duplicate.
    // Importing a row of names alone with replace set empties the file again.
    if (c.fault[0] == 0) {
      EXPECT_EQ(run.exit_code, kKitExitOk) << c.column << " " << c.value << ": " << run.error
                                           << joined(run.import.faults);
      // Taken out again for the next case.
      ASSERT_EQ(imported(request_for(directory, kEmployees), csv_of({{"employee_number"}}), true)
                    .exit_code,
                kKitExitOk);
      continue;
    }
    EXPECT_EQ(run.exit_code, kKitExitFault) << c.column << " " << c.value;
    EXPECT_EQ(joined(run.import.faults), "row 2, column " + std::string(c.column) + ": " + c.fault + "\n");
  }
  expect_sound(directory);
}

// A whole CSV and the whole list of faults it must give, so an extra fault fails the case just as
// a missing one does.
struct LayoutCase {
  const char* csv;
  const char* faults;
};

TEST_F(ExportImport, ColumnsRowsAndKeysAreCheckedAcrossTheWholeCsv) {
  const std::string directory = make_installation(dir_, "one", false);
  // The texts are written out by hand and not made with csv_of, because several must be malformed:
  // rows shorter or longer than the row of names, and a stray quote.
  const LayoutCase cases[] = {
      {"employee_number,nickname\r\n1,Bud\r\n",
       "row 1, column nickname: QXPR0101.DAT has no field of that name\n"},
      {"employee_number,federal_id\r\n1,23-1048576\r\n",
       "row 1, column federal_id: a field of the control record (import it with --control)\n"},
      {"employee_number,records_in_use\r\n1,3\r\n",
       "row 1, column records_in_use: a count of the record header, which the file keeps itself\n"},
      {"employee_number,employee_name,employee_name\r\n1,A,B\r\n",
       "row 1, column employee_name: named twice (columns 2 and 3)\n"},
      {"employee_number,\r\n1,x\r\n",
       "row 2, column 2: a value under a column that the first row does not name\n"},
      {"employee_number,employee_name\r\n1\r\n",
       "row 2: 1 value where the first row names 2 columns\n"},
      {"employee_number\r\n1,,x\r\n",
       "row 2: a value in column 3, after the 1 column the first row names\n"},
      // An empty row is passed over, but counted.
      {"employee_number,employee_name\r\n7,A\r\n,\r\n7,B\r\n",
       "row 4, column employee_number: 7 is also the key of row 2\n"},
      {"record,employee_number\r\n5,1\r\n5,2\r\n",
       "row 3, column record: record 5 is also given in row 2\n"},
      {",\r\n", "row 1: the first row must name the columns\n"},
      {"employee_number\r\n1\r\n1\"2\r\n",
       "row 3: a quote inside a value that does not start with one (write the value in quotes and "
       "the quote twice)\n"},
  };
  // Read once before the loop: since every CSV in it must be refused, one comparison afterwards
  // covers them all.
  const std::string before = employee_files(directory);
  for (const LayoutCase& c : cases) {
    const ImportRun run = imported(request_for(directory, kEmployees), c.csv);
    EXPECT_EQ(run.exit_code, kKitExitFault) << c.csv << run.error;
    EXPECT_EQ(joined(run.import.faults), c.faults) << c.csv;
  }
  EXPECT_EQ(employee_files(directory), before);

  // A file of 20 compensation classes takes no 21st row.
  std::vector<std::vector<std::string>> classes = {{"class_code"}};
  // C1 to C21 are 21 different keys, so the lack of room is the one fault left to find.
  for (int i = 1; i <= 21; ++i) classes.push_back({"C" + std::to_string(i)});
  const ImportRun full = imported(request_for(directory, 13), csv_of(classes));
  EXPECT_EQ(full.exit_code, kKitExitFault);
  EXPECT_EQ(joined(full.import.faults),
            "QXPR0113.DAT has room for 20 more records, not for the 21 rows of the CSV\n");
}

// Tells apart what may be done while somebody else has the file open: adding rows where there is
// room is allowed, choosing a record number or replacing the records is not.
TEST_F(ExportImport, RowsGoWhereTheFileHasRoomWhileAStationWorksAndElseNeedTheFileAlone) {
  const std::string demo = make_installation(dir_, "demo", true);
  const std::string csv = exported(request_for(demo, kEmployees));
  // A station has the employee file open.
  std::string path = demo + "data/QXPR0101.DAT";
  // The handle stays open over the next three imports, until sys_close, and stands for the working
  // station.
  int16_t station = -1;
  ASSERT_EQ(sys_open(path.data(), kOpenShared, &station), 0);

  // No record column, so the import may pick the places itself.
  const std::string added = csv_of({{"employee_number", "employee_name"}, {"3001", "NEW,ONE"}});
  const ImportRun shared = imported(request_for(demo, kEmployees), added);
  EXPECT_EQ(shared.exit_code, kKitExitOk) << shared.error << joined(shared.import.faults);

  const ImportRun placed = imported(
      request_for(demo, kEmployees),
      csv_of({{"record", "employee_number"}, {"400", "3002"}}));
  // The usage code and not the fault code: the CSV is in order, and the same rows are accepted
  // once the file is free.
  EXPECT_EQ(placed.exit_code, kKitExitUsage);
  EXPECT_NE(placed.error.find("in use at a station"), std::string::npos) << placed.error;
  const ImportRun replaced = imported(request_for(demo, kEmployees), csv, true);
  EXPECT_EQ(replaced.exit_code, kKitExitUsage);
  EXPECT_NE(replaced.error.find("in use at a station"), std::string::npos) << replaced.error;
  sys_close(station);

  // The station gone, both go in; a record that holds data is no place.
  const ImportRun taken = imported(request_for(demo, kEmployees),
                                   csv_of({{"record", "employee_number"}, {"2", "3003"}}));
  EXPECT_EQ(joined(taken.import.faults),
            "row 2, column record: record 2 of QXPR0101.DAT holds data already (leave the record "
            "number out to add the row where there is room, or replace the records with "
            "--replace)\n");
  const ImportRun at_400 = imported(request_for(demo, kEmployees),
                                    csv_of({{"record", "employee_number"}, {"400", "3002"}}));
  EXPECT_EQ(at_400.exit_code, kKitExitOk) << at_400.error << joined(at_400.import.faults);
  // Record 400 lies behind the demo's own records, so it is the last row of the export.
  const std::vector<CsvRow> rows = rows_of(exported(request_for(demo, kEmployees)));
  EXPECT_EQ(cells(rows, rows.size() - 1)["record"], "400");
  EXPECT_EQ(cells(rows, rows.size() - 1)["employee_number"], "3002");
  expect_sound(demo);

  // The CSV was exported before the additions, so replacing with it must also remove employees
  // 3001 and 3002.
  const ImportRun back = imported(request_for(demo, kEmployees), csv, true);
  EXPECT_EQ(back.exit_code, kKitExitOk) << back.error << joined(back.import.faults);
  // The row of names is not a record, hence the minus 1: 25 demo records and the 2 added make 28
  // rows and 27 removed.
  EXPECT_EQ(back.import.removed, static_cast<int32_t>(rows.size()) - 1);
  EXPECT_EQ(exported(request_for(demo, kEmployees)), csv);
  expect_sound(demo);
}

TEST_F(ExportImport, AWriteThatFailsHalfWayPutsTheFilesBack) {
  const std::string demo = make_installation(dir_, "demo", true);
  const std::string csv = exported(request_for(demo, kEmployees));
  // Taken once for all rounds: each round must put the files back, so the next one starts from the
  // same bytes.
  const std::string before = employee_files(demo);
  // The number of the write that fails: the very first one, or a later one, when part of the work
  // is already in the files and has to be undone.
  for (int64_t at : {1, 7, 40, 120}) {
    // The disk fails in the middle of a write, once.
    arm_fault_hook({FaultPoint::Write, at, FaultAction::Fail, ENOSPC, false});
    // Replacing the records with their own CSV rewrites the whole file and its indexes, which
    // gives the fault enough writes to strike at.
    const ImportRun run = imported(request_for(demo, kEmployees), csv, true);
    // Disarmed before anything is compared, so a fault that has not struck cannot hit the work
    // that follows.
    disarm_fault_hook();
    EXPECT_EQ(run.exit_code, kKitExitUsage) << "write " << at;
    // The exit code alone would not tell whether the import undid its work; the message must say
    // so, and the comparison of bytes below proves it.
    EXPECT_NE(run.error.find("the files were put back as they were"), std::string::npos)
        << "write " << at << ": " << run.error;
    EXPECT_EQ(employee_files(demo), before) << "write " << at;
  }
  expect_sound(demo);
}

TEST_F(ExportImport, TheControlRecordIsRewrittenAndItsHeaderKept) {
  const std::string demo = make_installation(dir_, "demo", true);
  std::vector<CsvRow> rows = rows_of(exported(request_for(demo, kEmployees, true)));
  ASSERT_EQ(rows.size(), 2u);
  const size_t hours = column(rows, "standard_hours");
  rows[1].values[hours] = "37.5";
  const std::string csv = csv_of({rows[0].values, rows[1].values});
  // The control record and the data records live in one file, so the data is exported before and
  // after to show that it was not touched.
  const std::string records_before = exported(request_for(demo, kEmployees));
  const ImportRun run = imported(request_for(demo, kEmployees, true), csv);
  ASSERT_EQ(run.exit_code, kKitExitOk) << run.error << joined(run.import.faults);
  EXPECT_EQ(cells(rows_of(exported(request_for(demo, kEmployees, true))), 1)["standard_hours"],
            "37.5");
  EXPECT_EQ(exported(request_for(demo, kEmployees)), records_before);
  expect_sound(demo);

  // Only the columns given change; one row only.
  const ImportRun partial = imported(request_for(demo, kEmployees, true),
                                     csv_of({{"overtime_factor"}, {"2"}}));
  ASSERT_EQ(partial.exit_code, kKitExitOk) << partial.error << joined(partial.import.faults);
  std::map<std::string, std::string> after = cells(rows_of(exported(request_for(demo, kEmployees, true))), 1);
  EXPECT_EQ(after["overtime_factor"], "2");
  // Left out of the second CSV, so it must still hold the 37.5 of the first import and not fall
  // back to a default.
  EXPECT_EQ(after["standard_hours"], "37.5");
  const ImportRun two = imported(request_for(demo, kEmployees, true),
                                 csv_of({{"overtime_factor"}, {"2"}, {"3"}}));
  // The row of names is not counted, so two values under one name are 2 rows. The CSV is refused
  // as a whole, not cut to its first row.
  EXPECT_EQ(joined(two.import.faults),
            "the control record is one row under the row of names; the CSV holds 2 rows\n");
}

TEST_F(ExportImport, DefinitionsBuiltFromAnotherSourceAreRefused) {
  // An installation built from a source whose last employee field is raw
  // bytes instead of a text.
  const std::string sources = dir_.file("sources/");
  fs::create_directories(sources);
  // The sources are copied, so the change below does not reach the real ones, which the other
  // cases build from.
  for (const fs::directory_entry& entry : fs::directory_iterator(QX_DATA_DIR)) {
    if (entry.path().extension() == ".toml") fs::copy(entry.path(), sources + entry.path().filename().string());
  }
  std::string dictionary = file_contents(sources + "QXPR01FR.toml");
  const std::string field = "name = \"w2_printed\", type = \"T\"";
  // Without this stop, a field that was renamed or written differently would give replace the
  // position npos, and it would throw instead of failing with a clear message.
  ASSERT_NE(dictionary.find(field), std::string::npos);
  // Both types take 1 byte at offset 444, so record length and offsets still agree. The field's
  // type is the one difference the check can go by.
  dictionary.replace(dictionary.find(field), field.size(), "name = \"w2_printed\", type = \"Y\"");
  write_file(sources + "QXPR01FR.toml", dictionary);
  const std::string directory = dir_.file("other/");
  SourceProblems problems;
  ASSERT_TRUE(build_installation(sources, directory, &problems)) << problems_text(problems);

  kit_prepare_process();
  std::string csv;
  int32_t records = 0;
  std::string error;
  // Called directly because a refusal is wanted. request_for names the real sources, while the
  // installation was built from the changed copy.
  EXPECT_EQ(kit_export(request_for(directory, kEmployees), &csv, &records, &error), kKitExitUsage);
  EXPECT_NE(error.find("field 336 of the data record (w2_printed) is type T, 1 byte at offset 444 "
                       "in the source, type Y, 1 byte at offset 444 in the definitions file"),
            std::string::npos)
      << error;
  // The row itself is in order; the import must refuse before it trusts the definitions enough to
  // write.
  const ImportRun run = imported(request_for(directory, kEmployees), "employee_number\r\n1\r\n");
  EXPECT_EQ(run.exit_code, kKitExitUsage);
  EXPECT_NE(run.error.find("does not describe QXPR0101.DAT as its source"), std::string::npos)
      << run.error;

  // Named with --source, its own source agrees.
  KitTableRequest own = request_for(directory, kEmployees);
  // The same files, now compared with the sources they were built from: it is the disagreement
  // that is refused, not the type Y.
  own.source_directory = sources;
  kit_prepare_process();
  EXPECT_EQ(kit_export(own, &csv, &records, &error), kKitExitOk) << error;
}

// The commands as the qxkit executable runs them: exit codes and streams.
TEST_F(ExportImport, TheKitCommandsWriteAndReadFiles) {
  const std::string kit = std::string(QX_BIN_DIR) + "/qxkit";
  // Skipped, not failed, where the executable has not been built, so the other cases can run
  // without it.
  if (!fs::exists(kit)) GTEST_SKIP() << "qxkit is not built: " << kit;
  const std::string demo = make_installation(dir_, "demo", true);
  const std::string copy = make_installation(dir_, "copy", false);
  // Runs the command through the shell and answers its exit code, or -1 if it did not end by
  // itself. Both streams go to files that the next run overwrites, so they must be looked at
  // before it.
  const auto run = [&](const std::string& arguments, std::string* err) {
    const std::string line = kit + " " + arguments + " >" + dir_.file("out.txt") + " 2>" +
                             dir_.file("err.txt");
    const int status = std::system(line.c_str());
    *err = file_contents(dir_.file("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string err;
  const std::string out = dir_.file("employees.csv");
  EXPECT_EQ(run("export " + demo + " QXPR 01 1 --out " + out, &err), 0) << err;
  // With --out the CSV goes to the named file and standard output carries this message; without
  // it, as in the second export, standard output is the CSV itself.
  EXPECT_EQ(file_contents(dir_.file("out.txt")).rfind("QXPR0101.DAT: 25 records written to ", 0), 0u);
  EXPECT_EQ(run("import " + copy + " QXPR 01 1 " + out, &err), 0) << err;
  EXPECT_EQ(run("export " + copy + " QXPR 01 1", &err), 0) << err;
  EXPECT_EQ(file_contents(dir_.file("out.txt")), file_contents(out));

  write_file(dir_.file("bad.csv"), "employee_number,hire_date\r\n9,2026-02-30\r\n");
  // Code 1 means a fault in the CSV. The calls further down answer 2 because the command line is
  // wrong: no CSV named, an unknown option, or --control together with --replace.
  EXPECT_EQ(run("import " + copy + " QXPR 01 1 " + dir_.file("bad.csv"), &err), 1);
  // Compared whole: the fault lines come first, then one line that says the file is unchanged and
  // counts the faults.
  EXPECT_EQ(err, "row 2, column hire_date: 2026-02-30 is not a date\n"
                 "qxkit import: QXPR0101.DAT unchanged: 1 fault in " + dir_.file("bad.csv") + "\n");
  EXPECT_EQ(run("import " + copy + " QXPR 01 1", &err), 2);
  EXPECT_EQ(run("export " + copy + " QXPR 01 1 --frobnicate", &err), 2);
  EXPECT_EQ(err, "qxkit export: unknown option --frobnicate\n");
  EXPECT_EQ(run("import " + copy + " QXPR 01 1 " + out + " --control --replace", &err), 2);
}

}  // namespace
