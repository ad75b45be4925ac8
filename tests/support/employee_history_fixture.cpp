#include "employee_history_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "control/dispatcher.h"
#include "control/program_table.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "payroll/employee_history.h"

namespace {

constexpr int kProgram = 22;
constexpr int kEntryListScreen = 8;  // the entries of a page, eight lines

const ProgramEntry kHistoryTable[] = {
    {"QXPR22", run_employee_history, "09"},
    {nullptr, nullptr, nullptr},
};

// Files 1 to 4 and 18 opened together, so that adds keep the indexes.
class OpenFiles {
 public:
  OpenFiles() {
    list_[0] = FileListEntry{kHistoryEmployeeFile, 0, kOpenShared, &employees};
    list_[1] = FileListEntry{kHistoryKey1File, 0, kOpenShared, &key1};
    list_[2] = FileListEntry{kHistoryKey2File, 0, kOpenShared, &key2};
    list_[3] = FileListEntry{kHistoryKey3File, 0, kOpenShared, &key3};
    list_[4] = FileListEntry{kHistoryFile, 0, kOpenShared, &history};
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

std::string EmployeeHistoryFixture::listed(size_t shot, int line) {
  const ScreenPlace place =
      screen_place(kProgram, kEntryListScreen, history_field::kDescription, kHistoryFile, line);
  if (place.row < 0) return "(no line " + std::to_string(line) + " in the entry list)";
  const std::string row = vt().shot(shot, place.row);
  if (row.size() < static_cast<size_t>(place.column)) {
    return "(no screenshot " + std::to_string(shot) + ")";
  }
  std::string text =
      row.substr(static_cast<size_t>(place.column), static_cast<size_t>(place.width));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string EmployeeHistoryFixture::delete_choice() const {
  const std::string code = payroll.authorization(kDeleteAuthorization);
  return "D\r" + (code.empty() ? std::string() : code + "\r");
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
  held_ = {FileListEntry{kHistoryEmployeeFile, 0, kOpenShared, &held_handle_}, FileListEntry{}};
  ASSERT_EQ(open_files("QXPR", "01", held_.data()), 0);
  ASSERT_EQ(lock_record(employee, held_handle_), 0);
}
