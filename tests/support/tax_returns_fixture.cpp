#include "tax_returns_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "payroll/tax_returns.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"

namespace {

constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;
// The key index shape the module fixture writes: four keys to a node.
constexpr int kIndexMaxKeys = 4;

// Module QXPR, this executable is group 09; the module menu lives elsewhere.
const ProgramEntry kTaxReturnsTable[] = {
    {"QXPR00", nullptr, "00"},
    {"QXPR25", run_tax_returns, "09"},
    {nullptr, nullptr, nullptr},
};

std::vector<DefinedField> control_header() {
  return {DefinedField{1, 'L', 4, 'X', 1}, DefinedField{2, 'L', 4, 'X', 1},
          DefinedField{3, 'L', 4, 'X', 1}, DefinedField{4, 'L', 4, 'X', 1}};
}

DefinedFile data_file(uint8_t number, uint16_t length, std::vector<DefinedField> fields) {
  DefinedFile file;
  file.number = number;
  file.record_length = length;
  file.path_index = 1;
  file.fields = control_header();
  file.fields.insert(file.fields.end(), fields.begin(), fields.end());
  return file;
}

DefinedField dbl(uint16_t n) { return DefinedField{n, 'D', 8, 'X', 2}; }

DefinitionsDescription tax_definitions() {
  std::vector<DefinedField> employee = {
      DefinedField{18, 'Y', 1, 'X', 1}, DefinedField{19, 'Y', 1, 'X', 1},
      DefinedField{20, 'Y', 1, 'X', 1}, DefinedField{26, 'Y', 1, 'X', 1},
      DefinedField{28, 'D', 8, 'X', 1}, DefinedField{29, 'Y', 1, 'X', 1},
      DefinedField{330, 'T', 20, 'X', 1}, DefinedField{337, 'T', 2, 'X', 1},
      DefinedField{345, 'T', 10, 'X', 1}, DefinedField{346, 'T', 10, 'X', 1},
      DefinedField{370, 'T', 1, 'X', 1},
  };
  for (uint16_t i = 0; i < 10; ++i) {
    employee.push_back(DefinedField{static_cast<uint16_t>(371 + 2 * i), 'I', 2, 'X', 1});
    employee.push_back(DefinedField{static_cast<uint16_t>(372 + 2 * i), 'Y', 1, 'X', 1});
  }
  for (DefinedField f : {DefinedField{1, 'T', 6, 'P', 2}, DefinedField{8, 'L', 4, 'X', 2},
                         DefinedField{10, 'L', 4, 'X', 2}, DefinedField{42, 'L', 4, 'X', 2},
                         DefinedField{43, 'T', 1, 'X', 2}, dbl(89), dbl(92), dbl(96),
                         dbl(99), dbl(103), dbl(106)}) {
    employee.push_back(f);
  }
  DefinedFile employees = data_file(1, 160, employee);
  employees.keys = {DefinedKey{2, 'P'}};

  DefinedFile index;
  index.number = 2;
  index.kind = 'K';
  index.path_index = 1;
  index.record_length = static_cast<uint16_t>(node_length_for(kIndexMaxKeys, 6 + 4));
  index.fields = {DefinedField{1, 'T', 6, 'X', 1}};

  std::vector<DefinedField> earnings_code = {DefinedField{116, 'T', 1, 'X', 2}};
  for (uint16_t i = 0; i < 10; ++i) {
    earnings_code.push_back(DefinedField{static_cast<uint16_t>(121 + i), 'I', 2, 'X', 2});
  }
  for (uint16_t n : {331, 332, 358}) earnings_code.push_back(DefinedField{n, 'Y', 1, 'X', 2});

  std::vector<DefinedField> deduction_code;
  for (uint16_t n : {331, 332, 333}) deduction_code.push_back(DefinedField{n, 'Y', 1, 'X', 2});

  std::vector<DefinedField> deduction = {DefinedField{6, 'L', 4, 'X', 2},
                                         DefinedField{294, 'I', 2, 'X', 2}, dbl(295), dbl(297),
                                         dbl(299)};
  std::vector<DefinedField> earnings = {DefinedField{6, 'L', 4, 'X', 2},
                                        DefinedField{309, 'I', 2, 'X', 2}};
  for (uint16_t n : {310, 312, 313, 315, 317, 318, 320, 322, 323}) earnings.push_back(dbl(n));

  DefinitionsDescription description;
  description.files = {employees,
                       index,
                       data_file(5, 64, earnings_code),
                       data_file(6, 32, deduction_code),
                       data_file(16, 64, deduction),
                       data_file(17, 96, earnings)};
  description.work_file_path_index = 1;
  return description;
}

DefinitionsDescription receivables_definitions() {
  DefinitionsDescription description;
  description.files = {data_file(9, 48, {dbl(28), dbl(33)})};
  return description;
}

ScreenField variable(uint8_t screen, uint8_t row, uint8_t column, uint16_t number, char type,
                     uint8_t width) {
  ScreenField field;
  field.screen = screen;
  field.row = row;
  field.column = column;
  field.number = number;
  field.type = type;
  field.width = width;
  if (type == 'D') field.decimals = 2;
  if (type == 'T') field.attribute = 'H';
  return field;
}

// The screens of program 25.
//   1  rows 2-20: the title        2, 3  the report list and the answer
//   4  report type (6,20)          5  tax code (7,20), text (8,20), name (9,20)
//   6  limit, rates (10-12,20), supplementary Y/N (13,20), shortfall Y/N (14,20)
//   13 basis letter (15,20)        7  period (16,20)
//   10 allocation Y/N (17,20)      11 percent (18,20)
//   8, 9, 12  labels
ScreenProgram tax_screens() {
  ScreenProgram p;
  p.number = 25;
  auto& r = p.records;
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 2, 2, "Tax Return Figures"));
  r.push_back(screen_header_record(2, 3, 40, 4, 79));
  ScreenField number = variable(2, 3, 40, 1, 'I', 3);
  number.entry_mode = 'N';
  number.repeat_group = true;
  r.push_back(field_record(number));
  ScreenField title = variable(2, 3, 46, 2, 'T', 16);
  title.entry_mode = 'N';
  title.attribute = ' ';
  r.push_back(field_record(title));
  for (const ScreenRecord& record : repeat_records(2, 3, 40, 2, {{4, 40}})) r.push_back(record);
  r.push_back(screen_header_record(3, 5, 40, 5, 79));
  r.push_back(field_record(variable(3, 5, 40, 1, 'T', 3)));
  r.push_back(screen_header_record(4, 6, 20, 6, 30));
  ScreenField type = variable(4, 6, 20, 1, 'D', 2);
  type.decimals = 0x80;
  r.push_back(field_record(type));
  r.push_back(screen_header_record(5, 7, 20, 9, 60));
  r.push_back(field_record(variable(5, 7, 20, 1, 'D', 6)));
  r.push_back(field_record(variable(5, 8, 20, 2, 'T', 20)));
  ScreenField name = variable(5, 9, 20, 3, 'T', 10);
  name.entry_mode = ' ';
  r.push_back(field_record(name));
  r.push_back(screen_header_record(6, 10, 20, 14, 40));
  r.push_back(field_record(variable(6, 10, 20, 1, 'D', 10)));
  r.push_back(field_record(variable(6, 11, 20, 2, 'D', 10)));
  r.push_back(field_record(variable(6, 12, 20, 3, 'D', 10)));
  r.push_back(field_record(variable(6, 13, 20, 4, 'T', 1)));
  r.push_back(field_record(variable(6, 14, 20, 5, 'T', 1)));
  r.push_back(screen_header_record(13, 15, 0, 15, 40));
  r.push_back(text_record(13, 15, 2, "Basis:"));
  r.push_back(field_record(variable(13, 15, 20, 1, 'T', 1)));
  r.push_back(screen_header_record(7, 16, 20, 16, 30));
  r.push_back(field_record(variable(7, 16, 20, 1, 'T', 1)));
  r.push_back(screen_header_record(8, 9, 2, 9, 18));
  r.push_back(text_record(8, 9, 2, "Local code:"));
  r.push_back(screen_header_record(9, 9, 2, 9, 18));
  r.push_back(text_record(9, 9, 2, "State code:"));
  r.push_back(screen_header_record(10, 17, 20, 17, 30));
  r.push_back(field_record(variable(10, 17, 20, 1, 'T', 1)));
  r.push_back(screen_header_record(12, 18, 2, 18, 18));
  r.push_back(text_record(12, 18, 2, "Percent:"));
  r.push_back(screen_header_record(11, 18, 20, 18, 30));
  r.push_back(field_record(variable(11, 18, 20, 1, 'D', 6)));
  return p;
}

ReportField report_value(uint8_t section, uint8_t row, uint8_t column, uint16_t number,
                         char type, uint8_t width) {
  ReportField f;
  f.section = section;
  f.row = row;
  f.column = column;
  f.number = number;
  f.type = type;
  f.width = width;
  if (type == 'D') f.decimals = 2;
  f.flag = 'N';
  return f;
}

// A number field of a report: value type 'D' with the given decimals.
ReportField report_number(uint8_t section, uint8_t row, uint8_t column, uint16_t number,
                          uint8_t width, uint8_t decimals) {
  ReportField f = report_value(section, row, column, number, 'D', width);
  f.decimals = decimals;
  return f;
}

// The first heading line of every report: date, page, company code and
// name (fields 1 to 4).
void heading_line(std::vector<ReportRecord>& e, uint8_t section) {
  e.push_back(report_field_record(report_value(section, 1, 1, 1, 'T', 8)));
  e.push_back(report_text_record(section, 1, 12, "Page"));
  e.push_back(report_field_record(report_number(section, 1, 17, 2, 4, 0)));
  e.push_back(report_field_record(report_value(section, 1, 25, 3, 'T', 2)));
  e.push_back(report_field_record(report_value(section, 1, 30, 4, 'T', 30)));
}

// The columns of the wage-base employee lines: field n at column 3 + 12 (n - 1).
constexpr uint8_t wage_base_column(int n) { return static_cast<uint8_t>(3 + 12 * (n - 1)); }

// The sections of the two wage-base returns (report types 4 and 5).
//   7   heading of type 4, 2 lines: the heading line; period heading (5,
//       text 16) at 1, "Wage limit" at 20, wage limit (6, D 12.2) at 31,
//       payroll default 330 (7, text 20) at 45
//   10  heading of type 5, 2 lines: the heading line; text of screen 5 (5,
//       text 20) at 1, period heading (6, text 16) at 22, "Limit" at 40,
//       wage limit (7, D 12.2) at 46, name of screen 5 (8, text 10) at 60
//   8   column heading of both, 1 line: a title over each column below
//   14  employee line of type 4, "W" at 1 and fields 1 to 6 and 8
//   15  employee line of type 5, "V" at 1 and fields 1 to 8
//       1 quantity (D 12.0), 2 wages, 3 supplementary amount, 4 shortfall,
//       5 taxable wages, 6 excess wages, 7 deduction amount (type 5 only),
//       8 exempt earnings (D 12.2), field n at column 3 + 12 (n - 1)
//   9   totals of type 4, 13 lines: line n is "Nnn" at 1 and field n at 10
//       (none on line 11)
//   11  totals of type 5, 13 lines: line n is "Mnn" at 1 and field n at 10
//       Type 4 (9): 1 employee count, 2 wages, 3 excess, 4 taxable total 1,
//       5 tax 1, 6 tax 2, 7 combined tax, 8 rate 1, 9 rate 2, 10 taxable
//       total 2, 12 exempt, 13 exempt + excess.
//       Type 5 (11): as type 4 but 5 deduction total, 8 rate 2, 9 rate 1,
//       11 tax 1.
//       The count is D 14.0, the rates D 14.3, the amounts D 14.2.
void wage_base_sections(std::vector<ReportRecord>& e) {
  e.push_back(report_section_record(7, 'N', 2));
  heading_line(e, 7);
  e.push_back(report_field_record(report_value(7, 2, 1, 5, 'T', 16)));
  e.push_back(report_text_record(7, 2, 20, "Wage limit"));
  e.push_back(report_field_record(report_number(7, 2, 31, 6, 12, 2)));
  e.push_back(report_field_record(report_value(7, 2, 45, 7, 'T', 20)));

  e.push_back(report_section_record(10, 'N', 2));
  heading_line(e, 10);
  e.push_back(report_field_record(report_value(10, 2, 1, 5, 'T', 20)));
  e.push_back(report_field_record(report_value(10, 2, 22, 6, 'T', 16)));
  e.push_back(report_text_record(10, 2, 40, "Limit"));
  e.push_back(report_field_record(report_number(10, 2, 46, 7, 12, 2)));
  e.push_back(report_field_record(report_value(10, 2, 60, 8, 'T', 10)));

  const char* const titles[] = {"Quantity", "Wages",  "Supplement", "Shortfall",
                                "Taxable",  "Excess", "Deduction",  "Exempt"};
  e.push_back(report_section_record(8, 'N', 1));
  for (int n = 1; n <= 8; ++n) {
    e.push_back(report_text_record(8, 1, wage_base_column(n), titles[n - 1]));
  }

  for (uint8_t section : {14, 15}) {
    e.push_back(report_section_record(section, 'N', 1));
    e.push_back(report_text_record(section, 1, 1, section == 14 ? "W" : "V"));
    for (int n = 1; n <= 8; ++n) {
      if (section == 14 && n == 7) continue;
      e.push_back(report_field_record(report_number(section, 1, wage_base_column(n),
                                                    static_cast<uint16_t>(n), 12,
                                                    n == 1 ? 0 : 2)));
    }
  }

  for (uint8_t section : {9, 11}) {
    e.push_back(report_section_record(section, 'N', 13));
    for (uint8_t n = 1; n <= 13; ++n) {
      if (section == 9 && n == 11) continue;
      char label[8];
      std::snprintf(label, sizeof label, "%c%02d", section == 9 ? 'N' : 'M', n);
      e.push_back(report_text_record(section, n, 1, label));
      const bool rate = n == 8 || n == 9;  // rate 1 and rate 2 in both
      const uint8_t decimals = n == 1 ? 0 : rate ? 3 : 2;
      e.push_back(report_field_record(report_number(section, n, 10, n, 14, decimals)));
    }
  }
}

// Report 1 of program 25, the return of report type 1, 100 columns.
//   1  heading: date, page, company code and name, period, default 330
//   2  column heading      12  employee line: six amounts
//   3  totals: "T01".."T18", each with its value at column 10
ReportLayout tax_report() {
  ReportLayout r;
  r.program = 25;
  r.report = 1;
  r.title = "Wage Return";
  r.page_length = 60;
  r.line_width = 100;
  auto& e = r.records;
  e.push_back(report_section_record(1, 'N', 2));
  e.push_back(report_field_record(report_value(1, 1, 1, 1, 'T', 8)));
  e.push_back(report_text_record(1, 1, 12, "Page"));
  e.push_back(report_field_record(report_value(1, 1, 17, 2, 'D', 4)));
  e.push_back(report_field_record(report_value(1, 1, 25, 3, 'T', 2)));
  e.push_back(report_field_record(report_value(1, 1, 30, 4, 'T', 30)));
  e.push_back(report_field_record(report_value(1, 2, 1, 5, 'T', 16)));
  e.push_back(report_field_record(report_value(1, 2, 20, 6, 'T', 20)));
  e.push_back(report_section_record(2, 'N', 1));
  e.push_back(report_text_record(2, 1, 1, "Employee columns"));
  e.push_back(report_section_record(3, 'N', 18));
  for (uint8_t i = 1; i <= 18; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "T%02d", i);
    e.push_back(report_text_record(3, i, 1, label));
    e.push_back(report_field_record(report_value(3, i, 10, i, 'D', 14)));
  }
  e.push_back(report_section_record(12, 'N', 1));
  e.push_back(report_text_record(12, 1, 1, "E"));
  for (uint8_t i = 1; i <= 6; ++i) {
    e.push_back(report_field_record(
        report_value(12, 1, static_cast<uint8_t>(3 + 14 * (i - 1)), i, 'D', 14)));
  }
  // The return for one tax code: heading 4, column heading 5, totals 6
  // ("U01".."U04"), employee line 13 ("C" and four amounts).
  e.push_back(report_section_record(4, 'N', 2));
  e.push_back(report_field_record(report_value(4, 1, 1, 1, 'T', 8)));
  e.push_back(report_field_record(report_value(4, 1, 17, 2, 'D', 4)));
  e.push_back(report_field_record(report_value(4, 1, 25, 3, 'T', 2)));
  e.push_back(report_field_record(report_value(4, 1, 30, 4, 'T', 30)));
  e.push_back(report_field_record(report_value(4, 2, 1, 5, 'T', 20)));
  e.push_back(report_field_record(report_value(4, 2, 22, 6, 'T', 16)));
  e.push_back(report_field_record(report_value(4, 2, 40, 7, 'T', 10)));
  e.push_back(report_section_record(5, 'N', 1));
  e.push_back(report_text_record(5, 1, 1, "Tax code columns"));
  e.push_back(report_section_record(6, 'N', 4));
  for (uint8_t i = 1; i <= 4; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "U%02d", i);
    e.push_back(report_text_record(6, i, 1, label));
    e.push_back(report_field_record(report_value(6, i, 10, i, 'D', 14)));
  }
  e.push_back(report_section_record(13, 'N', 1));
  e.push_back(report_text_record(13, 1, 1, "C"));
  for (uint8_t i = 1; i <= 4; ++i) {
    e.push_back(report_field_record(
        report_value(13, 1, static_cast<uint8_t>(3 + 14 * (i - 1)), i, 'D', 14)));
  }
  wage_base_sections(e);
  return r;
}

}  // namespace

TaxReturnsFixture::TaxReturnsFixture(int32_t capacity) : payroll_(capacity) {
  ModuleFixture& module = payroll_.module();
  module.description = tax_definitions();
  module.write();
  payroll_.write_company("QXAR", kReceivablesCompany, "Receivables Co.");
  payroll_.write_module_files("QXAR", kReceivablesCompany, receivables_definitions());
  std::string error;
  EXPECT_EQ(write_screen_formats(payroll_.directory(), "QXPR", {tax_screens()}, &error), 0)
      << error;
  EXPECT_EQ(write_report_formats(payroll_.directory(), "QXPR", "01", {tax_report()}, &error), 0)
      << error;
}

TaxReturnsFixture::~TaxReturnsFixture() = default;

std::string TaxReturnsFixture::report_text() const {
  std::ifstream in(report_path(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TaxReturnsFixture::set_defaults(uint8_t class2_decimals, uint8_t hours_format,
                                     double minimum_rate, const std::string& receivables_code,
                                     const std::vector<std::pair<int16_t, uint8_t>>& benefits) {
  PayrollFile employees(1);
  ASSERT_EQ(employees.read_control(), 0);
  employees.set_byte(kControl, 29, class2_decimals);
  employees.set_byte(kControl, 26, hours_format);
  employees.set_double(kControl, 28, minimum_rate);
  employees.set_text(kControl, 330, "Account 12-3456");
  employees.set_text(kControl, 337, receivables_code);
  employees.set_text(kControl, 370, benefits.empty() ? "N" : "Y");
  for (size_t i = 0; i < benefits.size() && i < 10; ++i) {
    employees.set_short(kControl, static_cast<uint16_t>(371 + 2 * i), benefits[i].first);
    employees.set_byte(kControl, static_cast<uint16_t>(372 + 2 * i), benefits[i].second);
  }
  ASSERT_EQ(employees.write_control(), 0);
}

std::string TaxReturnsFixture::run() {
  int16_t status = -1;
  run_program(kTaxReturnsProgram, &status, kTaxReturnsTable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(terminal().keys_left(), 0u) << "keys typed but not read";
  return next_program_name();
}

namespace {
constexpr int16_t kFiles[] = {1, 2, 5, 6, 16, 17};
}

TaxRecords::TaxRecords() {
  for (int i = 0; i < 6; ++i) list_[i] = FileListEntry{kFiles[i], 0, 0, &handles_[i]};
  list_[6] = FileListEntry{};
  EXPECT_EQ(open_files("QXPR", "01", list_), 0);
  receivables_list_[0] = FileListEntry{9, 0, 0, &receivables_};
  receivables_list_[1] = FileListEntry{};
  EXPECT_EQ(open_files("QXAR", kReceivablesCompany, receivables_list_), 0);
}

TaxRecords::~TaxRecords() {
  close_files(receivables_list_);
  close_files(list_);
}

int16_t TaxRecords::handle(int16_t file) const {
  if (file == 9) return receivables_;
  for (int i = 0; i < 6; ++i) {
    if (kFiles[i] == file) return handles_[i];
  }
  return -1;
}

void TaxRecords::put_double(int16_t file, uint16_t field, double value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}
void TaxRecords::put_long(int16_t file, uint16_t field, int32_t value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}
void TaxRecords::put_short(int16_t file, uint16_t field, int16_t value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}
void TaxRecords::put_byte(int16_t file, uint16_t field, uint8_t value) {
  EXPECT_EQ(store_field(kData, field, &value, handle(file)), 0) << file << "/" << field;
}
void TaxRecords::put_text(int16_t file, uint16_t field, const std::string& text) {
  char value[64] = {};
  std::strncpy(value, text.c_str(), sizeof value - 1);
  EXPECT_EQ(store_field(kData, field, value, handle(file)), 0) << file << "/" << field;
}

int32_t TaxRecords::add(int16_t file) {
  int32_t number = 0;
  EXPECT_EQ(record_io(kData, &number, handle(file), kModeAdd), 0) << file;
  return number;
}

int32_t TaxRecords::deduction_code(uint8_t type, uint8_t state_code, uint8_t local_code) {
  clear_fields(kData, handle(6));
  put_byte(6, 333, type);
  put_byte(6, 331, state_code);
  put_byte(6, 332, local_code);
  return add(6);
}

int32_t TaxRecords::earnings_code(char minimum_test, const std::vector<int16_t>& excluded,
                                  uint8_t premium, uint8_t state_code, uint8_t local_code) {
  clear_fields(kData, handle(5));
  put_byte(5, 331, state_code);
  put_byte(5, 332, local_code);
  put_text(5, 116, std::string(1, minimum_test));
  for (size_t i = 0; i < excluded.size() && i < 10; ++i) {
    put_short(5, static_cast<uint16_t>(121 + i), excluded[i]);
  }
  put_byte(5, 358, premium);
  return add(5);
}

int32_t TaxRecords::earnings(int32_t next, int32_t code, Periods amount, Periods hours,
                             Periods quantity) {
  clear_fields(kData, handle(17));
  put_long(17, 6, next);
  put_short(17, 309, static_cast<int16_t>(code));
  for (int p = 1; p <= 3; ++p) {
    put_double(17, static_cast<uint16_t>(305 + 5 * p), hours.of(p));
    put_double(17, static_cast<uint16_t>(307 + 5 * p), quantity.of(p));
    put_double(17, static_cast<uint16_t>(308 + 5 * p), amount.of(p));
  }
  return add(17);
}

int32_t TaxRecords::deduction(int32_t next, int32_t code, Periods amount) {
  clear_fields(kData, handle(16));
  put_long(16, 6, next);
  put_short(16, 294, static_cast<int16_t>(code));
  for (int p = 1; p <= 3; ++p) put_double(16, static_cast<uint16_t>(293 + 2 * p), amount.of(p));
  return add(16);
}

int32_t TaxRecords::employee(const std::string& number, char status, int32_t first_earnings,
                             int32_t first_deduction, Periods supplementary,
                             int32_t receivables_record, Periods quantity) {
  clear_fields(kData, handle(1));
  put_text(1, 1, number);
  put_long(1, 8, first_deduction);
  put_long(1, 10, first_earnings);
  put_long(1, 42, receivables_record);
  put_text(1, 43, std::string(1, status));
  for (int p = 1; p <= 3; ++p) {
    put_double(1, static_cast<uint16_t>(85 + 7 * p), supplementary.of(p));
    put_double(1, static_cast<uint16_t>(82 + 7 * p), quantity.of(p));
  }
  return add(1);
}

int32_t TaxRecords::receivables(double period, double year) {
  clear_fields(kData, handle(9));
  put_double(9, 28, period);
  put_double(9, 33, year);
  return add(9);
}
