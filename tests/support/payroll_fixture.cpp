/*
 * Runs payroll programs in a test against a freshly built installation and lets the test look at
 * the files they read and write. PayrollFixture builds the installation over the directory of its
 * module fixture, and run() plays typed keys through a ScreenshotTerminal, which keeps the screens
 * asked for. The place and text functions read the compiled formats files through AFILES, so they
 * need a living fixture and follow the layouts instead of fixed coordinates. PayrollFile and
 * KeyedPayrollFile open files by number and work through the record buffer: read before fetching
 * fields, store fields before writing or adding.
 */
#include "payroll_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "company_file_writer.h"
#include "control/dispatcher.h"
#include "control/program_init.h"
#include "datafiles/record_file.h"
#include "datafiles/record_header.h"
#include "definitions_source.h"
#include "forms/report_formats_file.h"
#include "kit_build.h"
#include "message_file_writer.h"
#include "system/bytes.h"
#include "system/process_context.h"
#include "system/terminal.h"

namespace {

// The records of a compiled formats file of the installation (in the
// AFILES directory), record 1 first; the deleted ones are left out.
std::vector<std::vector<uint8_t>> format_records(const char* name) {
  std::vector<std::vector<uint8_t>> records;
  const char* directory = std::getenv("AFILES");
  std::ifstream in(std::string(directory != nullptr ? directory : "") + name, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (image.size() < record_header::kSize) {
    ADD_FAILURE() << name << " is missing from the installation";
    return records;
  }
  const int32_t highest = decode_record_header(image.data()).highest_in_use;
  // The header takes the place of record 0, so record r starts at r times the entry size. A file
  // shorter than its header says ends the loop early.
  for (int32_t r = 1; r <= highest; ++r) {
    const size_t at = static_cast<size_t>(r) * kScreenEntrySize;
    if (at + kScreenEntrySize > image.size()) break;
    const uint8_t* record = image.data() + at;
    if (is_deleted_marker(record, kScreenEntrySize)) continue;
    records.emplace_back(record, record + kScreenEntrySize);
  }
  return records;
}

// Bytes 0 to 5 of a screen formats record: program, sequence, screen,
// kind, row, column.
constexpr int kScreenFileProgram = 0;
constexpr int kScreenFileScreen = 2;
constexpr int kScreenFileKind = 3;
constexpr int kScreenFileRow = 4;
constexpr int kScreenFileColumn = 5;

// File 0 asks for a field that does not come from a file. Any other number needs both the file
// source and that file number, since the same field number can occur in several files.
bool names_field(const std::vector<uint8_t>& record, uint16_t field, int file) {
  const bool from_file = record[screen_entry::kSource] == kSourceFile;
  return get_be16(record.data() + screen_entry::kFieldNumber) == field &&
         (file == 0 ? !from_file : from_file && record[screen_entry::kFileNumber] == file);
}

// Record n of the company file "<prefix>DS.DAT" (prefix: the directory,
// module and company code).
std::vector<uint8_t> company_file_record(const std::string& prefix, int n) {
  std::ifstream in(prefix + "DS.DAT", std::ios::binary);
  std::vector<uint8_t> record(kCompanyRecordSize, 0);
  // Records count from 0 here, so record n starts n record sizes into the file. If the read fails,
  // the test is marked as failed and the caller still gets a record of full size.
  in.seekg(static_cast<std::streamoff>(n) * kCompanyRecordSize);
  in.read(reinterpret_cast<char*>(record.data()), kCompanyRecordSize);
  EXPECT_TRUE(in.good()) << prefix << "DS.DAT has no record " << n;
  return record;
}

// A number field of the record buffer as the program variable fetch_field
// gives.
template <class T>
T fetched(int16_t record_type, uint16_t field, int16_t handle) {
  // fetch_field writes through the pointer without knowing T, so T has to match the storage type
  // of the field. The zero start gives a defined result when the fetch fails.
  T value{};
  EXPECT_EQ(fetch_field(record_type, field, &value, handle), 0);
  return value;
}

}  // namespace

ScreenPlace screen_place(int program, int screen, uint16_t field, int file, int occurrence) {
  const std::vector<std::vector<uint8_t>> records = format_records("QXPRSCFM.DAT");
  ScreenPlace place;
  for (const std::vector<uint8_t>& r : records) {
    if (r[kScreenFileProgram] == program && r[kScreenFileScreen] == screen &&
        r[kScreenFileKind] == kEntryField && names_field(r, field, file)) {
      place = ScreenPlace{r[kScreenFileRow], r[kScreenFileColumn], r[screen_entry::kWidth]};
      break;
    }
  }
  // A field that was not found comes back as the default place with its negative row, without a
  // test failure; the caller can use that to check that a field is absent.
  if (place.row < 0 || occurrence <= 1) return place;
  // The repeat entries, at the place of the list's first field, give where
  // it is on each further line; every field of the list moves with it.
  int index = occurrence - 2;
  // The first line has no pair, so occurrence 2 is pair 0 and occurrence 3 is pair 1. When the
  // index lies beyond one repeat entry, the count goes on in the next one.
  for (const std::vector<uint8_t>& r : records) {
    if (r[kScreenFileProgram] != program || r[kScreenFileScreen] != screen ||
        r[kScreenFileKind] != kEntryRepeat) {
      continue;
    }
    if (index < screen_entry::kPairsPerEntry) {
      const int pair = screen_entry::kPairs + 2 * index;
      // The occurrence count is held against the lines after the first: a count of 4 allows
      // occurrence 5 and refuses 6. A pair with row 0 is also taken as the end of the list.
      if (occurrence - 1 > r[screen_entry::kOccurrences] || r[pair] == 0) break;
      // The shift is the pair's position less the repeat entry's own. With the entry at row 5 and
      // the pair at row 7, a field at row 5 moves to row 7, and one at row 6 to row 8.
      place.row += r[pair] - r[kScreenFileRow];
      place.column += r[pair + 1] - r[kScreenFileColumn];
      return place;
    }
    index -= screen_entry::kPairsPerEntry;
  }
  ADD_FAILURE() << "screen " << screen << " of program " << program << " has no line "
                << occurrence;
  return ScreenPlace{};
}

ReportPlace report_place(int program, int report, int section, uint16_t field, int file) {
  for (const std::vector<uint8_t>& r : format_records("QXPR00PL.DAT")) {
    if (r[report_record::kProgram] == program && r[report_record::kReport] == report &&
        r[report_record::kSection] == section && r[report_record::kKind] == kEntryField &&
        names_field(r, field, file)) {
      // Columns in the report file count from 1 and the result counts from 0, so column 1 becomes
      // 0. Without a match the default place is returned and no failure is added.
      return ReportPlace{r[report_record::kRow], r[report_record::kColumn] - 1,
                         r[screen_entry::kWidth]};
    }
  }
  return ReportPlace{};
}

// The line count stands in the section's header entry at row 0; a section without one gives 0.
int report_section_lines(int program, int report, int section) {
  for (const std::vector<uint8_t>& r : format_records("QXPR00PL.DAT")) {
    if (r[report_record::kProgram] == program && r[report_record::kReport] == report &&
        r[report_record::kSection] == section && r[report_record::kRow] == 0 &&
        r[report_record::kKind] == kEntryHeader) {
      return r[report_record::kSectionLines];
    }
  }
  return 0;
}

std::vector<std::string> screen_texts(int program, int screen) {
  std::vector<std::string> texts;
  for (const std::vector<uint8_t>& r : format_records("QXPRSCFM.DAT")) {
    if (r[kScreenFileProgram] != program || r[kScreenFileScreen] != screen ||
        r[kScreenFileKind] != kEntryText) {
      continue;
    }
    const char* text = reinterpret_cast<const char*>(r.data()) + screen_entry::kText;
    // A text may fill its whole space with no zero byte after it, so the length is bounded by the
    // size of that space.
    texts.emplace_back(text, strnlen(text, screen_entry::kTextSize));
  }
  return texts;
}

int entered_fields(int program, int screen) {
  int count = 0;
  for (const std::vector<uint8_t>& r : format_records("QXPRSCFM.DAT")) {
    if (r[kScreenFileProgram] != program || r[kScreenFileScreen] != screen ||
        r[kScreenFileKind] != kEntryField) {
      continue;
    }
    const uint8_t mode = r[screen_entry::kEntryMode];
    // Only fields with one of these three entry modes count; fields with other modes are passed
    // over.
    if (mode == 'I' || mode == 'M' || mode == 'V') ++count;
  }
  return count;
}

std::string ScreenshotTerminal::shot(size_t i, int n) const {
  // A shot that was not taken reads as an empty line, so a comparison in the test fails instead of
  // reading past the vector.
  if (i >= shots_.size()) return std::string();
  return shots_[i].row(n);
}

int ScreenshotTerminal::read_byte(int timeout_ms) {
  // A call with timeout 0 is answered with "no key" even when keys are left, so a program that
  // merely polls does not use up typed keys.
  if (timeout_ms == 0) return -1;
  // The shot is taken before the next key is handed over, so it shows what the program drew in
  // answer to the keys so far. Marks must be in ascending order, because only the front one is
  // compared: 3, 3, 5 gives two shots after the third key and one after the fifth.
  while (!marks_.empty() && marks_.front() == keys_read_) {
    marks_.erase(marks_.begin());
    shots_.push_back(screen());
  }
  // A dialog that waits for more keys than the test typed ends the test
  // program; the screen it stopped on tells where.
  if (keys_left() == 0) {
    for (int n = 0; n < kRows; ++n) std::fprintf(stderr, "%2d|%s|\n", n, row(n).c_str());
  }
  const int byte = VirtualTerminal::read_byte(timeout_ms);
  // Only a byte that was delivered counts, so a timeout does not move the marks.
  if (byte >= 0) ++keys_read_;
  return byte;
}

PayrollFixture::PayrollFixture(int32_t capacity)
    : module_(ModuleOptions{0, capacity, 32}) {
  // module_ has installed its own terminal by now; this one replaces it, so that the programs read
  // their keys through the screenshot logic.
  install_terminal_device(&terminal_);
  // The installation exactly as `qxkit build data` makes it, in the
  // fixture's directory (AUSER and AFILES).
  SourceProblems problems;
  if (!build_installation(QX_DATA_DIR, directory(), &problems)) {
    for (const SourceProblem& problem : problems.all()) {
      ADD_FAILURE() << SourceProblems::line_of(problem);
    }
  }
  if (capacity > 0) {
    // Small files, so a test sees a file fill up or a walk reach its end.
    Dictionary dictionary = installation_dictionary(kModule);
    // The loop walks a copy of the file list, because the call changes the dictionary that the
    // list belongs to.
    for (const DictionaryFile& file : std::vector<DictionaryFile>(dictionary.files)) {
      if (!file.is_index) set_dictionary_capacity(&dictionary, file.number, capacity);
    }
    std::string error;
    EXPECT_EQ(write_dictionary(dictionary, directory(), {data_directory()}, &error), 0) << error;
  }
  // Written after the build, so the programs find these numbered texts, which tests can recognise,
  // in the message file.
  write_messages();
}

// Hands the device back to the module fixture's terminal before terminal_ is destroyed; the
// destructor of module_ runs later and restores the station's.
PayrollFixture::~PayrollFixture() { install_terminal_device(&module_.terminal()); }

void PayrollFixture::write_messages(const std::vector<int>& window_numbers) {
  std::vector<MessageText> messages;
  for (int n = 1; n <= kLastPayrollMessage; ++n) {
    MessageText message;
    message.number = static_cast<int16_t>(n);
    bool window = false;
    // Each call decides the style of every message afresh, so windows chosen in an earlier call do
    // not carry over.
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

std::string PayrollFixture::run(const char* program_name, const ProgramEntry* table) {
  // Starts at -1 so that a program which leaves the status unset fails the check below.
  int16_t status = -1;
  run_program(program_name, &status, table);
  EXPECT_EQ(status, 0);
  // Keys left over mean that the dialog took another path than the test typed for, even if the
  // program ended with status 0.
  EXPECT_EQ(terminal().keys_left(), 0u) << "keys typed but not read";
  return next_program_name();
}

void PayrollFixture::write_other_company(Dictionary dictionary, const std::string& code,
                                         const std::string& name) {
  // The dictionary is a copy, so the caller's keeps its company code. The new company's files go
  // to the same directories and differ from the first company's by the code in their names.
  dictionary.company = code;
  std::string error;
  EXPECT_EQ(write_dictionary(dictionary, directory(), {data_directory()}, &error), 0) << error;
  write_company(dictionary.module, code, name);
}

std::string PayrollFixture::company_name(const std::string& module,
                                         const std::string& code) const {
  const std::vector<uint8_t> record = company_file_record(directory() + module + code, 0);
  // The name ends at a zero byte or, when it fills its space, where the address begins.
  return std::string(reinterpret_cast<const char*>(record.data()) + company_field::kName,
                     strnlen(reinterpret_cast<const char*>(record.data()) + company_field::kName,
                             company_field::kAddress - company_field::kName));
}

std::string PayrollFixture::authorization(int number) const {
  const std::vector<uint8_t> codes =
      company_file_record(directory() + kModule + kCompany, kAuthorizationRecord);
  // The codes are two-byte big-endian numbers in a row: number 3 is at bytes 6 and 7. A code of 0
  // is given as an empty string.
  const uint16_t code = get_be16(codes.data() + 2 * number);
  return code == 0 ? std::string() : std::to_string(code);
}

std::string PayrollFixture::module_menu() const {
  const char* programs = std::getenv("APROGS");
  return std::string(programs != nullptr ? programs : "") + "QXPR0002.OVR";
}

PayrollFile::PayrollFile(int16_t file_number, const char* module, const char* company) {
  // The list is a member because the destructor closes the file with the same list; the empty
  // second entry ends it.
  list_[0] = FileListEntry{file_number, 0, kOpenShared, &handle_};
  list_[1] = FileListEntry{};
  EXPECT_EQ(open_files(module, company, list_), 0);
}

PayrollFile::~PayrollFile() { close_files(list_); }

int16_t PayrollFile::read_control() {
  // The control record is read and written as record type 1 with record number 0. Its fields pass
  // through the record buffer, so use the set and fetch methods with type 1.
  int32_t control = 0;
  return record_io(1, &control, handle_, kModeGet);
}

int16_t PayrollFile::write_control() {
  int32_t control = 0;
  return record_io(1, &control, handle_, kModePut);
}

int32_t PayrollFile::add() {
  // record_io puts the number of the new record here. The fields must have been stored before the
  // call, since the add writes the buffer as it stands.
  int32_t record = 0;
  EXPECT_EQ(record_io(2, &record, handle_, kModeAdd), 0);
  return record;
}

// These calls hand the status back unchecked, so a test can expect a failure such as a deleted
// record. The number is passed by value, so a change record_io makes to it does not reach the
// caller.
int16_t PayrollFile::read(int32_t record) { return record_io(2, &record, handle_, kModeGet); }
int16_t PayrollFile::write(int32_t record) { return record_io(2, &record, handle_, kModePut); }
int16_t PayrollFile::remove(int32_t record) { return record_io(2, &record, handle_, kModeDelete); }
int16_t PayrollFile::in_use(int32_t record) { return record_in_use(record, handle_); }
void PayrollFile::clear(int16_t record_type) { clear_fields(record_type, handle_); }

void PayrollFile::set_text(int16_t record_type, uint16_t field, const std::string& text) {
  char value[256] = {};
  // At most 255 characters are kept, as the last byte of the buffer is the terminating zero.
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
  // The value goes into the first byte and the rest are zero, so a byte field longer than 1 is
  // stored with zeros behind it.
  uint8_t bytes[256] = {value};
  EXPECT_EQ(store_field(record_type, field, bytes, handle_), 0);
}

std::string PayrollFile::text(int16_t record_type, uint16_t field) {
  char value[264] = {};
  EXPECT_EQ(fetch_field(record_type, field, value, handle_), 0);
  return value;
}

double PayrollFile::number(int16_t record_type, uint16_t field) {
  return fetched<double>(record_type, field, handle_);
}

int16_t PayrollFile::short_value(int16_t record_type, uint16_t field) {
  return fetched<int16_t>(record_type, field, handle_);
}

int32_t PayrollFile::long_value(int16_t record_type, uint16_t field) {
  return fetched<int32_t>(record_type, field, handle_);
}

uint8_t PayrollFile::byte_value(int16_t record_type, uint16_t field) {
  // The buffer has room for a longer byte field, of which only the first byte is returned.
  uint8_t value[256] = {};
  EXPECT_EQ(fetch_field(record_type, field, value, handle_), 0);
  return value[0];
}

KeyedPayrollFile::KeyedPayrollFile(int16_t file_number, const char* module, const char* company)
    : PayrollFile(file_number, module, company) {
  const OpenFileEntry* entry = open_file_entry(handle());
  // No entry means that the data file did not open, which the base constructor has already
  // reported.
  if (entry == nullptr) return;
  int count = 0;
  for (const KeyTableEntry& key : entry->keys) {
    // An index file number of 0 or 0xFF ends the key table. Several keys can share one index file,
    // which is opened once: 2, 2, 3, 0 gives the list 2, 3.
    if (key.index_file == 0 || key.index_file == 0xFF) break;
    bool listed = false;
    for (int i = 0; i < count; ++i) listed = listed || indexes_[i].file_number == key.index_file;
    if (listed) continue;
    index_handles_[count] = -1;
    // The handle's address is kept in the list, so the handles are members that live as long as
    // the list does.
    indexes_[count] = FileListEntry{key.index_file, 0, kOpenShared, &index_handles_[count]};
    ++count;
  }
  indexes_[count] = FileListEntry{};
  // A file without keys opens no indexes, and indexes_open_ tells the destructor to close none.
  if (count == 0) return;
  EXPECT_EQ(open_files(module, company, indexes_), 0);
  indexes_open_ = true;
}

KeyedPayrollFile::~KeyedPayrollFile() {
  // The indexes are closed first; the base destructor, which runs after this one, closes the data
  // file.
  if (indexes_open_) close_files(indexes_);
}
