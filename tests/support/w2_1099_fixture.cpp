#include "w2_1099_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "forms/numbers.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "payroll/w2_1099.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"

namespace {

constexpr int16_t kControl = 1;
constexpr int16_t kData = 2;
constexpr int kIndexMaxKeys = 4;

DefinedField control(uint16_t number, char type, uint8_t length) {
  return DefinedField{number, type, length, 'X', 1};
}
DefinedField data(uint16_t number, char type, uint8_t length, char key = 'X') {
  return DefinedField{number, type, length, key, 2};
}

std::vector<DefinedField> header() {
  return {control(1, 'L', 4), control(2, 'L', 4), control(3, 'L', 4), control(4, 'L', 4)};
}

DefinedFile data_file(uint8_t number, uint16_t length, std::vector<DefinedField> fields) {
  DefinedFile file;
  file.number = number;
  file.record_length = length;
  file.fields = header();
  file.fields.insert(file.fields.end(), fields.begin(), fields.end());
  return file;
}

DefinedFile index_file(uint8_t number, uint16_t field, uint8_t length) {
  DefinedFile file;
  file.number = number;
  file.kind = 'K';
  file.record_length = static_cast<uint16_t>(node_length_for(kIndexMaxKeys, length + 4));
  file.fields = {DefinedField{field, 'T', length, 'X', 1}};
  return file;
}

DefinitionsDescription w2_definitions() {
  std::vector<DefinedField> employee = {
      control(29, 'Y', 1), control(330, 'T', 20), control(337, 'T', 2), control(345, 'T', 20),
      control(370, 'T', 1)};
  for (uint16_t i = 0; i < 10; ++i) {
    employee.push_back(control(static_cast<uint16_t>(371 + 2 * i), 'I', 2));
    employee.push_back(control(static_cast<uint16_t>(372 + 2 * i), 'Y', 1));
  }
  employee.push_back(control(391, 'T', 1));
  for (uint16_t i = 0; i < 12; ++i) employee.push_back(control(static_cast<uint16_t>(392 + i), 'I', 2));
  const std::vector<DefinedField> record = {
      data(1, 'T', 6, 'P'), data(2, 'T', 5, 'S'), data(8, 'L', 4), data(10, 'L', 4),
      data(17, 'T', 25, 'S'), data(39, 'T', 1), data(42, 'L', 4), data(43, 'T', 1),
      data(106, 'D', 8), data(108, 'D', 8), data(109, 'D', 8), data(110, 'D', 8),
      data(336, 'T', 1)};
  employee.insert(employee.end(), record.begin(), record.end());
  DefinedFile employees = data_file(1, 160, employee);
  employees.keys = {DefinedKey{2, 'P'}, DefinedKey{3, 'S'}, DefinedKey{4, 'S'}};

  std::vector<DefinedField> earnings = {data(116, 'T', 1)};
  for (uint16_t f = 121; f <= 130; ++f) earnings.push_back(data(f, 'I', 2));
  earnings.push_back(data(331, 'Y', 1));
  earnings.push_back(data(332, 'Y', 1));

  DefinitionsDescription description;
  description.files = {
      employees,
      index_file(2, 1, 6),
      index_file(3, 17, 25),
      index_file(4, 2, 5),
      data_file(5, 48, earnings),
      data_file(6, 16, {data(331, 'Y', 1), data(332, 'Y', 1), data(333, 'Y', 1)}),
      data_file(16, 16, {data(6, 'L', 4), data(294, 'I', 2), data(299, 'D', 8)}),
      data_file(17, 16, {data(6, 'L', 4), data(309, 'I', 2), data(323, 'D', 8)}),
  };
  description.work_file_path_index = 1;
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
  field.entry_mode = 'I';
  if (type == 'D') field.decimals = 2;
  return field;
}

// Screens of program 26: 1 the background, 2 and 3 the report chooser,
// 4 to 10, 20 and 27 the dialog, 30 and 31 the code lists.
ScreenProgram w2_screens() {
  ScreenProgram p;
  p.number = 26;
  auto& r = p.records;
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 2, "W-2 and 1099 Forms"));
  r.push_back(screen_header_record(2, 5, 0, 6, 79));
  ScreenField number = variable(2, 5, 2, 1, 'I', 3);
  number.entry_mode = 'N';
  number.repeat_group = true;
  r.push_back(field_record(number));
  ScreenField title = variable(2, 5, 8, 2, 'T', 16);
  title.entry_mode = 'N';
  r.push_back(field_record(title));
  for (const ScreenRecord& e : repeat_records(2, 5, 2, 2, {{6, 2}})) r.push_back(e);
  r.push_back(screen_header_record(3, 12, 0, 12, 30));
  r.push_back(field_record(variable(3, 12, 20, 1, 'T', 3)));
  r.push_back(screen_header_record(4, 13, 0, 13, 79));
  ScreenField sequence = variable(4, 13, 20, 1, 'D', 3);
  sequence.decimals = kNoSignColumn;
  r.push_back(field_record(sequence));
  r.push_back(field_record(variable(4, 13, 30, 2, 'T', 1)));
  r.push_back(field_record(variable(4, 13, 40, 3, 'T', 1)));
  r.push_back(field_record(variable(4, 13, 50, 4, 'T', 1)));
  r.push_back(screen_header_record(20, 14, 0, 14, 79));
  r.push_back(field_record(variable(20, 14, 20, 6, 'T', 20)));
  r.push_back(screen_header_record(5, 15, 0, 15, 29));
  ScreenField state = variable(5, 15, 20, 1, 'D', 3);
  state.decimals = kNoSignColumn;
  r.push_back(field_record(state));
  r.push_back(screen_header_record(6, 15, 30, 15, 79));
  r.push_back(field_record(variable(6, 15, 30, 1, 'T', 10)));
  r.push_back(screen_header_record(7, 16, 0, 16, 29));
  ScreenField local = state;
  local.screen = 7;
  local.row = 16;
  r.push_back(field_record(local));
  r.push_back(screen_header_record(8, 16, 30, 16, 79));
  r.push_back(field_record(variable(8, 16, 30, 1, 'T', 10)));
  r.push_back(screen_header_record(9, 17, 0, 17, 79));
  r.push_back(field_record(variable(9, 17, 20, 1, 'T', 1)));
  r.push_back(field_record(variable(9, 17, 30, 2, 'D', 10)));
  r.push_back(screen_header_record(10, 18, 0, 18, 79));
  r.push_back(field_record(variable(10, 18, 20, 1, 'D', 6)));
  r.push_back(screen_header_record(27, 19, 0, 19, 79));
  r.push_back(field_record(variable(27, 19, 20, 1, 'T', 1)));
  for (uint8_t screen : {30, 31}) {
    const uint8_t column = screen == 30 ? 10 : 40;
    r.push_back(screen_header_record(screen, 3, column, 18, static_cast<uint8_t>(column + 5)));
    ScreenField code = variable(screen, 3, column, 1, 'T', 5);
    code.repeat_group = true;
    r.push_back(field_record(code));
    std::vector<std::pair<uint8_t, uint8_t>> rows;
    for (uint8_t i = 1; i < 16; ++i) rows.push_back({static_cast<uint8_t>(3 + i), column});
    for (const ScreenRecord& e : repeat_records(screen, 3, column, 16, rows)) r.push_back(e);
  }
  return p;
}

ReportField form_field(uint8_t section, uint8_t row, uint8_t column, uint16_t number,
                       uint8_t width) {
  ReportField field;
  field.section = section;
  field.row = row;
  field.column = column;
  field.number = number;
  field.type = 'T';
  field.width = width;
  return field;
}

ReportField name_field(uint8_t section) {
  ReportField field = form_field(section, 1, 1, 17, 25);
  field.source = 'D';
  field.file_number = 1;
  field.record_type = 2;
  return field;
}

// The W-2 (section 1) and the 1099 (section 2): across sections of one
// occurrence, printed line by line as forms are.
//   W-2 line 1: name 1-25, wages (10) 27, withholding (9) 41, mark 12 at 55
//       line 2: 13 at 1, 14 at 15, 11 at 29, 16 at 43 (10), 56 at 54 (5)
//       line 3: 6 at 1, 15 at 15 (11), 55 at 27 (5), 50 at 33, 51 at 35,
//               17 at 37 (10), 18 at 48 (10), 8 at 59 (10), 19 at 70 (10)
//       line 4: 20 at 1, 21 at 12, 22 at 23, 23 at 34 (13), 7 at 48 (20)
//       line 5: company fields 1 to 5, width 10 each, from column 1
//   1099 line 1: name, 7 at 27, 8 at 41, 6 at 55 (20)
//        line 2: company fields 1 to 5
ReportLayout forms() {
  ReportLayout r;
  r.program = 26;
  r.report = 1;
  r.title = "Forms";
  r.page_length = 66;
  r.line_width = 80;
  auto& e = r.records;
  e.push_back(report_section_record(1, 'R', 5));
  e.push_back(report_across_record(1, {0}));
  e.push_back(report_field_record(name_field(1)));
  e.push_back(report_field_record(form_field(1, 1, 27, 10, 13)));
  e.push_back(report_field_record(form_field(1, 1, 41, 9, 13)));
  e.push_back(report_field_record(form_field(1, 1, 55, 12, 1)));
  e.push_back(report_field_record(form_field(1, 2, 1, 13, 13)));
  e.push_back(report_field_record(form_field(1, 2, 15, 14, 13)));
  e.push_back(report_field_record(form_field(1, 2, 29, 11, 13)));
  e.push_back(report_field_record(form_field(1, 2, 43, 16, 10)));
  e.push_back(report_field_record(form_field(1, 2, 54, 56, 5)));
  e.push_back(report_field_record(form_field(1, 3, 1, 6, 13)));
  e.push_back(report_field_record(form_field(1, 3, 15, 15, 11)));
  e.push_back(report_field_record(form_field(1, 3, 27, 55, 5)));
  e.push_back(report_field_record(form_field(1, 3, 33, 50, 1)));
  e.push_back(report_field_record(form_field(1, 3, 35, 51, 1)));
  e.push_back(report_field_record(form_field(1, 3, 37, 17, 10)));
  e.push_back(report_field_record(form_field(1, 3, 48, 18, 10)));
  e.push_back(report_field_record(form_field(1, 3, 59, 8, 10)));
  e.push_back(report_field_record(form_field(1, 3, 70, 19, 10)));
  e.push_back(report_field_record(form_field(1, 4, 1, 20, 10)));
  e.push_back(report_field_record(form_field(1, 4, 12, 21, 10)));
  e.push_back(report_field_record(form_field(1, 4, 23, 22, 10)));
  e.push_back(report_field_record(form_field(1, 4, 34, 23, 13)));
  e.push_back(report_field_record(form_field(1, 4, 48, 7, 20)));
  for (uint8_t f = 1; f <= 5; ++f) {
    e.push_back(report_field_record(form_field(1, 5, static_cast<uint8_t>(1 + 11 * (f - 1)), f, 10)));
  }
  e.push_back(report_section_record(2, 'R', 2));
  e.push_back(report_across_record(2, {0}));
  e.push_back(report_field_record(name_field(2)));
  e.push_back(report_field_record(form_field(2, 1, 27, 7, 13)));
  e.push_back(report_field_record(form_field(2, 1, 41, 8, 13)));
  e.push_back(report_field_record(form_field(2, 1, 55, 6, 20)));
  for (uint8_t f = 1; f <= 5; ++f) {
    e.push_back(report_field_record(form_field(2, 2, static_cast<uint8_t>(1 + 11 * (f - 1)), f, 10)));
  }
  return r;
}

int16_t w2_entry() { return run_w2_1099(); }

const ProgramEntry kTable[] = {{"QXPR26", w2_entry, "09"}, {nullptr, nullptr, nullptr}};

}  // namespace

W2Fixture::W2Fixture(int32_t capacity) : payroll_(capacity) {
  ModuleFixture& module = payroll_.module();
  module.description = w2_definitions();
  module.write();
  std::string error;
  EXPECT_EQ(write_screen_formats(payroll_.directory(), "QXPR", {w2_screens()}, &error), 0) << error;
  EXPECT_EQ(write_report_formats(payroll_.directory(), "QXPR", "01", {forms()}, &error), 0) << error;
  printer_path_ = payroll_.directory() + "lpt1.txt";
  setenv("QXPRINTER1", printer_path_.c_str(), 1);
}

W2Fixture::~W2Fixture() { unsetenv("QXPRINTER1"); }

void W2Fixture::add_earnings_code(const W2Code& code) {
  PayrollFile file(5);
  file.clear(kData);
  file.set_text(kData, 116, std::string(1, code.flagged));
  for (size_t i = 0; i < code.exempt.size() && i < 10; ++i) {
    file.set_short(kData, static_cast<uint16_t>(121 + i), code.exempt[i]);
  }
  file.set_byte(kData, 331, code.state);
  file.set_byte(kData, 332, code.local);
  file.add();
}

void W2Fixture::add_deduction_code(const W2Code& code) {
  PayrollFile file(6);
  file.clear(kData);
  file.set_byte(kData, 331, code.state);
  file.set_byte(kData, 332, code.local);
  file.set_byte(kData, 333, code.type);
  file.add();
}

namespace {

// A chain of records in file 16 or 17; returns the first record number.
int32_t add_chain(int16_t file_number, uint16_t code_field, uint16_t amount_field,
                  const std::vector<W2Item>& items) {
  PayrollFile file(file_number);
  int32_t next = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    file.clear(kData);
    int32_t link = next;
    EXPECT_EQ(store_field(kData, 6, &link, file.handle()), 0);
    file.set_short(kData, code_field, it->code);
    file.set_double(kData, amount_field, it->amount);
    next = file.add();
  }
  return next;
}

}  // namespace

int32_t W2Fixture::add_employee(const W2Employee& employee) {
  const int32_t first_deduction = add_chain(16, 294, 299, employee.deductions);
  const int32_t first_earnings = add_chain(17, 309, 323, employee.earnings);
  // The employee file keeps its three indexes: all four are opened.
  int16_t handles[4] = {-1, -1, -1, -1};
  FileListEntry list[] = {{1, 0, 0, &handles[0]}, {2, 0, 0, &handles[1]},
                          {3, 0, 0, &handles[2]}, {4, 0, 0, &handles[3]}, {}};
  EXPECT_EQ(open_files("QXPR", "01", list), 0);
  const int16_t h = handles[0];
  clear_fields(kData, h);
  auto text = [&](uint16_t number, const std::string& value) {
    char bytes[64] = {};
    std::snprintf(bytes, sizeof bytes, "%s", value.c_str());
    EXPECT_EQ(store_field(kData, number, bytes, h), 0);
  };
  text(1, employee.number);
  text(2, employee.number.substr(0, 5));
  text(17, employee.name);
  text(39, std::string(1, employee.pension));
  text(43, std::string(1, employee.status));
  text(336, std::string(1, employee.printed));
  int32_t link = employee.receivables;
  EXPECT_EQ(store_field(kData, 42, &link, h), 0);
  double supplementary = employee.supplementary;
  EXPECT_EQ(store_field(kData, 106, &supplementary, h), 0);
  link = first_deduction;
  EXPECT_EQ(store_field(kData, 8, &link, h), 0);
  link = first_earnings;
  EXPECT_EQ(store_field(kData, 10, &link, h), 0);
  int32_t record = 0;
  EXPECT_EQ(record_io(kData, &record, h, kModeAdd), 0);
  close_files(list);
  return record;
}

void W2Fixture::set_defaults(const std::string& text_330, const std::string& text_345) {
  PayrollFile file(1);
  file.read_control();
  file.set_text(kControl, 330, text_330);
  file.set_text(kControl, 345, text_345);
  file.set_byte(kControl, 29, 2);
  file.write_control();
}

void W2Fixture::set_benefit_list1(int16_t code, uint8_t flags) {
  PayrollFile file(1);
  file.read_control();
  file.set_text(kControl, 370, "Y");
  file.set_short(kControl, 371, code);
  file.set_byte(kControl, 372, flags);
  file.write_control();
}

void W2Fixture::run() {
  int16_t status = -1;
  run_program("QXPR2602.OVR", &status, kTable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vt().keys_left(), 0u) << "keys typed but not read";
  EXPECT_EQ(next_program_name(), payroll_.module_menu());
}

std::vector<std::string> W2Fixture::printed() const {
  std::ifstream in(printer_path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::string current;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      lines.push_back(current);
      current.clear();
    } else if (c != '\f') {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  // The page is filled up with blank lines at the end of a run.
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string W2Fixture::printed_mark(int32_t record) {
  PayrollFile file(1);
  EXPECT_EQ(file.read(record), 0);
  return file.text(kData, 336);
}

std::string W2Fixture::employee_name(int32_t record) {
  PayrollFile file(1);
  EXPECT_EQ(file.read(record), 0);
  return file.text(kData, 17);
}

void W2Fixture::link_receivables(const std::vector<double>& receipts) {
  payroll_.write_company("QXAR", "02", "Receivables Two");
  DefinitionsDescription description;
  description.files = {data_file(9, 32, {data(28, 'D', 8), data(33, 'D', 8)})};
  payroll_.write_module_files("QXAR", "02", description, 10);
  {
    PayrollFile file(9, "QXAR", "02");
    for (double amount : receipts) {
      file.clear(kData);
      file.set_double(kData, 33, amount);
      file.add();
    }
  }
  PayrollFile employees(1);
  employees.read_control();
  employees.set_text(kControl, 337, "02");
  employees.write_control();
}

double W2Fixture::employee_number(int32_t record, uint16_t field) {
  PayrollFile file(1);
  EXPECT_EQ(file.read(record), 0);
  return file.number(kData, field);
}
