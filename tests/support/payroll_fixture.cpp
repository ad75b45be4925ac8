#include "payroll_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "control/dispatcher.h"
#include "datafiles/record_file.h"
#include "message_file_writer.h"
#include "record_file_writer.h"
#include "system/terminal.h"

namespace {

// Record type 1 of every payroll file: the record header read as four
// 32-bit fields (field 3 the capacity, the highest record number).
std::vector<DefinedField> control_header() {
  return {DefinedField{1, 'L', 4, 'X', 1}, DefinedField{2, 'L', 4, 'X', 1},
          DefinedField{3, 'L', 4, 'X', 1}, DefinedField{4, 'L', 4, 'X', 1}};
}

DefinedFile payroll_file(uint8_t number, uint16_t record_length,
                         const std::vector<DefinedField>& data_fields) {
  DefinedFile file;
  file.number = number;
  file.record_length = record_length;
  file.path_index = 1;
  file.fields = control_header();
  file.fields.insert(file.fields.end(), data_fields.begin(), data_fields.end());
  return file;
}

std::vector<DefinedField> doubles(std::initializer_list<uint16_t> numbers) {
  std::vector<DefinedField> fields;
  for (uint16_t n : numbers) fields.push_back(DefinedField{n, 'D', 8, 'X', 2});
  return fields;
}

}  // namespace

DefinitionsDescription payroll_definitions() {
  // File 1, the employees: the payroll defaults in the control record, and
  // the hours amounts of an employee (57 is an amount that is not hours).
  std::vector<DefinedField> employee = {
      DefinedField{15, 'T', 7, 'X', 1},  // general-ledger payroll account
      DefinedField{18, 'Y', 1, 'X', 1},  // decimals of class 1
      DefinedField{19, 'Y', 1, 'X', 1},  // class 3
      DefinedField{20, 'Y', 1, 'X', 1},  // class 5
      DefinedField{26, 'Y', 1, 'X', 1},  // hours format
      DefinedField{29, 'Y', 1, 'X', 1},  // class 2
      DefinedField{30, 'Y', 1, 'X', 1},  // set-up mark
      DefinedField{32, 'T', 1, 'X', 1},
      DefinedField{40, 'D', 8, 'X', 1},  // amounts shown with decimals classes
      DefinedField{41, 'D', 8, 'X', 1},
      DefinedField{42, 'D', 8, 'X', 1},
      DefinedField{336, 'T', 2, 'X', 1},  // general-ledger company
      DefinedField{337, 'T', 2, 'X', 1},  // receivables company
      DefinedField{338, 'T', 1, 'X', 1},
      DefinedField{370, 'T', 1, 'X', 1},  // benefit list 1 in use
  };
  for (uint16_t i = 0; i < 10; ++i) {
    employee.push_back(DefinedField{static_cast<uint16_t>(371 + 2 * i), 'I', 2, 'X', 1});
    employee.push_back(DefinedField{static_cast<uint16_t>(372 + 2 * i), 'Y', 1, 'X', 1});
  }
  employee.push_back(DefinedField{391, 'T', 1, 'X', 1});  // benefit list 2 in use
  for (uint16_t i = 0; i < 12; ++i) {
    employee.push_back(DefinedField{static_cast<uint16_t>(392 + i), 'I', 2, 'X', 1});
  }
  const std::vector<DefinedField> hours =
      doubles({53, 54, 55, 56, 57, 58, 59, 60, 61, 63, 64, 65, 66, 76, 79, 82, 87, 94, 101});
  employee.insert(employee.end(), hours.begin(), hours.end());

  std::vector<DefinedField> earnings = {DefinedField{121, 'T', 15, 'X', 2}};
  const std::vector<DefinedField> earnings_hours = doubles({131, 136, 141});
  earnings.insert(earnings.end(), earnings_hours.begin(), earnings_hours.end());

  DefinitionsDescription description;
  description.files = {
      payroll_file(1, 160, employee),
      payroll_file(5, 48, earnings),
      payroll_file(6, 32, {DefinedField{201, 'T', 15, 'X', 2}}),
      payroll_file(9, 32, doubles({247, 251, 255})),
      payroll_file(11, 16, {}),
      payroll_file(13, 32, doubles({264, 265, 266})),
      payroll_file(14, 32, doubles({283, 284, 285})),
      payroll_file(16, 16, {}),
      payroll_file(17, 32, doubles({310, 315, 320})),
      payroll_file(18, 16, {}),
  };
  description.work_file_path_index = 1;
  return description;
}

std::string ScreenshotTerminal::shot(size_t i, int n) const {
  if (i >= shots_.size() || n < 0 || n >= kRows) return std::string();
  return shots_[i][static_cast<size_t>(n)];
}

int ScreenshotTerminal::read_byte(int timeout_ms) {
  if (timeout_ms == 0) return -1;
  while (!marks_.empty() && marks_.front() == keys_read_) {
    marks_.erase(marks_.begin());
    std::vector<std::string> rows;
    for (int n = 0; n < kRows; ++n) rows.push_back(row(n));
    shots_.push_back(rows);
  }
  // A dialog that waits for more keys than the test typed ends the test
  // program; the screen it stopped on tells where.
  if (keys_left() == 0) {
    for (int n = 0; n < kRows; ++n) std::fprintf(stderr, "%2d|%s|\n", n, row(n).c_str());
  }
  const int byte = VirtualTerminal::read_byte(timeout_ms);
  if (byte >= 0) ++keys_read_;
  return byte;
}

PayrollFixture::PayrollFixture(int32_t capacity)
    : module_(ModuleOptions{0, capacity, 32}) {
  install_terminal_device(&terminal_);
  module_.description = payroll_definitions();
  module_.paths = {module_.data_directory()};
  module_.write();
  std::string error;
  EXPECT_EQ(write_application_table(directory(), {ApplicationModule::all_terminals(kModule, kCompany)},
                                    &error),
            0)
      << error;
  CompanyFile company;
  company.code = kCompany;
  company.name = "Harbor Supply Co.";
  company.module_title = "Payroll";
  company.all_programs_from(1);
  EXPECT_EQ(write_company_file(directory(), kModule, company, &error), 0) << error;
  write_messages();
}

PayrollFixture::~PayrollFixture() { install_terminal_device(&module_.terminal()); }

void PayrollFixture::write_messages(const std::vector<int>& window_numbers) {
  std::vector<MessageText> messages;
  for (int n = 1; n <= kLastPayrollMessage; ++n) {
    MessageText message;
    message.number = static_cast<int16_t>(n);
    bool window = false;
    for (int w : window_numbers) window = window || w == n;
    message.style = window ? 'W' : ' ';
    message.lines = {"Message " + std::to_string(n) + (window ? ": %s" : "")};
    messages.push_back(message);
  }
  std::string error;
  EXPECT_EQ(write_message_file(directory(), messages, &error), 0) << error;
}

void PayrollFixture::write_company(const std::string& module, const std::string& code,
                                   const std::string& name) {
  CompanyFile company;
  company.code = code;
  company.name = name;
  std::string error;
  EXPECT_EQ(write_company_file(directory(), module, company, &error), 0) << error;
}

void PayrollFixture::write_module_files(const std::string& module, const std::string& code,
                                        const DefinitionsDescription& description,
                                        int32_t capacity) {
  std::string error;
  EXPECT_EQ(write_definitions_file(directory(), module, code, description, &error), 0) << error;
  for (const DefinedFile& file : description.files) {
    if (file.kind != 'M') continue;  // index files are the test's own shape
    char name[32];
    std::snprintf(name, sizeof name, "%s%s%02d.DAT", module.c_str(), code.c_str(), file.number);
    EXPECT_EQ(write_record_file(data_directory() + name,
                                RecordFileShape{file.record_length, capacity}, true),
              0);
  }
}

std::string PayrollFixture::run(const char* program_name) {
  int16_t status = -1;
  run_program(program_name, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(terminal().keys_left(), 0u) << "keys typed but not read";
  return next_program_name();
}

PayrollFile::PayrollFile(int16_t file_number, const char* module, const char* company) {
  list_[0] = FileListEntry{file_number, 0, kOpenShared, &handle_};
  list_[1] = FileListEntry{};
  EXPECT_EQ(open_files(module, company, list_), 0);
}

PayrollFile::~PayrollFile() { close_files(list_); }

int16_t PayrollFile::read_control() {
  int32_t control = 0;
  return record_io(1, &control, handle_, kModeGet);
}

int16_t PayrollFile::write_control() {
  int32_t control = 0;
  return record_io(1, &control, handle_, kModePut);
}

int32_t PayrollFile::add() {
  int32_t record = 0;
  EXPECT_EQ(record_io(2, &record, handle_, kModeAdd), 0);
  return record;
}

int16_t PayrollFile::read(int32_t record) { return record_io(2, &record, handle_, kModeGet); }
int16_t PayrollFile::write(int32_t record) { return record_io(2, &record, handle_, kModePut); }
int16_t PayrollFile::remove(int32_t record) { return record_io(2, &record, handle_, kModeDelete); }
int16_t PayrollFile::in_use(int32_t record) { return record_in_use(record, handle_); }
void PayrollFile::clear(int16_t record_type) { clear_fields(record_type, handle_); }

void PayrollFile::set_text(int16_t record_type, uint16_t field, const std::string& text) {
  char value[256] = {};
  std::snprintf(value, sizeof value, "%s", text.c_str());
  EXPECT_EQ(store_field(record_type, field, value, handle_), 0);
}

void PayrollFile::set_double(int16_t record_type, uint16_t field, double value) {
  EXPECT_EQ(store_field(record_type, field, &value, handle_), 0);
}

void PayrollFile::set_short(int16_t record_type, uint16_t field, int16_t value) {
  EXPECT_EQ(store_field(record_type, field, &value, handle_), 0);
}

void PayrollFile::set_byte(int16_t record_type, uint16_t field, uint8_t value) {
  uint8_t bytes[256] = {value};
  EXPECT_EQ(store_field(record_type, field, bytes, handle_), 0);
}

std::string PayrollFile::text(int16_t record_type, uint16_t field) {
  char value[264] = {};
  EXPECT_EQ(fetch_field(record_type, field, value, handle_), 0);
  return value;
}

double PayrollFile::number(int16_t record_type, uint16_t field) {
  double value = 0.0;
  EXPECT_EQ(fetch_field(record_type, field, &value, handle_), 0);
  return value;
}

int16_t PayrollFile::short_value(int16_t record_type, uint16_t field) {
  int16_t value = 0;
  EXPECT_EQ(fetch_field(record_type, field, &value, handle_), 0);
  return value;
}

int32_t PayrollFile::long_value(int16_t record_type, uint16_t field) {
  int32_t value = 0;
  EXPECT_EQ(fetch_field(record_type, field, &value, handle_), 0);
  return value;
}

uint8_t PayrollFile::byte_value(int16_t record_type, uint16_t field) {
  uint8_t value[256] = {};
  EXPECT_EQ(fetch_field(record_type, field, value, handle_), 0);
  return value[0];
}
