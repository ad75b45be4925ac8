// qxkit synth DIR --employees N --seed S [--source SRC]: the demo
// installation with N made-up employees instead of the demo's people, for
// the benchmarks. Every employee has ten earnings records and ten deduction
// records (one for each code, used or not) and one to four history
// entries; the same seed and N always give the same files.
//
// The employee file, its key indexes and the three chain files are written
// in bulk (demo_bulk.h), each made with the capacity its records need and a
// tenth more; the rest of the company goes in through the record routines
// as in qxkit demo.
#include "kit_synth.h"

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "definitions_source.h"
#include "demo_bulk.h"
#include "demo_company.h"
#include "demo_pay.h"
#include "demo_people.h"
#include "demo_records.h"
#include "demo_store.h"
#include "kit_build.h"
#include "kit_command_line.h"
#include "kit_key_files.h"

namespace {

constexpr int kCodesEach = 10;           // earnings and deduction records of an employee
constexpr int64_t kMostEmployees = 999999;  // employee numbers have six digits

// The capacity a file is made with: its records and a tenth more, and never
// less than an empty installation has.
int32_t capacity_for(int64_t records, int32_t source_capacity) {
  // The fixed 10 leaves room where a tenth rounds down to nothing: 5 records give 5 + 0 + 10 = 15,
  // and 1000 give 1110. If the source capacity is 2000, both get 2000. The sum is made in 64 bits
  // and narrowed only at the end.
  const int64_t wanted = records + records / 10 + 10;
  return static_cast<int32_t>(std::max<int64_t>(wanted, source_capacity));
}

// The state that write_people fills and finish_files completes. keys[k] collects the keys for
// indexes[k], so the two vectors must grow together. The dictionary is held by reference and must
// outlive this struct, as must the DictionaryFile entries that indexes points to.
struct SynthFiles {
  const Dictionary& dictionary;
  std::string directory;  // of the data files
  BulkRecordFile employees;
  BulkRecordFile earnings;
  BulkRecordFile deductions;
  BulkRecordFile history;
  std::vector<BulkKeys> keys;  // one per key index of the employee file
  std::vector<const DictionaryFile*> indexes;
};

// Appends the records of count employees in one pass and collects their index keys in memory; the
// index files are written later by finish_files. *error must be empty on entry, because the loop
// takes any text in it as a failure. Returns false at the first failure and leaves the cleaning up
// to build_synthetic.
bool write_people(const DemoCompany& office, const DemoCalendar& calendar, uint64_t seed,
                  int64_t count, SynthFiles* files, DemoTotals* totals, std::string* error) {
  using namespace demo_file;
  const Dictionary& dictionary = files->dictionary;
  const DictionaryFile* employee_file = dictionary.file(kEmployees);
  const DictionaryFile* earnings_file = dictionary.file(kEmployeeEarnings);
  const DictionaryFile* deduction_file = dictionary.file(kEmployeeDeductions);
  const DictionaryFile* history_file = dictionary.file(kHistory);
  // Checked before any file is opened; finish_files relies on it when it looks up the same four
  // files without a test.
  if (employee_file == nullptr || earnings_file == nullptr || deduction_file == nullptr ||
      history_file == nullptr) {
    *error = "the payroll definitions lack the employee file or one of its chain files";
    return false;
  }

  const std::string& directory = files->directory;
  if (!files->employees.open(directory + dictionary.file_name(kEmployees),
                             employee_file->records.record_length, error) ||
      !files->earnings.open(directory + dictionary.file_name(kEmployeeEarnings),
                            earnings_file->records.record_length, error) ||
      !files->deductions.open(directory + dictionary.file_name(kEmployeeDeductions),
                              deduction_file->records.record_length, error) ||
      !files->history.open(directory + dictionary.file_name(kHistory),
                           history_file->records.record_length, error)) {
    return false;
  }
  for (const DefinedKey& key : employee_file->keys) {
    const DictionaryFile* index = dictionary.file(key.index_file);
    // A key whose index file is not defined, or is not an index, is skipped in both vectors, which
    // keeps their positions matched.
    if (index == nullptr || !index->is_index) continue;
    files->indexes.push_back(index);
    BulkKeys keys;
    keys.key_length = index->nodes.key_length;
    // One key per employee is expected: 1000 employees with a key length of 12 reserve 12000
    // bytes, which spares regrowing the buffer during the loop.
    keys.bytes.reserve(static_cast<size_t>(count) * static_cast<size_t>(keys.key_length));
    files->keys.push_back(std::move(keys));
  }

  // These four images are reused for all employees, so each is cleared before it is filled, or
  // values of the record before could remain.
  ImageRecord employee(*employee_file, kDataRecordType, error);
  ImageRecord earnings(*earnings_file, kDataRecordType, error);
  ImageRecord deduction(*deduction_file, kDataRecordType, error);
  ImageRecord entry(*history_file, kDataRecordType, error);
  std::vector<uint8_t> key_fields;
  for (int64_t i = 0; i < count; ++i) {
    // The employee is made from the company, the seed and the position i, with no state carried
    // over from the employee before.
    const DemoEmployee e = synthetic_employee(office, seed, i);
    const DemoPay pay = work_out_pay(office, calendar, e, kCodesEach, kCodesEach);
    totals->add(e, pay);
    // Records count from 1 and one employee is appended per round, so employee i lands in record i
    // + 1. The chain records and keys store this number before the employee record is written;
    // skipping an employee would break the match.
    const int32_t owner = static_cast<int32_t>(i + 1);

    // The chains take the next records of their files, in order.
    DemoChains chains;
    // Gives the first and last record of a chain of n records that starts at first: with 20
    // records in the file and 10 to add, first is 21, the head 21 and the tail 21 + 10 - 1 = 30.
    // An empty chain has 0 at both ends.
    const auto link = [](int32_t first, size_t n, int32_t* head, int32_t* tail) {
      *head = n == 0 ? 0 : first;
      *tail = n == 0 ? 0 : first + static_cast<int32_t>(n) - 1;
    };
    // The record counts must be read before the appends below, as they tell where each chain will
    // begin.
    link(files->earnings.records() + 1, pay.earnings.size(), &chains.first_earnings,
         &chains.last_earnings);
    link(files->deductions.records() + 1, pay.deductions.size(), &chains.first_deduction,
         &chains.last_deduction);
    link(files->history.records() + 1, e.history.size(), &chains.first_history,
         &chains.last_history);
    for (size_t n = 0; n < pay.earnings.size(); ++n) {
      const int32_t r = chains.first_earnings + static_cast<int32_t>(n);
      earnings.clear();
      // Each record points to the one after it and the last holds 0: 21 points to 22, and 30 ends
      // the chain.
      fill_earnings_record(earnings, owner, r == chains.last_earnings ? 0 : r + 1, pay.earnings[n]);
      if (!files->earnings.append(earnings.bytes(), error)) return false;
    }
    for (size_t n = 0; n < pay.deductions.size(); ++n) {
      const int32_t r = chains.first_deduction + static_cast<int32_t>(n);
      deduction.clear();
      fill_deduction_record(deduction, owner, r == chains.last_deduction ? 0 : r + 1,
                            pay.deductions[n]);
      if (!files->deductions.append(deduction.bytes(), error)) return false;
    }
    for (size_t n = 0; n < e.history.size(); ++n) {
      const int32_t r = chains.first_history + static_cast<int32_t>(n);
      entry.clear();
      // History is linked both ways. In a chain of records 5 to 7, record 5 has next 6 and
      // previous 0, record 6 has 7 and 5, and record 7 has 0 and 6.
      fill_history_record(entry, owner, r == chains.last_history ? 0 : r + 1,
                          r == chains.first_history ? 0 : r - 1, e.history[n]);
      if (!files->history.append(entry.bytes(), error)) return false;
    }

    employee.clear();
    fill_employee(employee, office, e, pay, 0);
    fill_chains(employee, chains);
    // The fill calls return no result here, so trouble in them can show only as text in *error; it
    // is tested before the employee is written.
    if (!error->empty() || !files->employees.append(employee.bytes(), error)) return false;
    for (size_t k = 0; k < files->indexes.size(); ++k) {
      // The key fields are cut from the same bytes that were just appended, so index and record
      // agree.
      if (!key_fields_of(dictionary, *files->indexes[k], employee.bytes(), &key_fields, error)) {
        return false;
      }
      files->keys[k].add(key_fields.data(), key_fields.size(), owner);
    }
  }
  return true;
}

// Sets the capacities and writes the indexes. It must follow write_people, since the sizes come
// from the number of records appended and the indexes from the keys collected.
bool finish_files(SynthFiles* files, std::string* error) {
  using namespace demo_file;
  const Dictionary& dictionary = files->dictionary;
  const std::vector<uint8_t> empty_control;
  const auto capacity = [&](const BulkRecordFile& file, int number) {
    return capacity_for(file.records(), dictionary.file(number)->records.capacity);
  };
  // The index sizes below use this capacity and not the number of employees: 1000 employees give
  // at least 1110, so the indexes are sized for that many keys.
  const int32_t employees = capacity(files->employees, kEmployees);
  if (!files->employees.finish(empty_control, employees, error) ||
      !files->earnings.finish(empty_control, capacity(files->earnings, kEmployeeEarnings), error) ||
      !files->deductions.finish(empty_control, capacity(files->deductions, kEmployeeDeductions),
                                error) ||
      !files->history.finish(empty_control, capacity(files->history, kHistory), error)) {
    return false;
  }
  // Each index has room for the keys of every record the employee file can hold.
  for (size_t k = 0; k < files->indexes.size(); ++k) {
    // A copy is changed, so the dictionary keeps the shape from the definitions. The height is
    // only ever raised, while the node capacity is replaced by the calculated one.
    IndexFileShape shape = files->indexes[k]->nodes;
    shape.capacity = index_nodes_needed(shape.max_keys, employees);
    shape.max_height = std::max(shape.max_height, index_height_needed(shape.max_keys, employees));
    if (!write_bulk_index(files->directory + dictionary.file_name(files->indexes[k]->number), shape,
                          &files->keys[k], error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads the sources first, so a fault in them is reported before the installation is built. Then
// it makes the installation, writes the employee and chain files in bulk, and stores the rest of
// the company with the totals gathered on the way.
bool build_synthetic(const std::string& source, const std::string& directory, int64_t employees,
                     uint64_t seed, SourceProblems* problems, std::string* error) {
  kit_prepare_process();
  const std::string sources = kit_directory(source);
  DemoCompany office;
  if (!read_demo_company(sources + "demo", &office, problems, false)) return false;
  Dictionary dictionary;
  if (!load_dictionary(sources + "QXPR01FR.toml", &dictionary, problems)) return false;
  SourceDocument paths_document;
  if (!paths_document.load(sources + "UTPATHTB.toml", problems)) return false;
  SourceReader paths_source(paths_document, problems);
  std::vector<std::string> directories;
  if (!read_path_source(paths_source, &directories)) return false;
  const DictionaryFile* employee_file = dictionary.file(demo_file::kEmployees);
  // path_index counts from 1, so 1 means directories[0]; 0 or a number past the table would read
  // outside the vector further down.
  if (employee_file == nullptr || employee_file->path_index < 1 ||
      employee_file->path_index > directories.size()) {
    *error = "the employee file has no directory in the path table";
    return false;
  }
  if (!build_installation(source, directory, problems)) return false;

  const std::string installation = installation_path(directory);
  // The calendar follows the company's own date and not the clock, so a later run gives the same
  // pay data.
  const DemoCalendar calendar = demo_calendar(office.as_of);
  DemoTotals totals(office);
  SynthFiles files{dictionary, installation + directories[employee_file->path_index - 1], {}, {}, {}, {}, {}, {}};
  // The order matters: the files are finished only if all people were written, and totals is
  // complete only after that pass.
  bool ok = write_people(office, calendar, seed, employees, &files, &totals, error) &&
            finish_files(&files, error);
  if (ok) {
    KitUserDirectory user_directory(installation);
    // The process state is reset before the record routines run and once more after them, so that
    // nothing they held stays behind.
    kit_prepare_process();
    ok = store_demo_company(office, totals, office.first_check - 1, error);
    kit_prepare_process();
  }
  if (!ok) {
    std::error_code ignored;
    // With an error_code, remove_all reports trouble without throwing, so a failed removal does
    // not hide the reason already in *error.
    std::filesystem::remove_all(installation, ignored);
  }
  return ok;
}

int kit_synth_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "synth", "qxkit synth DIR --employees N [--seed S] [--source SRC]",
      "the installation with N made-up employees (10 earnings and 10 deduction records\n"
      "each, history entries), the same bytes for the same seed; for benchmarks.");
  std::vector<std::string> directories;
  int64_t employees = 0;
  // This value stands when --seed is absent.
  int64_t seed = 1;
  std::string source;
  line.words(&directories);
  line.number("--employees", "N", 1, kMostEmployees, &employees, "the employees to make up")
      ->required();
  line.number("--seed", "S", 0, INT64_MAX, &seed, "the seed of the made-up data, by default 1");
  line.source_option(&source);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  // The words that are not options are collected in directories; none or more than one is a usage
  // error.
  if (directories.size() != 1) {
    std::fprintf(streams.err,
                 "qxkit synth: give the installation directory\n"
                 "usage: qxkit synth DIR --employees N [--seed S] [--source SRC]\n");
    return kKitExitUsage;
  }
  std::string error;
  const auto started = std::chrono::steady_clock::now();
  SourceProblems problems;
  // The option's range starts at 0, so the cast to unsigned keeps the seed's value.
  if (!build_synthetic(source, directories[0], employees, static_cast<uint64_t>(seed),
                       &problems, &error)) {
    // Source faults arrive in problems and other failures in error; either may be empty, so the
    // closing line is printed in both cases.
    problems.print(streams.err);
    if (!error.empty()) std::fprintf(streams.err, "qxkit synth: %s\n", error.c_str());
    std::fprintf(streams.err, "qxkit synth: the installation was not made\n");
    return kKitExitUsage;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(streams.out, "%" PRId64 " employees built in %s in %.1f s\n", employees,
               installation_path(directories[0]).c_str(), seconds);
  return kKitExitOk;
}
