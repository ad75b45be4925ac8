#include "employee_history_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "payroll/employee_history.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"

namespace {

constexpr int kMaxKeys = 4;

std::vector<DefinedField> control_header() {
  return {DefinedField{1, 'L', 4, 'X', 1}, DefinedField{2, 'L', 4, 'X', 1},
          DefinedField{3, 'L', 4, 'X', 1}, DefinedField{4, 'L', 4, 'X', 1}};
}

DefinedFile index_on(uint8_t number, std::vector<DefinedField> fields) {
  DefinedFile file;
  file.number = number;
  file.kind = 'K';
  file.path_index = 1;
  int key_length = 4;
  for (const DefinedField& field : fields) key_length += field.length;
  file.record_length = static_cast<uint16_t>(node_length_for(kMaxKeys, key_length));
  file.fields = std::move(fields);
  return file;
}

void history_definitions(DefinitionsDescription& description) {
  DefinedFile employees;
  employees.number = 1;
  employees.record_length = 64;
  employees.path_index = 1;
  employees.keys = {DefinedKey{2, 'P'}, DefinedKey{3, 'S'}, DefinedKey{4, 'S'}};
  employees.fields = control_header();
  for (const DefinedField& field :
       {DefinedField{12, 'L', 4, 'X', 2}, DefinedField{13, 'L', 4, 'X', 2},
        DefinedField{16, 'T', 6, 'P', 2}, DefinedField{17, 'T', 25, 'S', 2}}) {
    employees.fields.push_back(field);
  }
  DefinedFile history;
  history.number = 18;
  history.record_length = 64;
  history.path_index = 1;
  history.fields = control_header();
  for (const DefinedField& field :
       {DefinedField{5, 'L', 4, 'X', 2}, DefinedField{6, 'L', 4, 'X', 2},
        DefinedField{7, 'L', 4, 'X', 2}, DefinedField{325, 'L', 4, 'X', 2},
        DefinedField{326, 'T', 31, 'X', 2}}) {
    history.fields.push_back(field);
  }
  std::vector<DefinedFile> files;
  files.push_back(employees);
  files.push_back(index_on(2, {DefinedField{16, 'T', 6, 'X', 1}}));
  files.push_back(index_on(3, {DefinedField{17, 'T', 25, 'X', 1}}));
  files.push_back(
      index_on(4, {DefinedField{17, 'T', 25, 'X', 1}, DefinedField{16, 'T', 6, 'X', 1}}));
  for (const DefinedFile& file : description.files) {
    if (file.number != 1 && file.number != 18) files.push_back(file);
  }
  files.push_back(history);
  std::sort(files.begin(), files.end(),
            [](const DefinedFile& a, const DefinedFile& b) { return a.number < b.number; });
  description.files = files;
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
  return field;
}

ScreenField file_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number, char type,
                       uint8_t width) {
  ScreenField field = variable(screen, row, column, number, type, width);
  field.source = 'D';
  field.file_number = 18;
  field.entry_mode = ' ';
  return field;
}

ScreenProgram history_screens() {
  ScreenProgram program;
  program.number = 22;
  auto& r = program.records;
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 2, "Employee No:"));
  r.push_back(text_record(1, 4, 2, "Employee Name:"));
  // The report chooser's list (2) and answer (3).
  r.push_back(screen_header_record(2, 5, 0, 6, 79));
  ScreenField report_number = variable(2, 5, 2, 1, 'I', 3);
  report_number.entry_mode = 'N';
  report_number.repeat_group = true;
  r.push_back(field_record(report_number));
  ScreenField title = variable(2, 5, 8, 2, 'T', 16);
  title.entry_mode = 'N';
  r.push_back(field_record(title));
  for (const ScreenRecord& e : repeat_records(2, 5, 2, 2, {{6, 2}})) r.push_back(e);
  r.push_back(screen_header_record(3, 12, 0, 12, 79));
  r.push_back(field_record(variable(3, 12, 20, 1, 'T', 3)));
  r.push_back(screen_header_record(4, 3, 20, 3, 25));
  r.push_back(field_record(variable(4, 3, 20, 1, 'T', 6)));
  r.push_back(screen_header_record(5, 4, 20, 4, 44));
  r.push_back(field_record(variable(5, 4, 20, 1, 'T', 25)));
  r.push_back(screen_header_record(6, 20, 20, 20, 20));
  ScreenField answer = variable(6, 20, 20, 1, 'T', 1);
  answer.attribute = 'H';
  r.push_back(field_record(answer));
  r.push_back(screen_header_record(7, 18, 2, 18, 42));
  r.push_back(field_record(variable(7, 18, 2, 1, 'J', 8)));
  r.push_back(field_record(variable(7, 18, 12, 2, 'T', 31)));
  r.push_back(screen_header_record(8, 6, 2, 13, 42));
  ScreenField date = file_field(8, 6, 2, history_field::kDate, 'J', 8);
  date.repeat_group = true;
  r.push_back(field_record(date));
  r.push_back(field_record(file_field(8, 6, 12, history_field::kDescription, 'T', 31)));
  std::vector<std::pair<uint8_t, uint8_t>> rows;
  for (uint8_t i = 1; i < 8; ++i) rows.push_back({static_cast<uint8_t>(6 + i), 2});
  for (const ScreenRecord& e : repeat_records(8, 6, 2, 8, rows)) r.push_back(e);
  r.push_back(screen_header_record(9, 15, 40, 15, 40));
  ScreenField sequence = variable(9, 15, 40, 1, 'D', 1);
  sequence.decimals = 0x80;  // no sign column
  r.push_back(field_record(sequence));
  r.push_back(screen_header_record(10, 16, 20, 16, 57));
  r.push_back(field_record(variable(10, 16, 20, 1, 'T', 6)));
  r.push_back(field_record(variable(10, 16, 30, 2, 'T', 6)));
  r.push_back(field_record(variable(10, 16, 40, 3, 'J', 8)));
  r.push_back(field_record(variable(10, 16, 50, 4, 'J', 8)));
  r.push_back(screen_header_record(11, 17, 20, 17, 74));
  r.push_back(field_record(variable(11, 17, 20, 1, 'T', 25)));
  r.push_back(field_record(variable(11, 17, 50, 2, 'T', 25)));
  return program;
}

ReportField report_variable(uint8_t section, uint8_t column, uint16_t number, char type,
                            uint8_t width) {
  ReportField field;
  field.section = section;
  field.column = column;
  field.number = number;
  field.type = type;
  field.width = width;
  return field;
}

ReportField report_file_field(uint8_t section, uint8_t column, uint8_t file, uint16_t number,
                              char type, uint8_t width) {
  ReportField field = report_variable(section, column, number, type, width);
  field.source = 'D';
  field.file_number = file;
  return field;
}

// Report 1 of program 22: the heading (date, page, company), the employee
// line (number, name) and the entry line (date, description).
ReportLayout history_report() {
  ReportLayout r;
  r.program = 22;
  r.report = 1;
  r.title = "History";
  r.page_length = 20;
  r.records = {
      report_section_record(1, 'N', 1),
      report_field_record(report_variable(1, 1, 1, 'T', 8)),
      report_text_record(1, 1, 12, "Page"),
      report_field_record(report_variable(1, 17, 2, 'D', 3)),
      report_field_record(report_variable(1, 22, 3, 'T', 2)),
      report_field_record(report_variable(1, 26, 4, 'T', 30)),
      report_section_record(2, 'N', 1),
      report_field_record(report_file_field(2, 1, 1, history_field::kEmployeeNumber, 'T', 6)),
      report_field_record(report_file_field(2, 10, 1, history_field::kEmployeeName, 'T', 25)),
      report_section_record(3, 'N', 1),
      report_field_record(report_file_field(3, 3, 18, history_field::kDate, 'J', 8)),
      report_field_record(report_file_field(3, 13, 18, history_field::kDescription, 'T', 31)),
  };
  r.records[3].at(20) = 0x80;  // the page number without a sign column
  return r;
}

const ProgramEntry kHistoryTable[] = {
    {"QXPR22", run_employee_history, "09"},
    {nullptr, nullptr, nullptr},
};

// Files 1 to 4 and 18 opened together, so that adds keep the indexes.
class OpenFiles {
 public:
  OpenFiles() {
    list_[0] = FileListEntry{1, 0, kOpenShared, &employees};
    list_[1] = FileListEntry{2, 0, kOpenShared, &key1};
    list_[2] = FileListEntry{3, 0, kOpenShared, &key2};
    list_[3] = FileListEntry{4, 0, kOpenShared, &key3};
    list_[4] = FileListEntry{18, 0, kOpenShared, &history};
    list_[5] = FileListEntry{};
    EXPECT_EQ(open_files("QXPR", "01", list_), 0);
  }
  ~OpenFiles() { close_files(list_); }
  int16_t employees = -1, key1 = -1, key2 = -1, key3 = -1, history = -1;

 private:
  FileListEntry list_[6];
};

int32_t long_field(uint16_t field, int16_t handle) {
  uint8_t work[264] = {};
  fetch_field(2, field, work, handle);
  int32_t value = 0;
  std::memcpy(&value, work, sizeof value);
  return value;
}

}  // namespace

int32_t day_of(const char* date) { return parse_date(date); }

EmployeeHistoryFixture::EmployeeHistoryFixture() {
  history_definitions(payroll.module().description);
  payroll.module().write();
  std::string error;
  EXPECT_EQ(write_screen_formats(payroll.directory(), "QXPR", {history_screens()}, &error), 0)
      << error;
  EXPECT_EQ(write_report_formats(payroll.directory(), "QXPR", "01", {history_report()}, &error), 0)
      << error;
}

std::string EmployeeHistoryFixture::run() {
  int16_t status = -1;
  run_program("QXPR2202.OVR", &status, kHistoryTable);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vt().keys_left(), 0u) << "keys typed but not read";
  return next_program_name();
}

int32_t EmployeeHistoryFixture::add_employee(const std::string& number, const std::string& name) {
  OpenFiles files;
  clear_fields(2, files.employees);
  char text[264] = {};
  std::snprintf(text, sizeof text, "%s", number.c_str());
  store_field(2, history_field::kEmployeeNumber, text, files.employees);
  std::snprintf(text, sizeof text, "%s", name.c_str());
  store_field(2, history_field::kEmployeeName, text, files.employees);
  int32_t record = 0;
  EXPECT_EQ(record_io(2, &record, files.employees, kModeAdd), 0);
  return record;
}

std::vector<HistoryEntry> EmployeeHistoryFixture::chain(int32_t employee, std::string* broken) {
  broken->clear();
  std::vector<HistoryEntry> entries;
  OpenFiles files;
  int32_t number = employee;
  if (record_io(2, &number, files.employees, kModeGet) != 0) {
    *broken = "employee unreadable";
    return entries;
  }
  const int32_t first = long_field(history_field::kFirstEntry, files.employees);
  const int32_t last = long_field(history_field::kLastEntry, files.employees);
  int32_t previous = 0;
  int32_t record = first;
  while (record != 0) {
    if (entries.size() > 100) {
      *broken = "cycle";
      return entries;
    }
    if (record_in_use(record, files.history) != record_status::kRecordInUse) {
      *broken = "record " + std::to_string(record) + " not in use";
      return entries;
    }
    number = record;
    record_io(2, &number, files.history, kModeGet);
    if (long_field(history_field::kOwner, files.history) != employee) *broken = "owner";
    if (long_field(history_field::kPrevious, files.history) != previous) *broken = "back link";
    HistoryEntry entry;
    entry.day = long_field(history_field::kDate, files.history);
    char text[264] = {};
    fetch_field(2, history_field::kDescription, text, files.history);
    entry.description = text;
    while (!entry.description.empty() && entry.description.back() == ' ') {
      entry.description.pop_back();
    }
    entry.record = record;
    if (!entries.empty() && entries.back().day > entry.day) *broken = "date order";
    entries.push_back(entry);
    previous = record;
    record = long_field(history_field::kNext, files.history);
  }
  if (last != previous) *broken = "field 13";
  return entries;
}

int EmployeeHistoryFixture::history_records_in_use() {
  OpenFiles files;
  int count = 0;
  for (int32_t record = 1; record <= 20; ++record) {
    if (record_in_use(record, files.history) == record_status::kRecordInUse) ++count;
  }
  return count;
}

bool EmployeeHistoryFixture::message_shown(int number) {
  const std::string wanted = ":0/" + std::to_string(number) + " -";
  return vt().output().find(wanted) != std::string::npos;
}

void EmployeeHistoryFixture::hold_employee_lock(int32_t employee) {
  held_ = {FileListEntry{1, 0, kOpenShared, &held_handle_}, FileListEntry{}};
  ASSERT_EQ(open_files("QXPR", "01", held_.data()), 0);
  ASSERT_EQ(lock_record(employee, held_handle_), 0);
}
