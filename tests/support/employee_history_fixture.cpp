/*
 * Prepares employees for the Employee History tests, runs the program on them, and then checks
 * what it left in the data files and on the screen. add_employee() returns the record number that
 * chain() and hold_employee_lock() take. chain() follows the history records from the employee's
 * first entry and compares each link with the record before it. listed() finds its text by the
 * screen definitions, so it needs no fixed row or column.
 */
#include "employee_history_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "control/program_table.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "message_line.h"
#include "payroll/employee_history.h"
#include "payroll_records.h"

namespace {

constexpr int kProgram = 22;
constexpr int kEntryListScreen = 8;  // the entries of a page, eight lines

const ProgramEntry kHistoryTable[] = {
    {"QXPR22", run_employee_history, "09"},
    {nullptr, nullptr, nullptr},
};

// The employees (with their key indexes) and the history opened together,
// so that adds keep the indexes.
struct OpenFiles {
  // Declared before the two handles, because members are initialised in order of declaration and
  // both handles come from it.
  RecordFiles files{"QXPR", "01", {kHistoryEmployeeFile, kHistoryFile}};
  const int16_t employees = files.handle(kHistoryEmployeeFile);
  const int16_t history = files.handle(kHistoryFile);
};

// Copies the first four bytes of the field into an integer; memcpy needs no alignment of the
// buffer.
int32_t long_field(uint16_t field, int16_t handle) {
  uint8_t work[264] = {};
  fetch_field(2, field, work, handle);
  int32_t value = 0;
  std::memcpy(&value, work, sizeof value);
  return value;
}

}  // namespace

int32_t day_of(const char* date) { return parse_date(date); }

std::string EmployeeHistoryFixture::run() { return payroll.run("QXPR2202.OVR", kHistoryTable); }

int32_t EmployeeHistoryFixture::add_employee(const std::string& number, const std::string& name) {
  OpenFiles open;
  open.files.clear(kHistoryEmployeeFile);
  open.files.put_text(kHistoryEmployeeFile, history_field::kEmployeeNumber, number);
  open.files.put_text(kHistoryEmployeeFile, history_field::kEmployeeName, name);
  return open.files.add(kHistoryEmployeeFile);
}

// A wrong owner, link or date order is noted and the walk goes on, so *broken holds the last fault
// found. An unreadable employee, a cycle or a record not in use ends the walk at once, with the
// entries gathered so far.
std::vector<HistoryEntry> EmployeeHistoryFixture::chain(int32_t employee, std::string* broken) {
  broken->clear();
  std::vector<HistoryEntry> entries;
  OpenFiles files;
  // record_io takes the number by pointer, so it gets a copy and employee stays as it was for the
  // owner check.
  int32_t number = employee;
  if (record_io(2, &number, files.employees, kModeGet) != 0) {
    *broken = "employee unreadable";
    return entries;
  }
  const int32_t first = long_field(history_field::kFirstEntry, files.employees);
  const int32_t last = long_field(history_field::kLastEntry, files.employees);
  // Starts at 0, so the first entry must have a back link of 0.
  int32_t previous = 0;
  int32_t record = first;
  while (record != 0) {
    // A chain that loops never reaches the closing 0. The files have 20 records, so more than 100
    // entries can only be a cycle.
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
    // Equal days are in order: 5, 5, 7 passes, while 7, 5 is reported.
    if (!entries.empty() && entries.back().day > entry.day) *broken = "date order";
    entries.push_back(entry);
    previous = record;
    record = long_field(history_field::kNext, files.history);
  }
  // previous is now the last record visited. For an employee without entries it is still 0, and
  // the last-entry field must be 0 too.
  if (last != previous) *broken = "field 13";
  return entries;
}

std::string EmployeeHistoryFixture::listed(size_t shot, int line) {
  const ScreenPlace place =
      screen_place(kProgram, kEntryListScreen, history_field::kDescription, kHistoryFile, line);
  if (place.row < 0) return "(no line " + std::to_string(line) + " in the entry list)";
  const std::string row = vt().shot(shot, place.row);
  // substr throws when its start lies past the end, so a row that is too short is answered with a
  // text that a failed comparison will show.
  if (row.size() < static_cast<size_t>(place.column)) {
    return "(no screenshot " + std::to_string(shot) + ")";
  }
  std::string text =
      row.substr(static_cast<size_t>(place.column), static_cast<size_t>(place.width));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string EmployeeHistoryFixture::delete_choice() const {
  // Without a code only the choice is typed; an extra Enter would go to whatever the program asks
  // next.
  const std::string code = payroll.authorization(kDeleteAuthorization);
  return "D\r" + (code.empty() ? std::string() : code + "\r");
}

int EmployeeHistoryFixture::history_records_in_use() {
  OpenFiles files;
  int count = 0;
  // The bound matches the 20 records with which the payroll member is made; change them together.
  for (int32_t record = 1; record <= 20; ++record) {
    if (record_in_use(record, files.history) == record_status::kRecordInUse) ++count;
  }
  return count;
}

bool EmployeeHistoryFixture::message_shown(int number) {
  return shows_message(vt().output(), 0, number);
}

void EmployeeHistoryFixture::hold_employee_lock(int32_t employee) {
  // open_files gets the address of held_handle_, and lock_record then uses the handle from there.
  // Both are members, so they outlive this call.
  held_ = {FileListEntry{kHistoryEmployeeFile, 0, kOpenShared, &held_handle_}, FileListEntry{}};
  // ASSERT_EQ returns only from this function, so the calling test runs on after a failure.
  ASSERT_EQ(open_files("QXPR", "01", held_.data()), 0);
  ASSERT_EQ(lock_record(employee, held_handle_), 0);
}
