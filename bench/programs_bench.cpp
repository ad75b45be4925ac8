// The payroll programs' reports at an employer's scale, against SQLite in
// the same run. Synthetic installations (qxkit synth: ten earnings and ten
// deduction records per employee, one to four history entries) of 10^4 and
// 10^5 employees; on each, every report runs through its program as a
// clerk would run it, in this process, through the dispatcher on a station
// of the installation, walked through its dialog by typed keys and printed
// to a file:
//
//   Tax Returns type 1 for the quarter, type 2 for state tax code 1 and
//   type 4 (the wage-base return) for the quarter; the W-2 forms of all
//   employees; Employee History's print of every entry.
//
// The report's time runs from the file name typed to the program's menu
// back. SQLite gets the same rows, read out of the installation's files into
// tables with the indexes the files have (the employees' three keys, the
// chains as an index on the owning employee), and computes the same figures
// as the one query a programmer would write: a join of the employees with
// their earnings and deductions (and the code tables) with GROUP BY the
// employee, each row stepped through and added up as a report would. The
// totals of both are compared.
//
// Printed per report and size: our time, SQLite's, the ratio, the system
// calls per employee (the service table's count, and the terminal polls of
// the break-key check, which the service table does not count) and the time
// per employee, with its growth from the smaller size to the larger.
//
// Environment: QX_BENCH_PROGRAM_SIZES (comma-separated employee counts,
// default 10000,100000), QX_BENCH_PROGRAM_RUNS (runs of each report, the
// best is kept, SQLite's query twice after each; default 3), QX_BENCH_DIR (where the installations go;
// default a fresh directory in /tmp, removed at the end).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/record_file.h"
#include "definitions_source.h"
#include "kit_build.h"
#include "kit_synth.h"
#include "payroll/tax_returns.h"
#include "bench_support.h"
#include "program_headroom.h"
#include "system/bytes.h"
#include "system/os_call_count.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(stderr, "programs_bench: %s\n", what.c_str());
  std::exit(2);
}

int64_t environment_number(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

std::vector<int64_t> bench_sizes() {
  const char* text = std::getenv("QX_BENCH_PROGRAM_SIZES");
  const std::string list = text != nullptr && *text != 0 ? text : "10000,100000";
  std::vector<int64_t> sizes;
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ',')) {
    const int64_t n = std::atoll(part.c_str());
    if (n > 0) sizes.push_back(n);
  }
  return sizes;
}

// ---------------------------------------------------------------- the walks

// The wage limit of the wage-base return (type 4).
constexpr double kWageBaseLimit = 7000.0;
// The state tax code of the return by tax code (type 2).
constexpr int kStateCode = 1;

enum class Report { Type1, Type2, Type4, W2, History };
constexpr Report kReports[] = {Report::Type1, Report::Type2, Report::Type4, Report::W2,
                               Report::History};

// A report's walk (the kit's, which the heap headroom figures use too),
// and its marked step: the report runs once that step's keys are taken.
struct ReportWalk {
  Report report;
  const char* name;
  const char* file;
  HeadroomWalk walk;
  size_t report_step;
};

// From the menu into the report's dialog with dialog keys, then to a file
// and back at the menu.
ReportWalk report_walk(Report report, const char* name, const char* program, const char* menu,
                       const std::string& dialog, const char* file, int enters = 0) {
  return {report,
          name,
          file,
          {program,
           name,
           {{nullptr, menu, dialog},
            {nullptr, kOutputPrompt, "F\r", enters},
            {nullptr, kFileNamePrompt, std::string(file) + "\r"},
            {nullptr, menu, "Q\r"}}},
          2};
}

ReportWalk walk_of(Report report) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.0f", kWageBaseLimit);
  switch (report) {
    case Report::Type1:
      // The first report of the list, type 1, a wage limit no one reaches,
      // the two rates, no supplementary amounts, no shortfall, the quarter,
      // no allocation.
      return report_walk(report, "tax type 1", "QXPR2502.OVR", kTaxReturnsMenu,
                         "R\r\r1\r999999\r6.2\r1.45\rN\rN\rQ\rN\r", "TYPE1.TXT");
    case Report::Type2:
      // Type 2 for state tax code 1, heading and name as they stand, the
      // quarter.
      return report_walk(report, "tax type 2", "QXPR2502.OVR", kTaxReturnsMenu,
                         "R\r\r2\r" + std::to_string(kStateCode) + "\r\r\rQ\r", "TYPE2.TXT");
    case Report::Type4:
      // Type 4 with the federal unemployment wage base, the two rates, no
      // supplementary amounts, no shortfall, the quarter.
      return report_walk(report, "tax type 4", "QXPR2502.OVR", kTaxReturnsMenu,
                         "R\r\r4\r" + std::string(limit) + "\r0.8\r5.4\rN\rN\rQ\r", "TYPE4.TXT");
    case Report::W2:
      // The W-2's, every field of the dialog as it stands.
      return report_walk(report, "W-2 forms", "QXPR2602.OVR", kFormsMenu, "W\r", "FORMS.TXT",
                         kDialogFields);
    case Report::History:
      // Every entry of every employee.
      return report_walk(report, "history print", "QXPR2202.OVR", kHistoryMenu, "P\r",
                         "HISTORY.TXT", kDialogFields);
  }
  give_up("no such report");
}

// What one run of a report measured.
struct ProgramRun {
  double seconds = 0;
  uint64_t calls = 0;  // the service table's
  uint64_t polls = 0;  // looks at the keyboard
  std::string error;
};

// The walk's hook that times the report: every look-ahead at the keyboard
// counts as one poll of the terminal; the clock and the system call count
// are read when the marked step's keys are typed and at the wait after it.
class ReportTiming : public WalkHook {
 public:
  ReportTiming(size_t report_step, ProgramRun* run) : report_step_(report_step), run_(run) {}

  void looked_ahead() override { ++polls_; }

  void waiting() override {
    if (!started_ || ended_) return;
    run_->seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    run_->calls = os_call_count().calls - calls_;
    run_->polls = polls_ - polls_at_start_;
    ended_ = true;
  }

  void typed(size_t step) override {
    if (step != report_step_) return;
    started_ = true;
    polls_at_start_ = polls_;
    calls_ = os_call_count().calls;
    start_ = Clock::now();
  }

 private:
  const size_t report_step_;
  ProgramRun* run_;
  uint64_t polls_ = 0;
  uint64_t polls_at_start_ = 0;
  uint64_t calls_ = 0;
  bool started_ = false;
  bool ended_ = false;
  Clock::time_point start_;
};

// Runs the walk's program on the installation (absolute, ending in '/',
// used as AUSER, AFILES and current directory) at the direct-video station
// the heap headroom walks use, after removing what a run before printed.
ProgramRun run_report(const std::string& installation, const ReportWalk& walk) {
  ProgramRun run;
  std::filesystem::remove(installation + walk.file);
  ReportTiming timing(walk.report_step, &run);
  run.error = measure_headroom(installation, walk.walk, kHeadroomTerminal, &timing).error;
  return run;
}

std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// ---------------------------------------------------------------- figures

// The figures a report adds up, by name, from our printed report or from
// SQLite's rows.
using Figures = std::map<std::string, double>;

// The numbers printed on the report's lines from lines_before lines before
// the last line that holds marker on: amounts with thousands separators and
// a trailing minus sign taken as numbers.
std::vector<double> numbers_after(const std::string& report, const std::string& marker,
                                  int lines_before) {
  size_t at = report.rfind(marker);
  std::vector<double> numbers;
  if (at == std::string::npos) return numbers;
  for (int n = 0; n <= lines_before && at != std::string::npos && at > 0; ++n) {
    at = report.rfind('\n', at - 1);
  }
  if (at == std::string::npos) at = 0;
  std::string word;
  const auto take = [&] {
    std::string digits;
    for (const char c : word) {
      if (c != ',') digits += c;
    }
    word.clear();
    if (digits.empty() || digits.find_first_of("0123456789") == std::string::npos) return;
    bool negative = false;
    if (digits.back() == '-') {
      negative = true;
      digits.pop_back();
    }
    if (digits.front() == '-') {
      negative = true;
      digits.erase(0, 1);
    }
    if (digits.find_first_not_of("0123456789.") != std::string::npos) return;
    const double value = std::atof(digits.c_str());
    numbers.push_back(negative ? -value : value);
  };
  for (size_t i = at; i < report.size(); ++i) {
    const char c = report[i];
    if (c == ' ' || c == '\r' || c == '\n' || c == '\f' || c == '$') {
      take();
    } else {
      word += c;
    }
  }
  take();
  return numbers;
}

// Every figure of theirs found among numbers (to the cent).
bool figures_printed(const Figures& theirs, const std::vector<double>& numbers) {
  for (const auto& [name, value] : theirs) {
    bool found = false;
    for (const double n : numbers) found = found || std::fabs(n - value) < 0.005;
    if (!found) return false;
  }
  return true;
}

// ---------------------------------------------------------------- SQLite

void sql_exec(sqlite3* db, const std::string& text) {
  char* error = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    give_up("sqlite: " + text + ": " + (error ? error : "?"));
  }
}

sqlite3_stmt* sql_prepare(sqlite3* db, const std::string& text) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    give_up("sqlite: " + text + ": " + sqlite3_errmsg(db));
  }
  return statement;
}

// The records of one file of the installation, read through the dictionary.
class FileRecords {
 public:
  FileRecords(const Dictionary& dictionary, const std::string& directory, int file)
      : dictionary_(dictionary), file_(file) {
    bytes_ = file_contents(directory + dictionary.file_name(file));
    length_ = dictionary.file(file)->records.record_length;
    if (bytes_.size() < length_) give_up("cannot read " + dictionary.file_name(file));
  }

  int32_t highest() const {
    return get_be32s(reinterpret_cast<const uint8_t*>(bytes_.data()) + record_header::kHighestInUse);
  }
  bool in_use(int32_t r) const {
    const uint8_t* record = at(r);
    return record != nullptr && !is_deleted_marker(record, length_);
  }
  double number(int record_type, int field, int32_t r) const {
    const DictionaryField* f = dictionary_.field(file_, record_type, field);
    if (f == nullptr) give_up("no field " + std::to_string(field));
    const uint8_t* bytes = at(r) + f->offset;
    switch (f->storage_type) {
      case 'D': {
        double value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
      }
      case 'I':
        return static_cast<int16_t>(get_be16(bytes));
      case 'J':
      case 'L':
        return get_be32s(bytes);
      default:
        return bytes[0];
    }
  }
  std::string text(int field, int32_t r, int record_type = 2) const {
    const DictionaryField* f = dictionary_.field(file_, record_type, field);
    if (f == nullptr) give_up("no field " + std::to_string(field));
    std::string value(reinterpret_cast<const char*>(at(r) + f->offset), f->length);
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
  }

 private:
  const uint8_t* at(int32_t r) const {
    const size_t offset = static_cast<size_t>(r) * length_;
    if (offset + length_ > bytes_.size()) return nullptr;
    return reinterpret_cast<const uint8_t*>(bytes_.data() + offset);
  }

  const Dictionary& dictionary_;
  int file_;
  std::string bytes_;
  size_t length_ = 0;
};

// Inserts the rows of one table in one statement per row.
class RowInserter {
 public:
  RowInserter(sqlite3* db, const std::string& table, int columns) {
    std::string text = "INSERT INTO " + table + " VALUES (";
    for (int i = 0; i < columns; ++i) text += i == 0 ? "?" : ", ?";
    statement_ = sql_prepare(db, text + ")");
  }
  ~RowInserter() { sqlite3_finalize(statement_); }
  RowInserter& number(double value) {
    sqlite3_bind_double(statement_, ++column_, value);
    return *this;
  }
  RowInserter& integer(int64_t value) {
    sqlite3_bind_int64(statement_, ++column_, value);
    return *this;
  }
  RowInserter& text(const std::string& value) {
    sqlite3_bind_text(statement_, ++column_, value.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  void insert() {
    if (sqlite3_step(statement_) != SQLITE_DONE) give_up("sqlite insert");
    sqlite3_reset(statement_);
    column_ = 0;
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int column_ = 0;
};

// The installation's rows in a SQLite database of their own.
sqlite3* load_database(const std::string& installation, const std::string& path,
                       std::string* federal_id) {
  SourceProblems problems;
  Dictionary dictionary;
  if (!load_dictionary(std::string(QX_DATA_DIR) + "/QXPR01FR.toml", &dictionary, &problems)) {
    give_up("the payroll dictionary");
  }
  const std::string data = installation + "data/";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) give_up("sqlite open " + path);
  sql_exec(db, "PRAGMA journal_mode=WAL");
  sql_exec(db, "PRAGMA synchronous=OFF");
  sql_exec(db,
           "CREATE TABLE employees (id INTEGER PRIMARY KEY, number TEXT, name TEXT, "
           "department TEXT, status TEXT, supplementary_m REAL, supplementary_q REAL, "
           "supplementary_y REAL, quantity_m REAL, quantity_q REAL, quantity_y REAL, "
           "pension TEXT)");
  sql_exec(db, "CREATE INDEX employees_number ON employees (number)");
  sql_exec(db, "CREATE INDEX employees_name ON employees (name)");
  sql_exec(db, "CREATE INDEX employees_department ON employees (department, name)");
  sql_exec(db,
           "CREATE TABLE earnings (id INTEGER PRIMARY KEY, employee INTEGER, code INTEGER, "
           "hours_m REAL, quantity_m REAL, amount_m REAL, hours_q REAL, quantity_q REAL, "
           "amount_q REAL, hours_y REAL, quantity_y REAL, amount_y REAL)");
  sql_exec(db, "CREATE INDEX earnings_employee ON earnings (employee)");
  sql_exec(db,
           "CREATE TABLE deductions (id INTEGER PRIMARY KEY, employee INTEGER, code INTEGER, "
           "amount_m REAL, amount_q REAL, amount_y REAL)");
  sql_exec(db, "CREATE INDEX deductions_employee ON deductions (employee)");
  sql_exec(db,
           "CREATE TABLE history (id INTEGER PRIMARY KEY, employee INTEGER, day INTEGER, "
           "description TEXT)");
  sql_exec(db, "CREATE INDEX history_employee ON history (employee, day)");
  sql_exec(db,
           "CREATE TABLE earnings_codes (id INTEGER PRIMARY KEY, minimum_test TEXT, "
           "premium INTEGER, state INTEGER, local INTEGER)");
  sql_exec(db, "CREATE TABLE earnings_exclusions (code INTEGER, deduction INTEGER)");
  sql_exec(db, "CREATE INDEX earnings_exclusions_code ON earnings_exclusions (code)");
  sql_exec(db,
           "CREATE TABLE deduction_codes (id INTEGER PRIMARY KEY, type INTEGER, state INTEGER, "
           "local INTEGER)");
  sql_exec(db, "CREATE TABLE benefits1 (code INTEGER PRIMARY KEY, flags INTEGER)");
  sql_exec(db, "CREATE TABLE benefits2 (code INTEGER PRIMARY KEY)");
  sql_exec(db, "BEGIN");

  const FileRecords employees(dictionary, data, 1);
  *federal_id = employees.text(330, 0, 1);
  {
    RowInserter row(db, "employees", 12);
    for (int32_t r = 1; r <= employees.highest(); ++r) {
      if (!employees.in_use(r)) continue;
      row.integer(r).text(employees.text(16, r)).text(employees.text(17, r));
      row.text(employees.text(24, r)).text(employees.text(43, r));
      for (int field : {92, 99, 106, 89, 96, 103}) row.number(employees.number(2, field, r));
      row.text(employees.text(39, r)).insert();
    }
  }
  {
    RowInserter row(db, "benefits1", 2);
    if (employees.number(1, 370, 0) == 'Y') {
      for (int i = 0; i < 10; ++i) {
        const double code = employees.number(1, 371 + 2 * i, 0);
        if (code != 0) row.number(code).number(employees.number(1, 372 + 2 * i, 0)).insert();
      }
    }
    RowInserter listed(db, "benefits2", 1);
    if (employees.number(1, 391, 0) == 'Y') {
      for (int i = 0; i < 12; ++i) {
        const double code = employees.number(1, 392 + i, 0);
        if (code != 0) listed.number(code).insert();
      }
    }
  }
  {
    const FileRecords earnings(dictionary, data, 17);
    RowInserter row(db, "earnings", 12);
    for (int32_t r = 1; r <= earnings.highest(); ++r) {
      if (!earnings.in_use(r)) continue;
      row.integer(r);
      for (int field : {5, 309}) row.integer(static_cast<int64_t>(earnings.number(2, field, r)));
      for (int field : {310, 312, 313, 315, 317, 318, 320, 322, 323}) {
        row.number(earnings.number(2, field, r));
      }
      row.insert();
    }
  }
  {
    const FileRecords deductions(dictionary, data, 16);
    RowInserter row(db, "deductions", 6);
    for (int32_t r = 1; r <= deductions.highest(); ++r) {
      if (!deductions.in_use(r)) continue;
      row.integer(r);
      for (int field : {5, 294}) row.integer(static_cast<int64_t>(deductions.number(2, field, r)));
      for (int field : {295, 297, 299}) row.number(deductions.number(2, field, r));
      row.insert();
    }
  }
  {
    const FileRecords history(dictionary, data, 18);
    RowInserter row(db, "history", 4);
    for (int32_t r = 1; r <= history.highest(); ++r) {
      if (!history.in_use(r)) continue;
      row.integer(r).integer(static_cast<int64_t>(history.number(2, 5, r)));
      row.integer(static_cast<int64_t>(history.number(2, 325, r))).text(history.text(326, r));
      row.insert();
    }
  }
  {
    const FileRecords codes(dictionary, data, 5);
    RowInserter row(db, "earnings_codes", 5);
    RowInserter excluded(db, "earnings_exclusions", 2);
    for (int32_t r = 1; r <= codes.highest(); ++r) {
      if (!codes.in_use(r)) continue;
      row.integer(r).text(codes.text(116, r));
      for (int field : {358, 331, 332}) row.number(codes.number(2, field, r));
      row.insert();
      for (int field = 121; field <= 130; ++field) {
        const double deduction = codes.number(2, field, r);
        if (deduction > 0) excluded.integer(r).number(deduction).insert();
      }
    }
  }
  {
    const FileRecords codes(dictionary, data, 6);
    RowInserter row(db, "deduction_codes", 4);
    for (int32_t r = 1; r <= codes.highest(); ++r) {
      if (!codes.in_use(r)) continue;
      row.integer(r);
      for (int field : {333, 331, 332}) row.number(codes.number(2, field, r));
      row.insert();
    }
  }
  sql_exec(db, "COMMIT");
  sql_exec(db, "ANALYZE");
  return db;
}

// The query of each report, for the quarter. Each gives one row per
// employee in employee-number order; the caller adds the rows up.
std::string report_query(Report report) {
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.2f", kWageBaseLimit);
  const std::string state = std::to_string(kStateCode);
  switch (report) {
    case Report::Type1:
      // Wages less the benefits that reduce them; taxable wages without the
      // earnings whose codes exclude the social security tax, less the
      // supplementary amounts and the benefits that reduce them, never
      // below 0; federal withholding.
      return "SELECT e.number, "
             "  COALESCE(w.wages, 0) - COALESCE(d.reduce_wages, 0), "
             "  COALESCE(d.withholding, 0), "
             "  MAX(0, MAX(0, MAX(0, COALESCE(w.taxable, 0) - e.supplementary_q) "
             "    - MAX(0, COALESCE(w.year_taxable, 0) - e.supplementary_y - 999999)) "
             "    - COALESCE(d.reduce_taxable, 0)) "
             "FROM employees e "
             "LEFT JOIN (SELECT r.employee, SUM(r.amount_q) AS wages, "
             "    SUM(CASE WHEN x.code IS NULL THEN r.amount_q ELSE 0 END) AS taxable, "
             "    SUM(CASE WHEN x.code IS NULL THEN r.amount_y ELSE 0 END) AS year_taxable "
             "  FROM earnings r LEFT JOIN (SELECT DISTINCT x.code FROM earnings_exclusions x "
             "    JOIN deduction_codes c ON c.id = x.deduction WHERE c.type = 2) x "
             "    ON x.code = r.code "
             "  GROUP BY r.employee) w ON w.employee = e.id "
             "LEFT JOIN (SELECT d.employee, "
             "    SUM(CASE WHEN c.type = 1 THEN d.amount_q ELSE 0 END) AS withholding, "
             "    SUM(CASE WHEN b.flags & 130 THEN d.amount_q ELSE 0 END) AS reduce_wages, "
             "    SUM(CASE WHEN b.flags & 132 THEN d.amount_q ELSE 0 END) AS reduce_taxable "
             "  FROM deductions d JOIN deduction_codes c ON c.id = d.code "
             "  LEFT JOIN benefits1 b ON b.code = d.code "
             "  GROUP BY d.employee) d ON d.employee = e.id "
             "WHERE e.status IN ('A', 'I') ORDER BY e.number";
    case Report::Type2:
      // The earnings under the state code, those of codes that exclude the
      // state's tax not taxable; the state's income tax withheld; the
      // benefits that reduce state wages.
      return "SELECT e.number, COALESCE(w.wages, 0), "
             "  MAX(0, COALESCE(w.taxable, 0) - COALESCE(d.reduce, 0)), "
             "  COALESCE(d.withholding, 0), "
             "  COALESCE(w.matching, 0) + COALESCE(d.matching, 0) "
             "FROM employees e "
             "LEFT JOIN (SELECT r.employee, COUNT(*) AS matching, SUM(r.amount_q) AS wages, "
             "    SUM(CASE WHEN x.code IS NULL THEN r.amount_q ELSE 0 END) AS taxable "
             "  FROM earnings r JOIN earnings_codes k ON k.id = r.code "
             "  LEFT JOIN (SELECT DISTINCT x.code FROM earnings_exclusions x "
             "    JOIN deduction_codes c ON c.id = x.deduction WHERE c.state = " + state + ") x "
             "    ON x.code = r.code "
             "  WHERE k.state = " + state + " GROUP BY r.employee) w ON w.employee = e.id "
             "LEFT JOIN (SELECT d.employee, "
             "    SUM(CASE WHEN c.state = " + state + " THEN 1 ELSE 0 END) AS matching, "
             "    SUM(CASE WHEN c.state = " + state + " AND b.code IS NULL "
             "      THEN d.amount_q ELSE 0 END) AS withholding, "
             "    SUM(CASE WHEN b.flags & 32 THEN d.amount_q ELSE 0 END) AS reduce "
             "  FROM deductions d JOIN deduction_codes c ON c.id = d.code "
             "  LEFT JOIN benefits1 b ON b.code = d.code "
             "  WHERE c.type = 0 AND c.state IN (0, " + state + ") "
             "  GROUP BY d.employee) d ON d.employee = e.id "
             "WHERE e.status IN ('A', 'I') ORDER BY e.number";
    case Report::Type4:
      // All wages; the earnings of codes that list a federal unemployment
      // deduction exempt; the taxable earnings less the benefits that
      // reduce the wage base, less the supplementary amounts, limited to
      // the wage base over the year.
      return "SELECT number, wages, exempt, taxable, "
             "  MAX(0, wages - taxable - exempt), limited "
             "FROM (SELECT number, wages, exempt, "
             "    MAX(0, CASE WHEN y - sy > " + std::string(limit) + " THEN p - sp - (y - sy - " +
             limit + ") WHEN y - sy < p - sp THEN y - sy ELSE p - sp END) AS taxable, "
             "    MAX(0, CASE WHEN y - sy > " + limit + " THEN p - sp - (y - sy - " + limit +
             ") WHEN p - sp < y - sy THEN p - sp ELSE y - sy END) AS limited "
             "  FROM (SELECT e.number, e.supplementary_q AS sp, e.supplementary_y AS sy, "
             "      COALESCE(w.wages, 0) AS wages, COALESCE(w.exempt, 0) AS exempt, "
             "      COALESCE(w.taxable, 0) - COALESCE(d.reduce, 0) AS p, "
             "      COALESCE(w.year_taxable, 0) AS y "
             "    FROM employees e "
             "    LEFT JOIN (SELECT r.employee, SUM(r.amount_q) AS wages, "
             "        SUM(CASE WHEN x.code IS NULL THEN 0 ELSE r.amount_q END) AS exempt, "
             "        SUM(CASE WHEN x.code IS NULL THEN r.amount_q ELSE 0 END) AS taxable, "
             "        SUM(CASE WHEN x.code IS NULL THEN r.amount_y ELSE 0 END) AS year_taxable "
             "      FROM earnings r LEFT JOIN (SELECT DISTINCT x.code FROM earnings_exclusions x "
             "        JOIN deduction_codes c ON c.id = x.deduction WHERE c.type = 3) x "
             "        ON x.code = r.code "
             "      GROUP BY r.employee) w ON w.employee = e.id "
             "    LEFT JOIN (SELECT d.employee, SUM(d.amount_q) AS reduce "
             "      FROM deductions d JOIN benefits1 b ON b.code = d.code WHERE b.flags & 8 "
             "      GROUP BY d.employee) d ON d.employee = e.id "
             "    WHERE e.status IN ('A', 'I'))) "
             "ORDER BY number";
    case Report::W2:
      // Wages less the benefits that reduce them, never below 0; federal
      // income tax and social security tax withheld, over the year.
      return "SELECT e.number, "
             "  MAX(0, COALESCE(w.wages, 0) - COALESCE(d.reduce_wages, 0)), "
             "  COALESCE(d.federal, 0), COALESCE(d.social, 0) "
             "FROM employees e "
             "LEFT JOIN (SELECT employee, SUM(amount_y) AS wages FROM earnings "
             "  GROUP BY employee) w ON w.employee = e.id "
             "LEFT JOIN (SELECT d.employee, "
             "    SUM(CASE WHEN c.type = 1 THEN d.amount_y ELSE 0 END) AS federal, "
             "    SUM(CASE WHEN c.type = 2 THEN d.amount_y ELSE 0 END) AS social, "
             "    SUM(CASE WHEN b.flags & 2 THEN d.amount_y ELSE 0 END) "
             "      + SUM(CASE WHEN b.flags & 254 = 128 THEN d.amount_y ELSE 0 END) "
             "      AS reduce_wages "
             "  FROM deductions d JOIN deduction_codes c ON c.id = d.code "
             "  LEFT JOIN benefits1 b ON b.code = d.code "
             "  GROUP BY d.employee) d ON d.employee = e.id "
             "WHERE e.status <> 'C' ORDER BY e.number";
    case Report::History:
      // Every entry of every employee, the employee's number and name with
      // them.
      return "SELECT e.number, e.name, h.day, h.description "
             "FROM employees e JOIN history h ON h.employee = e.id "
             "ORDER BY e.number, h.day";
  }
  give_up("no such report");
}

// Runs the report's query and adds its rows up into the figures the
// report's totals show.
Figures run_query(sqlite3* db, Report report, double* seconds) {
  sqlite3_stmt* query = sql_prepare(db, report_query(report));
  Figures f;
  const auto start = Clock::now();
  double count = 0;
  std::vector<double> sums(6, 0.0);
  std::string last_employee;
  double employees = 0;
  while (sqlite3_step(query) == SQLITE_ROW) {
    const int columns = sqlite3_column_count(query);
    std::vector<double> v(static_cast<size_t>(columns), 0.0);
    for (int c = 1; c < columns; ++c) v[static_cast<size_t>(c)] = sqlite3_column_double(query, c);
    switch (report) {
      case Report::Type1:
        sums[0] += v[1];
        sums[1] += v[2];
        sums[2] += v[3];
        if (v[1] > 0 || v[2] > 0 || v[3] > 0) ++count;
        break;
      case Report::Type2:
        sums[0] += v[1];
        sums[1] += v[2];
        sums[2] += v[3];
        if (v[4] > 0 && (v[1] > 0 || v[3] > 0)) ++count;
        break;
      case Report::Type4:
        for (size_t k = 0; k < 5; ++k) sums[k] += v[k + 1];
        if (v[1] > 0 || v[3] > 0 || v[4] > 0 || v[2] > 0) ++count;
        break;
      case Report::W2:
        for (size_t k = 0; k < 3; ++k) sums[k] += v[k + 1];
        ++count;
        break;
      case Report::History: {
        const std::string number = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        if (number != last_employee) ++employees;
        last_employee = number;
        ++count;
        break;
      }
    }
  }
  *seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sqlite3_finalize(query);
  switch (report) {
    case Report::Type1:
      f = {{"employees", count}, {"wages", sums[0]}, {"withholding", sums[1]},
           {"taxable", sums[2]}};
      break;
    case Report::Type2:
      f = {{"employees", count}, {"wages", sums[0]}, {"taxable", sums[1]},
           {"withholding", sums[2]}};
      break;
    case Report::Type4:
      f = {{"employees", count}, {"wages", sums[0]}, {"exempt", sums[1]},
           {"taxable", sums[2]}, {"excess", sums[3]}, {"taxable 2", sums[4]}};
      break;
    case Report::W2:
      f = {{"forms", count}, {"wages", sums[0]}, {"federal", sums[1]}, {"social", sums[2]}};
      break;
    case Report::History:
      f = {{"entries", count}, {"employees", employees}};
      break;
  }
  return f;
}

// ---------------------------------------------------------------- the runs

struct Measured {
  double ours = 0;     // seconds, the best run
  double sqlite = 0;
  double calls = 0;    // per employee
  double polls = 0;
  bool agree = false;
  std::string error;
  Figures figures;
};

struct Installation {
  int64_t employees = 0;
  std::string path;
  std::string federal_id;  // the employer's number the forms show
  sqlite3* db = nullptr;
  std::map<Report, Measured> measured;
};

// Our figures of the report just printed, as far as the check needs them:
// the program's own totals of type 1; for the others the numbers of the
// totals page, or the count of the printed lines.
bool check_figures(const Installation& installation, Report report, const Figures& theirs,
                   std::string* why) {
  const std::string text = file_contents(installation.path + walk_of(report).file);
  if (text.empty()) {
    *why = "the report file is empty";
    return false;
  }
  switch (report) {
    case Report::Type1: {
      const tax_returns::Totals& t = tax_returns::state().totals;
      const Figures ours = {{"employees", t.employee_count}, {"wages", t.wages},
                            {"withholding", t.withholding}, {"taxable", t.taxable}};
      for (const auto& [name, value] : theirs) {
        if (std::fabs(ours.at(name) - value) >= 0.005) {
          *why = name + ": ours " + std::to_string(ours.at(name)) + ", SQLite's " +
                 std::to_string(value);
          return false;
        }
      }
      return true;
    }
    case Report::Type2:
    case Report::Type4: {
      // The totals page is the last one printed.
      if (!figures_printed(theirs, numbers_after(text, "Page", 0))) {
        *why = "SQLite's totals are not all on the last page";
        return false;
      }
      return true;
    }
    case Report::W2: {
      // The grand-total form is the last one, its name a few lines below
      // its top; every form shows the employer's federal number once.
      Figures amounts = theirs;
      amounts.erase("forms");
      if (!figures_printed(amounts, numbers_after(text, "Grand Total", 12))) {
        *why = "SQLite's totals are not all on the grand-total form";
        return false;
      }
      const int64_t n = static_cast<int64_t>(theirs.at("forms"));
      const int64_t subtotals = n / 41 + (n > 41 && n % 41 != 0 ? 1 : 0);
      int64_t printed = 0;
      for (size_t at = text.find(installation.federal_id); at != std::string::npos;
           at = text.find(installation.federal_id, at + 1)) {
        ++printed;
      }
      if (printed != n + subtotals + 1) {
        *why = std::to_string(printed) + " forms printed, " + std::to_string(n + subtotals + 1) +
               " expected";
        return false;
      }
      return true;
    }
    case Report::History: {
      // An employee's line begins with the number, an entry's with its
      // date under the date column.
      double employees = 0;
      double entries = 0;
      std::stringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        const auto digits = [&line](size_t from, size_t count) {
          if (line.size() < from + count) return false;
          for (size_t i = from; i < from + count; ++i) {
            if (line[i] < '0' || line[i] > '9') return false;
          }
          return true;
        };
        if (digits(0, 6) && line.compare(6, 2, "  ") == 0) ++employees;
        if (line.compare(0, 11, std::string(11, ' ')) == 0 && digits(11, 2)) ++entries;
      }
      if (employees != theirs.at("employees") || entries != theirs.at("entries")) {
        *why = std::to_string(static_cast<int64_t>(entries)) + " entries of " +
               std::to_string(static_cast<int64_t>(employees)) + " employees printed";
        return false;
      }
      return true;
    }
  }
  return false;
}

// SQLite's query runs this many times after each run of ours: the machine
// is shared, and the best of several runs, taken in turn with ours, is the
// steadier reference.
constexpr int kQueriesPerRun = 2;

void measure(Installation* installation, Report report, int runs) {
  Measured& m = installation->measured[report];
  const ReportWalk walk = walk_of(report);
  for (int i = 0; i < runs; ++i) {
    const ProgramRun run = run_report(installation->path, walk);
    if (!run.error.empty()) {
      m.error = run.error;
      return;
    }
    if (i == 0 || run.seconds < m.ours) {
      m.ours = run.seconds;
      m.calls = static_cast<double>(run.calls) / static_cast<double>(installation->employees);
      m.polls = static_cast<double>(run.polls) / static_cast<double>(installation->employees);
    }
    for (int k = 0; k < kQueriesPerRun; ++k) {
      double seconds = 0;
      m.figures = run_query(installation->db, report, &seconds);
      if ((i == 0 && k == 0) || seconds < m.sqlite) m.sqlite = seconds;
    }
  }
  std::string why;
  m.agree = check_figures(*installation, report, m.figures, &why);
  if (!m.agree) m.error = "figures differ: " + why;
}

const char* report_name(Report report) { return walk_of(report).name; }

void print_table(const std::vector<Installation>& installations) {
  std::printf("\nReports through the programs to a file against SQLite's query (one join with "
              "GROUP BY)\n");
  std::printf("%-14s %9s %10s %10s %7s %10s %9s %10s %s\n", "report", "employees", "ours ms",
              "SQLite ms", "ratio", "calls/emp", "polls/emp", "us/emp", "figures");
  for (const Report report : kReports) {
    for (const Installation& installation : installations) {
      const auto it = installation.measured.find(report);
      if (it == installation.measured.end()) continue;
      const Measured& m = it->second;
      const double n = static_cast<double>(installation.employees);
      std::printf("%-14s %9lld %10.1f %10.1f %7.2f %10.2f %9.3f %10.2f %s\n",
                  report_name(report), static_cast<long long>(installation.employees),
                  m.ours * 1e3, m.sqlite * 1e3, m.sqlite > 0 ? m.ours / m.sqlite : 0.0, m.calls,
                  m.polls, m.ours / n * 1e6, m.agree ? "agree" : "DIFFER");
      if (!m.error.empty()) std::printf("  %s\n", m.error.c_str());
    }
  }
  if (installations.size() < 2) return;
  const Installation& small = installations.front();
  const Installation& large = installations.back();
  std::printf("\nTime per employee at %lld employees / at %lld (goal: at most 1.25); ours / "
              "SQLite's (goal: at most 3)\n",
              static_cast<long long>(large.employees), static_cast<long long>(small.employees));
  for (const Report report : kReports) {
    const auto a = small.measured.find(report);
    const auto b = large.measured.find(report);
    if (a == small.measured.end() || b == large.measured.end()) continue;
    const double per_small = a->second.ours / static_cast<double>(small.employees);
    const double per_large = b->second.ours / static_cast<double>(large.employees);
    std::printf("%-14s growth %5.2f   ratio %5.2f at %lld, %5.2f at %lld\n", report_name(report),
                per_large / per_small, a->second.ours / a->second.sqlite,
                static_cast<long long>(small.employees), b->second.ours / b->second.sqlite,
                static_cast<long long>(large.employees));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!start_bench(&argc, argv)) return 1;

  bool remove_directory = false;
  const std::string directory = bench_directory("qxprograms", &remove_directory);
  if (directory.empty()) give_up("mkdtemp");
  char* previous_directory = getcwd(nullptr, 0);
  const int runs = static_cast<int>(std::max<int64_t>(1, environment_number("QX_BENCH_PROGRAM_RUNS", 3)));

  std::vector<Installation> installations;
  for (const int64_t size : bench_sizes()) {
    Installation installation;
    installation.employees = size;
    const std::string where = directory + "synth" + std::to_string(size) + "/";
    std::filesystem::remove_all(where);
    SourceProblems problems;
    std::string error;
    const auto start = Clock::now();
    if (!build_synthetic(QX_DATA_DIR, where, size, 1, &problems, &error)) {
      problems.print(stderr);
      give_up("the installation of " + std::to_string(size) + " employees: " + error);
    }
    installation.path = installation_path(where);
    const double built = std::chrono::duration<double>(Clock::now() - start).count();
    const auto loading = Clock::now();
    installation.db = load_database(installation.path,
                                    directory + "synth" + std::to_string(size) + ".db",
                                    &installation.federal_id);
    std::fprintf(stderr, "%lld employees: synth %.1f s, SQLite load %.1f s\n",
                 static_cast<long long>(size), built,
                 std::chrono::duration<double>(Clock::now() - loading).count());
    installations.push_back(std::move(installation));
  }

  // Each report at each size is one benchmark of one iteration, whose time
  // is our report's; SQLite's and the rest are its counters.
  for (Installation& installation : installations) {
    for (const Report report : kReports) {
      const std::string name = std::string("report/") + report_name(report) + "/" +
                               std::to_string(installation.employees);
      benchmark::RegisterBenchmark(name.c_str(), [&installation, report, runs](benchmark::State& state) {
        for (auto _ : state) {
          measure(&installation, report, runs);
          const Measured& m = installation.measured[report];
          state.SetIterationTime(m.ours);
        }
        const Measured& m = installation.measured[report];
        if (!m.error.empty()) {
          state.SkipWithError(m.error.c_str());
          return;
        }
        state.counters["sqlite_ms"] = m.sqlite * 1e3;
        state.counters["ratio"] = m.ours / m.sqlite;
        state.counters["calls/emp"] = m.calls;
        state.counters["polls/emp"] = m.polls;
      })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  print_table(installations);

  for (Installation& installation : installations) sqlite3_close(installation.db);
  if (previous_directory != nullptr) {
    if (chdir(previous_directory) != 0) std::perror("chdir");
    std::free(previous_directory);
  }
  if (remove_directory) std::filesystem::remove_all(directory);
  benchmark::Shutdown();
  return 0;
}
