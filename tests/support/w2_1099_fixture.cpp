/*
 * Fills payroll files with codes and employees, runs the program under test, and cuts its printed
 * text back into forms and fields. Data goes in before the run; the print file is read after it,
 * while the fixture whose directory holds it still exists. Form lengths and field places come from
 * the report formats, so the tests hold no line or column numbers. Record numbers tie the files
 * together: chain heads are stored in the employee record, and the number add_employee returns is
 * what the reading helpers take.
 */
#include "w2_1099_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "control/program_table.h"
#include "forms/report_formats_file.h"
#include "payroll_records.h"

namespace {

using namespace w2_field;

// These two choose which record a PayrollFile call works on: the control record, which holds the
// defaults, or the current data record.
constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;
constexpr int16_t kEmployees = 1;
constexpr int16_t kEarningsCodes = 5;
constexpr int16_t kDeductionCodes = 6;
constexpr int16_t kDeductionRecords = 16;
constexpr int16_t kEarningsRecords = 17;
// The receivables company of the installation.
constexpr const char* kReceivablesCode = "01";
constexpr int kProgram = 26;
constexpr int kReport = 1;

int16_t w2_entry() { return run_w2_1099(); }

const ProgramEntry kTable[] = {{"QXPR26", w2_entry, "09"}, {nullptr, nullptr, nullptr}};

// What printer 1 received, line by line, trailing spaces taken off.
std::vector<std::string> printer_lines(const std::string& path) {
  const std::string bytes = file_contents(path);
  std::vector<std::string> lines;
  std::string current;
  for (char c : bytes) {
    // A form feed adds no line, so forms() can find where a form starts by counting lines alone.
    if (c == '\r' || c == '\f') continue;
    if (c == '\n') {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // Text after the last newline still counts as a line; when nothing is left over, no empty line
  // is added.
  if (!current.empty()) lines.push_back(current);
  return lines;
}

// The lines of a form's section in the installation's report formats.
int form_length(int16_t section) {
  const int lines = report_section_lines(kProgram, kReport, section);
  // ADD_FAILURE does not stop the test, so callers go on with a length of 0 and must handle it.
  if (lines == 0) ADD_FAILURE() << "the forms have no section " << section;
  return lines;
}

// A chain of records in file 16 or 17; returns the first record number.
int32_t add_chain(RecordFiles& files, int16_t file, uint16_t code_field, uint16_t amount_field,
                  const std::vector<W2Item>& items) {
  // Built from the last item to the first, because a record stores the number of its successor,
  // which is known only once that one has been added. With two items, the second is added with
  // next 0 and gets number n, then the first is added with next n and its number is returned. An
  // empty list returns 0, the same value that ends a chain.
  int32_t next = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    files.clear(file);
    files.put_long(file, kNextRecord, next);
    files.put_short(file, code_field, it->code);
    files.put_double(file, amount_field, it->amount);
    next = files.add(file);
  }
  return next;
}

}  // namespace

std::string PrintedForm::field(uint16_t number, int file) const {
  const ReportPlace place = report_place(kProgram, kReport, section_, number, file);
  EXPECT_GE(place.line, 1) << "form " << section_ << " has no field " << number;
  if (place.line < 1) return std::string();
  const size_t line = static_cast<size_t>(place.line - 1);
  const std::string text = line < lines_.size() ? lines_[line] : std::string();
  const size_t column = static_cast<size_t>(place.column);
  std::string value = column < text.size() ? text.substr(column, static_cast<size_t>(place.width))
                                           : std::string();
  // The reader took trailing spaces off each line, so a value at the line's end is filled up to
  // its full width again.
  value.resize(static_cast<size_t>(place.width), ' ');
  return value;
}

bool PrintedForm::is_pattern() const {
  // The employee's name is a place of both forms.
  const std::string name = field(kEmployeeName, kEmployees);
  // The empty check matters: find_first_not_of also returns npos for an empty string, and an
  // unknown field would pass as a pattern.
  return !name.empty() && name.find_first_not_of('X') == std::string::npos;
}

W2Fixture::W2Fixture(int32_t capacity) : payroll_(capacity) {
  printer_path_ = payroll_.directory() + "lpt1.txt";
  // The variable belongs to the whole process, so the lives of two fixtures must not overlap: the
  // second would redirect the first one's printer.
  setenv("QXPRINTER1", printer_path_.c_str(), 1);
}

W2Fixture::~W2Fixture() { unsetenv("QXPRINTER1"); }

void W2Fixture::add_earnings_code(const W2Code& code) {
  PayrollFile file(kEarningsCodes);
  file.clear(kData);
  file.set_text(kData, kFlaggedEarnings, std::string(1, code.flagged));
  // Exempt codes go into consecutive field numbers from kFirstExemptCode on; entries past
  // kLastExemptCode are dropped without a failure.
  for (size_t i = 0; i < code.exempt.size() && kFirstExemptCode + i <= kLastExemptCode; ++i) {
    file.set_short(kData, static_cast<uint16_t>(kFirstExemptCode + i), code.exempt[i]);
  }
  file.set_byte(kData, kStateCode, code.state);
  file.set_byte(kData, kLocalCode, code.local);
  file.add();
}

void W2Fixture::add_deduction_code(const W2Code& code) {
  PayrollFile file(kDeductionCodes);
  file.clear(kData);
  file.set_byte(kData, kStateCode, code.state);
  file.set_byte(kData, kLocalCode, code.local);
  file.set_byte(kData, kDeductionType, code.type);
  file.add();
}

int32_t W2Fixture::add_employee(const W2Employee& employee) {
  // The employee file (with its three key indexes) and the chains.
  RecordFiles files("QXPR", "01", {kEmployees, kDeductionRecords, kEarningsRecords});
  // Both chains must exist before the employee is added, since its record stores their first
  // record numbers.
  const int32_t first_deduction =
      add_chain(files, kDeductionRecords, kDeductionCode, kDeductionYear, employee.deductions);
  const int32_t first_earnings =
      add_chain(files, kEarningsRecords, kEarningsCode, kEarningsYear, employee.earnings);
  files.clear(kEmployees);
  files.put_text(kEmployees, dictionary_field("QXPR", kEmployees, "employee_number"),
                 employee.number);
  files.put_text(kEmployees, kEmployeeName, employee.name);
  files.put_text(kEmployees, kPensionMark, std::string(1, employee.pension));
  files.put_text(kEmployees, kStatus, std::string(1, employee.status));
  files.put_text(kEmployees, kPrintedMark, std::string(1, employee.printed));
  files.put_long(kEmployees, kReceivablesRecord, employee.receivables);
  files.put_double(kEmployees, kSupplementaryYear, employee.supplementary);
  files.put_long(kEmployees, kFirstDeduction, first_deduction);
  files.put_long(kEmployees, kFirstEarnings, first_earnings);
  return files.add(kEmployees);
}

void W2Fixture::set_defaults(const std::string& text_330, const std::string& text_345) {
  PayrollFile file(kEmployees);
  // Read first, so that writing the control record back keeps the defaults not set here.
  file.read_control();
  file.set_text(kControl, kHeadingText, text_330);
  file.set_text(kControl, kStateName, text_345);
  file.set_byte(kControl, kDecimals2, 2);
  file.write_control();
}

void W2Fixture::set_benefit_list1(int16_t code, uint8_t flags) {
  PayrollFile file(kEmployees);
  file.read_control();
  file.set_text(kControl, kList1InUse, "Y");
  file.set_short(kControl, kList1First, code);
  // A list entry takes two neighbouring fields, the code and then its flags.
  file.set_byte(kControl, static_cast<uint16_t>(kList1First + 1), flags);
  file.write_control();
}

void W2Fixture::run() { EXPECT_EQ(payroll_.run("QXPR2602.OVR", kTable), payroll_.module_menu()); }

std::vector<PrintedForm> W2Fixture::forms(int16_t form) const {
  const std::vector<std::string> lines = printer_lines(printer_path_);
  const size_t length = static_cast<size_t>(form_length(form));
  std::vector<PrintedForm> forms;
  // With a length of 0 the loop below would never advance.
  if (length == 0) return forms;
  // With 33 lines to a form and 70 lines printed, groups start at 0, 33 and 66, and the last is
  // filled up with empty lines. Blank groups are left out, so an index into the result counts
  // printed forms, not positions on the paper.
  for (size_t first = 0; first < lines.size(); first += length) {
    std::vector<std::string> form_lines;
    bool blank = true;
    for (size_t i = first; i < first + length; ++i) {
      form_lines.push_back(i < lines.size() ? lines[i] : std::string());
      blank = blank && form_lines.back().empty();
    }
    // The blank lines that fill the last page are no form.
    if (!blank) forms.emplace_back(form, form_lines);
  }
  return forms;
}

std::string W2Fixture::printed_mark(int32_t record) {
  PayrollFile file(kEmployees);
  EXPECT_EQ(file.read(record), 0);
  return file.text(kData, kPrintedMark);
}

std::string W2Fixture::employee_name(int32_t record) {
  PayrollFile file(kEmployees);
  EXPECT_EQ(file.read(record), 0);
  return file.text(kData, kEmployeeName);
}

void W2Fixture::link_receivables(const std::vector<double>& receipts) {
  {
    // The block ends the life of the receivables files before the payroll file is opened.
    RecordFiles files("QXAR", kReceivablesCode, {kW2ReceivablesFile});
    const uint16_t code = dictionary_field("QXAR", kW2ReceivablesFile, "salesperson_code");
    for (size_t i = 0; i < receipts.size(); ++i) {
      files.clear(kW2ReceivablesFile);
      char text[16];
      // Gives each record a code of its own, numbered from 1: index 0 becomes S001, index 11
      // becomes S012.
      std::snprintf(text, sizeof text, "S%03d", static_cast<int>(i + 1));
      files.put_text(kW2ReceivablesFile, code, text);
      files.put_double(kW2ReceivablesFile, kReceiptsYear, receipts[i]);
      files.add(kW2ReceivablesFile);
    }
  }
  PayrollFile employees(kEmployees);
  employees.read_control();
  employees.set_text(kControl, kReceivablesCompany, kReceivablesCode);
  employees.write_control();
}

// Reads whichever numeric field of the employee record is asked for, not the employee's number.
double W2Fixture::employee_number(int32_t record, uint16_t field) {
  PayrollFile file(kEmployees);
  EXPECT_EQ(file.read(record), 0);
  return file.number(kData, field);
}
