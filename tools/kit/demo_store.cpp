/*
 * Writes the demo office into the system's own data files. SystemRecord puts fields into the
 * record buffer of an open file, and record_io adds, reads or writes that buffer, so a record is
 * first cleared or read, then filled, then added or put back. store_demo_employees writes the
 * employees, their chains and the checks and gathers the totals; store_demo_company writes the
 * defaults, codes, ledger accounts and salespeople and needs those totals complete. Errors travel
 * in one shared text that must be empty at the start, since the field writers return nothing and
 * callers look at the text instead.
 */
#include "demo_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datafiles/record_file.h"
#include "kit_key_files.h"

namespace {

constexpr const char* kPayroll = "QXPR";
constexpr const char* kLedger = "QXGL";
constexpr const char* kReceivables = "QXAR";
constexpr const char* kCompany = "01";
// The longest field the definitions give (a length byte).
constexpr size_t kMaxFieldLength = 255;

// The number is padded to two digits: QXPR, 01 and 5 give QXPR0105.DAT.
std::string file_label(const std::string& module, const std::string& company, int number) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%s%02d.DAT", module.c_str(), company.c_str(), number);
  return text;
}

const char* record_kind(int16_t record_type) {
  return record_type == kControlRecordType ? "control record" : "data record";
}

// Asked before each add or put that follows a fill, so that a record with a refused field is not
// written.
bool failed(std::string* error) { return !error->empty(); }

}  // namespace

// Opens the data files first and then the index files, whose numbers are known only from the
// entries of the opened data files. On failure it closes what it opened, and error names the first
// file left without a handle.
bool DemoFiles::open(const std::string& module, const std::string& company,
                     const std::vector<int>& data_files, std::string* error) {
  close();
  module_ = module;
  company_ = company;
  std::vector<int> numbers = data_files;
  std::sort(numbers.begin(), numbers.end());

  // Optional entries: a failure comes back instead of ending the program.
  std::vector<int16_t> data_handles(numbers.size(), -1);
  data_list_.clear();
  for (size_t i = 0; i < numbers.size(); ++i) {
    // Entry i points at data_handles[i], so that vector must not be resized while the list is in
    // use; the minus sign marks the entry as optional.
    data_list_.push_back(FileListEntry{static_cast<int16_t>(-numbers[i]), 0, kOpenExclusive,
                                       &data_handles[i]});
  }
  data_list_.push_back(FileListEntry{});
  const int16_t opened = open_files(module.c_str(), company.c_str(), data_list_.data());
  // Numbers and handles are kept before the result is looked at, because close in the failure
  // branch works from these members.
  numbers_ = numbers;
  handles_ = data_handles;
  if (opened != 0) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (data_handles[i] >= 0) continue;
      *error = file_label(module, company, numbers[i]) + " cannot be opened through " + module +
               company + "FR.DAT";
      break;
    }
    if (error->empty()) *error = "the files of " + module + company + "FR.DAT cannot be opened";
    close();
    return false;
  }

  // The key indexes the data files' keys name, so that record_io keeps them.
  std::vector<int> indexes;
  for (int16_t handle : data_handles) {
    const OpenFileEntry* entry = open_file_entry(handle);
    if (entry == nullptr) continue;
    for (const KeyTableEntry& key : entry->keys) {
      if (key.index_file == 0 || key.index_file == 0xFF) break;
      indexes.push_back(key.index_file);
    }
  }
  std::sort(indexes.begin(), indexes.end());
  // unique drops only equal neighbours, hence the sort before it: 21, 20, 21 becomes 20, 21. Files
  // may share an index, and it is to be opened once.
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  if (indexes.empty()) return true;
  std::vector<int16_t> index_handles(indexes.size(), -1);
  index_list_.clear();
  for (size_t i = 0; i < indexes.size(); ++i) {
    index_list_.push_back(FileListEntry{static_cast<int16_t>(-indexes[i]), 0, kOpenExclusive,
                                        &index_handles[i]});
  }
  index_list_.push_back(FileListEntry{});
  const int16_t indexes_opened = open_files(module.c_str(), company.c_str(), index_list_.data());
  // Index files go behind the data files in both vectors; close counts on that order when it hands
  // the handles back.
  numbers_.insert(numbers_.end(), indexes.begin(), indexes.end());
  handles_.insert(handles_.end(), index_handles.begin(), index_handles.end());
  if (indexes_opened != 0) {
    for (size_t i = 0; i < indexes.size(); ++i) {
      if (index_handles[i] >= 0) continue;
      *error = "the key index " + file_label(module, company, indexes[i]) + " cannot be opened";
      break;
    }
    close();
    return false;
  }
  return true;
}

void DemoFiles::close() {
  // close_files takes the handles from the entries' variables, which are
  // this object's copies: point them there again.
  size_t at = 0;
  // at runs on through both lists: with five data files and three indexes, the data entries take
  // handles 0 to 4 and the index entries 5 to 7.
  for (FileListEntry& entry : data_list_) {
    if (entry.file_number == 0) break;
    entry.handle = &handles_[at++];
  }
  for (FileListEntry& entry : index_list_) {
    if (entry.file_number == 0) break;
    entry.handle = &handles_[at++];
  }
  if (!index_list_.empty()) close_files(index_list_.data());
  if (!data_list_.empty()) close_files(data_list_.data());
  // With the lists empty a further close does nothing, so open can begin with one even on a fresh
  // object.
  data_list_.clear();
  index_list_.clear();
  numbers_.clear();
  handles_.clear();
}

int16_t DemoFiles::handle(int file_number) const {
  for (size_t i = 0; i < numbers_.size(); ++i) {
    if (numbers_[i] == file_number) return handles_[i];
  }
  return -1;
}

std::string DemoFiles::name(int file_number) const {
  return file_label(module_, company_, file_number);
}

// Keeps the first message and drops later ones, so that the text names the field where the trouble
// began.
bool SystemRecord::fail(uint16_t field, const std::string& what) {
  if (error_->empty()) {
    *error_ = file_name_ + ": field " + std::to_string(field) + " of the " +
              record_kind(record_type_) + " " + what;
  }
  return false;
}

void SystemRecord::text(uint16_t field, const std::string& value) {
  const FieldEntry* entry = find_field_entry(record_type_, field, handle_);
  if (entry == nullptr) {
    fail(field, "is not in the definitions, and the demo needs it");
    return;
  }
  if (entry->storage_type != kStoreText) {
    fail(field, std::string("is of storage type '") + entry->storage_type +
                    "' in the definitions; the demo writes a text there");
    return;
  }
  // A text is refused, not cut: a field of 30 characters takes 30 and refuses 31. The test also
  // keeps the copy below within bytes.
  if (value.size() > entry->length) {
    fail(field, "holds " + std::to_string(entry->length) + " characters; \"" + value +
                    "\" does not fit");
    return;
  }
  // Zero-filled with one byte to spare, so that even a text of 255 characters ends in a zero.
  char bytes[kMaxFieldLength + 1] = {};
  std::memcpy(bytes, value.data(), value.size());
  if (store_field(record_type_, field, bytes, handle_) != 0) fail(field, "cannot be stored");
}

// The definitions decide how a number is stored, not the caller, who gives a double for amounts,
// dates and record numbers alike. Each case turns it into the type that store_field is to read
// through the pointer.
void SystemRecord::number(uint16_t field, double value) {
  const FieldEntry* entry = find_field_entry(record_type_, field, handle_);
  if (entry == nullptr) {
    fail(field, "is not in the definitions, and the demo needs it");
    return;
  }
  int16_t result = 0;
  switch (entry->storage_type) {
    case kStoreDouble:
    case kStoreFixed:
      result = store_field(record_type_, field, &value, handle_);
      break;
    case kStoreShort: {
      // The range is tested before the conversion, as a value that does not fit would be changed
      // without notice: 40000 is refused.
      if (value < -32768 || value > 32767) {
        fail(field, "is a 16-bit number; " + std::to_string(value) + " does not fit");
        return;
      }
      const int16_t n = static_cast<int16_t>(std::lround(value));
      result = store_field(record_type_, field, &n, handle_);
      break;
    }
    case kStoreDate:
    case kStoreLong: {
      const int32_t n = static_cast<int32_t>(std::lround(value));
      result = store_field(record_type_, field, &n, handle_);
      break;
    }
    case kStoreText:
      fail(field, "is a text in the definitions; the demo writes a number there");
      return;
    default: {
      // A raw field keeps a small number in its first byte.
      if (value < 0 || value > 255) {
        fail(field, "keeps one byte; " + std::to_string(value) + " does not fit");
        return;
      }
      // Rounded to a whole number in the first byte; the other bytes are zero, whatever the
      // field's length.
      uint8_t bytes[kMaxFieldLength] = {static_cast<uint8_t>(std::lround(value))};
      result = store_field(record_type_, field, bytes, handle_);
      break;
    }
  }
  if (result != 0) fail(field, "cannot be stored");
}

// Adds what the file's buffer holds as a new data record. The number it was given comes back in
// *record, and callers use it for links.
bool demo_add(const DemoFiles& files, int file_number, int32_t* record, std::string* error) {
  *record = 0;
  const int16_t result = record_io(kDataRecordType, record, files.handle(file_number), kModeAdd);
  if (result == 0) return true;
  *error = files.name(file_number) + ": a record cannot be added: " + kit_code_text(result);
  return false;
}

// Reads the record into the file's buffer, over whatever was filled there; fields stored
// afterwards change that copy until demo_put writes it.
bool demo_get(const DemoFiles& files, int file_number, int16_t record_type, int32_t record,
              std::string* error) {
  const int16_t result = record_io(record_type, &record, files.handle(file_number), kModeGet);
  if (result == 0) return true;
  *error = files.name(file_number) + ": record " + std::to_string(record) +
           " cannot be read: " + kit_code_text(result);
  return false;
}

// Writes the buffer back as the whole record, so demo_get must come first, or fields of another
// record could be written into this one.
bool demo_put(const DemoFiles& files, int file_number, int16_t record_type, int32_t record,
              std::string* error) {
  const int16_t result = record_io(record_type, &record, files.handle(file_number), kModePut);
  if (result == 0) return true;
  *error = files.name(file_number) + ": record " + std::to_string(record) +
           " cannot be written: " + kit_code_text(result);
  return false;
}

namespace {

// Adds one record of a chain: the record is filled by fill (with the record
// number of the record before, or 0), and the record before is pointed at it
// through its field 6.
template <class Fill>
bool add_to_chain(const DemoFiles& files, int file_number, int32_t* first, int32_t* last,
                  std::string* error, Fill fill) {
  const int16_t handle = files.handle(file_number);
  // The buffer may still hold the record handled before; without this its fields could slip into
  // the new one.
  clear_fields(kDataRecordType, handle);
  SystemRecord record(handle, kDataRecordType, files.name(file_number), error);
  fill(record, *last);
  int32_t added = 0;
  if (failed(error) || !demo_add(files, file_number, &added, error)) return false;
  if (*last != 0) {
    if (!demo_get(files, file_number, kDataRecordType, *last, error)) return false;
    // The buffer now holds the earlier record, so only its forward link changes. Links added as
    // records 7, 8 and 9 end with 7 pointing at 8, 8 at 9 and 9 at 0; first is 7 and last is 9.
    record.number(6, added);
    if (failed(error) || !demo_put(files, file_number, kDataRecordType, *last, error)) return false;
  }
  if (*first == 0) *first = added;
  *last = added;
  return true;
}

// The employee record is written twice, because the links need its number as their owner and it
// needs their numbers as its chain ends. It is added with empty chains, the links follow, and then
// it is read again and completed.
bool store_employee(const DemoFiles& files, const DemoCompany& office, const DemoEmployee& e,
                    const DemoPay& pay, int32_t* employee_record, std::string* error) {
  using namespace demo_file;
  const int16_t handle = files.handle(kEmployees);
  clear_fields(kDataRecordType, handle);
  SystemRecord record(handle, kDataRecordType, files.name(kEmployees), error);
  fill_employee(record, office, e, pay, e.salesperson);
  fill_chains(record, DemoChains{});
  if (failed(error) || !demo_add(files, kEmployees, employee_record, error)) return false;
  const int32_t owner = *employee_record;

  DemoChains chains;
  for (const DemoEarningsLine& line : pay.earnings) {
    if (!add_to_chain(files, kEmployeeEarnings, &chains.first_earnings, &chains.last_earnings,
                      error, [&](DemoRecord& r, int32_t) { fill_earnings_record(r, owner, 0, line); })) {
      return false;
    }
  }
  for (const DemoDeductionLine& line : pay.deductions) {
    if (!add_to_chain(files, kEmployeeDeductions, &chains.first_deduction,
                      &chains.last_deduction, error,
                      [&](DemoRecord& r, int32_t) { fill_deduction_record(r, owner, 0, line); })) {
      return false;
    }
  }
  for (const DemoHistoryEntry& entry : e.history) {
    if (!add_to_chain(files, kHistory, &chains.first_history, &chains.last_history, error,
                      [&](DemoRecord& r, int32_t previous) {
                        fill_history_record(r, owner, 0, previous, entry);
                      })) {
      return false;
    }
  }

  if (!demo_get(files, kEmployees, kDataRecordType, owner, error)) return false;
  // Only the six chain fields change here; an employee without deductions keeps 0 at both ends of
  // that chain.
  fill_chains(record, chains);
  return !failed(error) && demo_put(files, kEmployees, kDataRecordType, owner, error);
}

}  // namespace

// Stores the employees in office order, then all their checks. The checks have to wait because the
// register runs by date across employees, while pay is worked out for one employee at a time.
bool store_demo_employees(const DemoCompany& office, const DemoCalendar& calendar,
                          DemoTotals* totals, std::string* error) {
  using namespace demo_file;
  DemoFiles files;
  if (!files.open(kPayroll, kCompany,
                  {kEmployees, kChecks, kEmployeeDeductions, kEmployeeEarnings, kHistory}, error)) {
    return false;
  }
  struct Paid {
    int32_t employee_record;
    // Points into office.employees, which does not change meanwhile; the check is copied because
    // pay lasts for one round of the loop.
    const DemoEmployee* employee;
    DemoCheck check;
  };
  std::vector<Paid> checks;
  for (const DemoEmployee& e : office.employees) {
    const DemoPay pay = work_out_pay(office, calendar, e);
    int32_t record = 0;
    if (!store_employee(files, office, e, pay, &record, error)) return false;
    totals->add(e, pay);
    for (const DemoCheck& check : pay.checks) checks.push_back(Paid{record, &e, check});
  }

  // The check register in the order the checks were written: by pay date,
  // then by employee number.
  std::stable_sort(checks.begin(), checks.end(), [](const Paid& a, const Paid& b) {
    if (a.check.day != b.check.day) return a.check.day < b.check.day;
    // Numbers compare as texts: 000009 comes before 000010, but an unpadded 9 would come after 10.
    // Checks equal in both day and number keep the order they were gathered in.
    return a.employee->number < b.employee->number;
  });
  const int16_t handle = files.handle(kChecks);
  // Numbers run on from the first check: starting at 1001, three checks get 1001, 1002 and 1003.
  int32_t number = office.first_check;
  for (const Paid& paid : checks) {
    clear_fields(kDataRecordType, handle);
    SystemRecord record(handle, kDataRecordType, files.name(kChecks), error);
    fill_check(record, paid.employee_record, number++, paid.check);
    int32_t added = 0;
    if (failed(error) || !demo_add(files, kChecks, &added, error)) return false;
  }
  return true;
}

namespace {

// Adds records to a file that must be empty, in order: record n is the
// n-th, as the codes and the salespeople are named by their number.
template <class Item, class Fill>
bool add_numbered(const DemoFiles& files, int file_number, const std::vector<Item>& items,
                  std::string* error, Fill fill) {
  const int16_t handle = files.handle(file_number);
  for (size_t i = 0; i < items.size(); ++i) {
    clear_fields(kDataRecordType, handle);
    SystemRecord record(handle, kDataRecordType, files.name(file_number), error);
    fill(record, items[i], static_cast<int>(i + 1));
    int32_t added = 0;
    if (failed(error) || !demo_add(files, file_number, &added, error)) return false;
    // The number is known only after the add. A file already holding three records could give the
    // first item 4 instead of 1, and whatever refers to it by number would then find the wrong
    // record.
    if (added != static_cast<int32_t>(i + 1)) {
      *error = files.name(file_number) + ": record " + std::to_string(added) +
               " was given where " + std::to_string(i + 1) +
               " was expected; the demo fills files that are empty";
      return false;
    }
  }
  return true;
}

}  // namespace

bool store_demo_company(const DemoCompany& office, const DemoTotals& totals, int32_t last_check,
                        std::string* error) {
  using namespace demo_file;
  {
    DemoFiles files;
    if (!files.open(kPayroll, kCompany,
                    {kEmployees, kEarningsCodes, kDeductionCodes, kDepartments,
                     kCompensationClasses, kJobs},
                    error)) {
      return false;
    }
    // The payroll defaults: the control record of the employee file.
    if (!demo_get(files, kEmployees, kControlRecordType, 0, error)) return false;
    SystemRecord defaults(files.handle(kEmployees), kControlRecordType, files.name(kEmployees),
                          error);
    // Fills over the values just read, so control fields that fill_defaults does not name keep
    // what they held.
    fill_defaults(defaults, office, last_check);
    if (failed(error) || !demo_put(files, kEmployees, kControlRecordType, 0, error)) return false;

    // The && stops at the first file that fails; the files after it are left alone.
    const bool ok =
        add_numbered(files, kEarningsCodes, office.earnings, error,
                     [&](DemoRecord& r, const DemoEarningsCode& c, int n) {
                       fill_earnings_code(r, c, totals, n);
                     }) &&
        add_numbered(files, kDeductionCodes, office.deductions, error,
                     [](DemoRecord& r, const DemoDeductionCode& c, int) { fill_deduction_code(r, c); }) &&
        add_numbered(files, kDepartments, office.departments, error,
                     [&](DemoRecord& r, const DemoDepartment& d, int) { fill_department(r, d, totals); }) &&
        add_numbered(files, kCompensationClasses, office.classes, error,
                     [&](DemoRecord& r, const DemoCompensationClass& c, int) {
                       fill_compensation_class(r, office, c, totals);
                     }) &&
        add_numbered(files, kJobs, office.jobs, error,
                     [](DemoRecord& r, const DemoJob& j, int) { fill_job(r, j); });
    if (!ok) return false;
  }

  const std::string& ledger = office.defaults.ledger_company;
  // With company 00 or no accounts the ledger step is skipped without an error, and its files are
  // not opened.
  if (ledger != "00" && !office.accounts.empty()) {
    DemoFiles files;
    if (!files.open(kLedger, ledger, {kLedgerAccounts}, error)) return false;
    if (!add_numbered(files, kLedgerAccounts, office.accounts, error,
                      [&](DemoRecord& r, const DemoAccount& a, int) {
                        fill_account(r, a, account_balance(office, a, totals));
                      })) {
      return false;
    }
  }
  const std::string& receivables = office.defaults.receivables_company;
  // The same rule as for the ledger. Employee records refer to salespeople by record number, so
  // these also go through add_numbered.
  if (receivables != "00" && !office.salespeople.empty()) {
    DemoFiles files;
    if (!files.open(kReceivables, receivables, {kSalespeople}, error)) return false;
    if (!add_numbered(files, kSalespeople, office.salespeople, error,
                      [](DemoRecord& r, const DemoSalesperson& s, int) { fill_salesperson(r, s); })) {
      return false;
    }
  }
  return true;
}
