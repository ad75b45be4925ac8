// The payroll installation for the tests of the payroll programs: module
// QXPR, company 01, built from the installation's readable sources (data/)
// exactly as `qxkit build` builds it, in the directory of a ModuleFixture
// (AUSER and AFILES, station, virtual terminal, fresh heap): the payroll
// dictionary QXPR01FR.DAT and every file it defines, empty, in data/; the
// screens, report layouts and help of the four programs; the ledger and
// receivables companies 01; the station, application and path tables.
// Only the message file is the test's own: "Message n" for every number up
// to kLastPayrollMessage, so a test can tell which message was shown.
//
// With a capacity, every data file is made anew with that many records (a
// test that fills a file or walks to its end wants small ones); 0 keeps the
// capacities of the sources.
//
// Records are put into the files and read back with PayrollFile, which
// opens one file through the definitions; close every PayrollFile before a
// program runs (the programs open their files exclusively, and leaving a
// program resets the heap that the PayrollFile's lists live in).
//
//   PayrollFixture payroll;
//   {
//     PayrollFile employees(1);
//     employees.read_control();
//     employees.set_byte(1, 26, 1);
//     employees.write_control();
//   }
//   payroll.terminal().type("Q\r");
//   EXPECT_EQ(payroll.run("QXPR5002.OVR"), payroll.module_menu());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "control/program_table.h"
#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "definitions_source.h"
#include "definitions_writer.h"
#include "module_fixture.h"
#include "payroll_records.h"

constexpr int kLastPayrollMessage = 450;

// The fixture's terminal: keys reach only waiting reads (as with
// WaitingKeysTerminal), and screenshot() keeps the screen as it stands when
// the program waits for the next key typed after the call, so that a test
// sees a screen in the middle of a dialog. When the program waits for a key
// that was not typed, the screen is written to stderr before the test
// program ends.
class ScreenshotTerminal : public WaitingKeysTerminal {
 public:
  void screenshot() { marks_.push_back(keys_read_ + keys_left()); }
  // Row n of screenshot i, in the order they were taken.
  std::string shot(size_t i, int n) const;
  size_t shots() const { return shots_.size(); }

  int read_byte(int timeout_ms) override;

 private:
  std::vector<size_t> marks_;
  size_t keys_read_ = 0;
  std::vector<ScreenGrid> shots_;
};

// Where the installation's screens (the compiled QXPRSCFM.DAT) put a field
// of a program's screen: a variable (file 0) or a field of payroll file
// `file`. occurrence n > 1 is the field on line n of the screen's list (its
// repeat group). row -1 when the screens have no such field.
struct ScreenPlace {
  int row = -1;
  int column = -1;
  int width = 0;
};
ScreenPlace screen_place(int program, int screen, uint16_t field, int file = 0,
                         int occurrence = 1);

// Where the installation's report formats (the compiled QXPR00PL.DAT) put
// a field of a report section: its line in the section (from 1) and its
// place in the printed line (index from 0). line -1 when there is none.
struct ReportPlace {
  int line = -1;
  int column = -1;
  int width = 0;
};
ReportPlace report_place(int program, int report, int section, uint16_t field, int file = 0);
// The lines of a report section (0 when the report formats have none).
int report_section_lines(int program, int report, int section);
// The background texts of a program's screen, as the screens store them (a
// long label is kept in pieces).
std::vector<std::string> screen_texts(int program, int screen);
// The fields of a program's screen that take typed input, in the order they
// are entered: a screen passed as it stands takes one Enter for each.
int entered_fields(int program, int screen);

class PayrollFixture {
 public:
  static constexpr const char* kModule = "QXPR";
  static constexpr const char* kCompany = "01";

  explicit PayrollFixture(int32_t capacity = 10);
  ~PayrollFixture();
  PayrollFixture(const PayrollFixture&) = delete;
  PayrollFixture& operator=(const PayrollFixture&) = delete;

  ModuleFixture& module() { return module_; }
  ScreenshotTerminal& terminal() { return terminal_; }
  const std::string& directory() const { return module_.directory(); }
  std::string data_directory() const { return module_.data_directory(); }

  // Rewrites the message file; the numbers given come in a window that
  // shows the caller's text ("Message n: <text>"), and need a key to close.
  void write_messages(const std::vector<int>& window_numbers = {});
  // Company record file "<module><code>DS.DAT" of any module.
  void write_company(const std::string& module, const std::string& code, const std::string& name);

  // Another company of a module of the installation: the dictionary
  // (installation_dictionary, changed as the test needs) written under the
  // code, every file of it empty in the data directory, and its company
  // record file with the name.
  void write_other_company(Dictionary dictionary, const std::string& code,
                           const std::string& name);

  // From the installation's company files: a company's name; the payroll
  // company's authorization code of number n (a program, or 100 to 104 for
  // the guarded functions) as a clerk types it, "" when none is asked.
  std::string company_name(const std::string& module = kModule,
                           const std::string& code = kCompany) const;
  std::string authorization(int number) const;

  // Runs the program through the dispatcher with a program table (that of
  // this executable unless given) and returns the name it handed on; every
  // key typed must have been read.
  std::string run(const char* program_name, const ProgramEntry* table = ProgramTable);
  // The name Quit to the module menu hands on: the company file places the
  // payroll programs in the programs directory (APROGS).
  std::string module_menu() const;

 private:
  ModuleFixture module_;
  ScreenshotTerminal terminal_;
};

// One file of a module opened through its definitions (shared), with
// typed access to the fields of its record buffer. A file with keys needs
// its key indexes open to add records: KeyedPayrollFile.
class PayrollFile {
 public:
  explicit PayrollFile(int16_t file_number, const char* module = PayrollFixture::kModule,
                       const char* company = PayrollFixture::kCompany);
  ~PayrollFile();
  PayrollFile(const PayrollFile&) = delete;
  PayrollFile& operator=(const PayrollFile&) = delete;

  int16_t handle() const { return handle_; }
  bool is_open() const { return handle_ >= 0; }

  // The control record (record 0).
  int16_t read_control();
  int16_t write_control();
  // Data records: add the record buffer (its number returned), read, write
  // and delete.
  int32_t add();
  int16_t read(int32_t record);
  int16_t write(int32_t record);
  int16_t remove(int32_t record);
  int16_t in_use(int32_t record);
  // Every field of the record type to spaces or zeros.
  void clear(int16_t record_type);

  void set_text(int16_t record_type, uint16_t field, const std::string& text);
  void set_double(int16_t record_type, uint16_t field, double value);
  void set_short(int16_t record_type, uint16_t field, int16_t value);
  void set_byte(int16_t record_type, uint16_t field, uint8_t value);
  std::string text(int16_t record_type, uint16_t field);
  double number(int16_t record_type, uint16_t field);
  int16_t short_value(int16_t record_type, uint16_t field);
  int32_t long_value(int16_t record_type, uint16_t field);
  uint8_t byte_value(int16_t record_type, uint16_t field);

 private:
  int16_t handle_ = -1;
  FileListEntry list_[2];
};

// A data file opened with every key index its definitions name (shared),
// so that adding, writing and deleting records keep its keys.
class KeyedPayrollFile : public PayrollFile {
 public:
  explicit KeyedPayrollFile(int16_t file_number, const char* module = PayrollFixture::kModule,
                            const char* company = PayrollFixture::kCompany);
  ~KeyedPayrollFile();

 private:
  int16_t index_handles_[kKeyTableSize] = {};
  FileListEntry indexes_[kKeyTableSize + 1] = {};
  bool indexes_open_ = false;
};
