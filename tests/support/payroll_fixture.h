// A small payroll installation for the tests of the payroll programs:
// module QXPR, company 01, on a ModuleFixture (AUSER and AFILES, station,
// virtual terminal, fresh heap). It writes
//
//   QXPR01FR.DAT  the payroll files 1, 5, 6, 9, 11, 13, 14, 16, 17 and 18 with
//                 the fields the payroll programs use (payroll_definitions)
//   data/         those files, empty, each of `capacity` records
//   UTPATHTB.DAT  path index 1: data/
//   UTAPPLTB.DAT  every terminal works with company 01 in QXPR
//   QXPR01DS.DAT  company 01, every program available from path index 1
//   UTMESSAG.DAT  "Message n" for every number up to kLastPayrollMessage
//
// The screens of a program are the test's own (write_screen_formats).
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

#include "datafiles/definitions.h"
#include "definitions_writer.h"
#include "module_fixture.h"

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
  std::vector<std::vector<std::string>> shots_;
};

// The payroll files and their fields.
DefinitionsDescription payroll_definitions();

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
  // Definitions file "<module><code>FR.DAT" of another module, and its files
  // (empty) in the data directory.
  void write_module_files(const std::string& module, const std::string& code,
                          const DefinitionsDescription& description, int32_t capacity = 10);

  // Runs the program through the dispatcher with the program table of this
  // executable and returns the name it handed on.
  std::string run(const char* program_name);
  // The name Quit to the module menu hands on.
  std::string module_menu() const { return data_directory() + "QXPR0002.OVR"; }

 private:
  ModuleFixture module_;
  ScreenshotTerminal terminal_;
};

// One file of a module opened through its definitions (shared), with
// typed access to the fields of its record buffer.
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
