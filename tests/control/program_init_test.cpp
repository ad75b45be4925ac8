// Program initialisation against a configuration file, an application
// table, company files and a help file written by the kit. The station
// starts with its configuration not loaded, as a fresh process does; the
// record written for it is the test station's own terminal description.
// Paths that leave the program (the station set-up, the module menu) end in
// return_to_dispatcher, so init_program runs inside run_program.
#include "control/program_init.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "config_file_writer.h"
#include "control/dispatcher.h"
#include "control/startup.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "help_file_writer.h"
#include "message_file_writer.h"
#include "module_fixture.h"
#include "record_image.h"
#include "stderr_keys_terminal.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/station_startup_internal.h"
#include "system/sys_call.h"
#include "system/terminal.h"
#include "temp_dir.h"

namespace {

// The code SetUp stores for program 22. It fits a uint16_t (largest 65535) and has five digits, so
// a test that gets past the prompt types exactly these digits.
constexpr uint16_t kProgram22Code = 54321;

// The test station's terminal description as a station record of the kit.
StationRecord xterm_record() {
  // Each field set here must agree with fill_xterm_station_record, because a test compares the
  // loaded record with that image byte for byte. A field changed here alone breaks the comparison.
  StationRecord s;
  s.description = xterm_station::kDescription;
  s.clear_screen = xterm_station::kClearScreen;
  for (int n = 0; n < 7; ++n) s.attributes[static_cast<size_t>(n)] = xterm_station::kAttributeSequences[n];
  for (int k = 0; k < 16; ++k) s.keys[static_cast<size_t>(k)] = xterm_keys::kSlots[k];
  s.fill_char = xterm_station::kFillChar;
  s.vertical_line = xterm_station::kVerticalLine;
  s.horizontal_line = xterm_station::kHorizontalLine;
  s.top_left = s.top_right = s.bottom_right = s.bottom_left = xterm_station::kCorner;
  s.cursor_prefix = xterm_station::kCursorPrefix;
  s.cursor_separator = xterm_station::kCursorSeparator;
  s.cursor_suffix = xterm_station::kCursorSuffix;
  s.row_offset = xterm_station::kRowOffset;
  s.column_offset = xterm_station::kColumnOffset;
  // The row comes before the column in this terminal's cursor sequence, between the prefix,
  // separator and suffix set above.
  s.row_first = true;
  s.coordinate_form = xterm_station::kCoordinateForm;
  s.working_date = xterm_station::kWorkingDate;
  s.last_update_date = xterm_station::kWorkingDate;
  return s;
}

// Gives the whole file as raw bytes, so that a test can compare the images before and after a run.
// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records are counted from 0, and terminal 0's station record is record 1, so callers pass 1 for
// it. The text runs to the first zero byte; the file must therefore hold the record and the field
// must be zero-terminated.
std::string record_text(const std::vector<uint8_t>& file, int record, int offset) {
  const size_t at = static_cast<size_t>(record) * kConfigRecordLength + static_cast<size_t>(offset);
  return std::string(reinterpret_cast<const char*>(file.data() + at));
}

std::string system_date() {
  char date[16] = {};
  char time[16] = {};
  // The call fills both buffers, and the time is dropped. The date has eight characters, as in
  // 01/01/90, so callers copy nine bytes to take the closing zero along.
  sys_date_time(date, time);
  return date;
}

// The program the tests run: it identifies itself, initialises, and keeps
// what init_program gave; a program that goes on names "RAN".
struct Program {
  std::string module = "QXPR";
  uint8_t number = 22;
  // Stands until init_program returns, so a test that expects 0 cannot pass on a value nobody
  // wrote.
  int16_t result = -99;
  // Stays false when init_program leaves through return_to_dispatcher, since the statement that
  // sets it is then not reached.
  bool returned = false;
};

// One shared object, because the dispatcher calls the entry through a plain function pointer: a
// test has no other way to hand it a module and number or to get the result back. SetUp resets it.
Program& program() {
  static Program p;
  return p;
}

// The identity must be filled in before init_program, which works from the module and number found
// there. When init_program leaves for another program, nothing after the call runs, and the next
// program name is the one chosen on that path instead of "RAN".
int16_t initialising_program() {
  ProgramIdentity& identity = program_identity();
  std::snprintf(identity.module_code, sizeof identity.module_code, "%s", program().module.c_str());
  std::snprintf(identity.version, sizeof identity.version, "02.00");
  identity.program_number = program().number;
  program().result = init_program();
  program().returned = true;
  std::strcpy(next_program_name(), "RAN");
  return 0;
}

// The table is passed without a length, so the row of null pointers marks its end and must stay
// last.
const ProgramEntry kTable[] = {{"QXPR22", initialising_program, "09"}, {nullptr, nullptr, nullptr}};

class ProgramInitTest : public ::testing::Test {
 protected:
  // Puts the process-wide state back to that of a fresh process, then writes the files
  // init_program reads. Program, identity and station data outlive a test, so anything left from
  // the one before would otherwise decide this one.
  void SetUp() override {
    program() = Program{};
    program_identity() = ProgramIdentity{};
    // Kept for TearDown, because the tests run as terminal 0 or set a number of their own.
    saved_terminal_ = startup_state().terminal_number;
    startup_state().terminal_number = 0;
    // Clears the loaded flag. With the flag set, load_station_configuration returns at once and
    // the file written below would not be read.
    station_config() = StationConfig{};

    config_.stations[0] = xterm_record();
    write_config();
    // Gives company 01 to each terminal for module QXPR. This is where the "01" in the program's
    // identity and in the authorization prompt comes from.
    ASSERT_EQ(write_application_table(module_.directory(),
                                      {ApplicationModule::all_terminals("QXPR", "01")}),
              0);
    CompanyFile company;
    company.code = "01";
    company.name = "First Company";
    company.module_title = "Payroll";
    company.all_programs_from(1);
    company.authorization[22] = kProgram22Code;
    company.authorization[0] = 11111;     // never asked: program 0 is the module menu
    company.authorization[100] = 2468;    // Clear
    company.authorization[104] = 1357;    // System Manager
    ASSERT_EQ(write_company_file(module_.directory(), "QXPR", company), 0);
    // The help shown for F1 at the authorization prompt. The authorization test searches the
    // output for this sentence, so the two texts must stay the same.
    ASSERT_EQ(write_help_file(module_.directory(), "UTILHELP.DAT",
                              {HelpText{0, 0, 'Z', 0, {"Type the company's code."}}}),
              0);
  }
  // Undoes the changes to state shared by the whole process. The files need no step here, as they
  // lie in the module fixture's directory.
  void TearDown() override {
    startup_state().terminal_number = saved_terminal_;
    program_identity() = ProgramIdentity{};
    company_record_area() = CompanyRecordArea{};
  }

  // A failed ASSERT leaves only this helper: the calling test goes on with the failure recorded.
  // Changes to config_ reach the program only after this call.
  void write_config() { ASSERT_EQ(write_config_file(module_.directory(), config_), 0); }
  // The directory already ends in its separator, so the file name is simply appended.
  std::string config_path() const { return module_.directory() + "UTCONFIG.DAT"; }

  // Runs the test program; the name it handed to the dispatcher.
  std::string run() {
    // Starts at -1 so that the check for 0 proves run_program set it.
    int16_t status = -1;
    // The name only selects the entry in kTable. Which program init_program takes itself to be
    // comes from program(), so a test can run as QXPR 0 or UTIL 2 under this same name.
    run_program("QXPR2202.OVR", &status, kTable);
    EXPECT_EQ(status, 0);
    return next_program_name();
  }

  ConfigFile config_;
  ModuleFixture module_;
  int16_t saved_terminal_ = 0;
};

// Each case must end in the set-up program without init_program returning. The cases differ in
// what the operator sees first: nothing when the station is merely undefined or has no file, a
// message with its code when the file is there but cannot be used.
TEST_F(ProgramInitTest, StationWithoutAUsableRecordGoesToStationSetUp) {
  struct Case {
    const char* name;
    const char* description;  // of terminal 0's record
    int file;                 // 0 written, 1 removed, 2 every file handle taken
    int16_t terminal;
    const char* keys;         // to acknowledge a message shown on the console
    const char* shown;        // on the console before the set-up program, "" nothing at all
  };
  const Case cases[] = {
      {"UNDEFINED", "UNDEFINED", 0, 0, "", ""},
      {"blank description", "     ", 0, 0, "", ""},
      {"empty description", "", 0, 0, "", ""},
      {"no configuration file", "", 1, 0, "", ""},
      // Terminal 5 has no record in a file of two records.
      {"record not in the file", "XTERM", 0, 5, "\r", ":50/5"},
      // A file that does not open: the code is shown, and the set-up program
      // follows. Without a handle the message file does not open either: its
      // text is missing, and the RTN prompt follows the message.
      {"configuration file cannot be opened", "XTERM", 2, 0, "\r\r", ":50/13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts unloaded and without a message, because the previous case's state would
    // otherwise carry over.
    station_config() = StationConfig{};
    module_.clear_message();
    startup_state().terminal_number = c.terminal;
    // Only terminal 0's record is changed. For terminal 5 it stays usable, so the failure there
    // comes from the missing record alone.
    config_.stations[0].description = c.description;
    write_config();
    // Removed after write_config, which would otherwise create it again.
    if (c.file == 1) std::remove(config_path().c_str());
    // Opens a file that does exist, again and again, until sys_open fails. From then on each open
    // fails for want of a handle, although the configuration file itself is in order.
    if (c.file == 2) {
      // The open fails with 13; leaving for the set-up program closes them again.
      char name[256];
      std::snprintf(name, sizeof name, "%sUTAPPLTB.DAT", module_.directory().c_str());
      int16_t handle = -1;
      while (sys_open(name, kOpenShared, &handle) == 0) {
      }
    }
    module_.terminal().clear_screen();
    module_.terminal().clear_output();
    // The keys must be queued before the run, as the program reads them while it is running.
    module_.terminal().type(c.keys);

    EXPECT_EQ(run(), "UTIL0202.OVR");
    EXPECT_FALSE(program().returned);
    EXPECT_EQ(station_config().loaded, 0);
    // An empty expectation is checked as no output at all, since searching for "" would succeed on
    // any output.
    if (c.shown[0] == 0) {
      EXPECT_EQ(module_.terminal().output(), "");
    } else {
      EXPECT_NE(module_.terminal().output().find(c.shown), std::string::npos)
          << module_.terminal().output();
    }
    // No key may be left over: the program asked for exactly as many acknowledgements as the case
    // supplies.
    EXPECT_EQ(module_.terminal().keys_left(), 0u);
  }
}

// Covers both ends of the terminal range, 0 and 31, and the choice of screen access: 0, 1 and 2
// are kept as requested, while a request of 7 becomes 3 in memory.
TEST_F(ProgramInitTest, LoadsTheStationRecordOfTheTerminalNumber) {
  struct Case {
    int16_t terminal;
    uint8_t requested;  // screen-access byte on disk
    uint8_t chosen;     // in memory after loading
  };
  const Case cases[] = {{0, 0, 0}, {31, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "terminal " << c.terminal << " access " << int(c.requested));
    station_config() = StationConfig{};
    startup_state().terminal_number = c.terminal;
    config_.stations.clear();
    config_.stations[c.terminal] = xterm_record();
    config_.stations[c.terminal].screen_access = c.requested;
    // Makes terminal 0's record unusable, so that reading it in place of the requested terminal's
    // record would show up as a failure.
    if (c.terminal != 0) config_.stations[0].description = "UNDEFINED";
    write_config();

    EXPECT_EQ(load_station_configuration(), 0);
    EXPECT_EQ(station_config().loaded, 1);
    // The expected record is the complete image with just the access byte replaced, so a stray
    // change to another byte is caught too.
    uint8_t expected[kStationRecordLength];
    fill_xterm_station_record(expected);
    expected[station::kScreenAccess] = c.chosen;
    EXPECT_EQ(std::memcmp(station_config().record, expected, kStationRecordLength), 0);
    // The video attribute table takes the first byte of each sequence.
    EXPECT_EQ(screen_state().video_attributes[2], '\x1b');
    // Loaded once: a changed file is not read again.
    std::remove(config_path().c_str());
    // The file is gone by now, so a result of 0 can only come from the record already in memory.
    EXPECT_EQ(load_station_configuration(), 0);
    station_config().loaded = 0;
    station_config().record[station::kScreenAccess] = 0;  // console output for the next case
  }
}

// With AUSER unset the file is looked for in the current directory. The copy in the module's
// directory is removed, so a load from there could not pass unnoticed.
TEST_F(ProgramInitTest, ConfigurationFileInTheCurrentDirectoryWithoutAuser) {
  TempDir current;
  ASSERT_EQ(write_config_file(current.path(), config_), 0);
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(current.path().c_str()), 0);
  unsetenv("AUSER");
  std::remove(config_path().c_str());  // only the current directory has one

  EXPECT_EQ(load_station_configuration(), 0);
  EXPECT_EQ(station_config().loaded, 1);
  EXPECT_STREQ(station_text(station::kDescription), xterm_station::kDescription);

  // Go back before the temporary directory is removed at the end of the test, and restore AUSER,
  // through which later steps find the module's files.
  ASSERT_EQ(chdir(saved), 0);
  setenv("AUSER", module_.directory().c_str(), 1);
}

// A terminal that lets the other station go: the first look at the
// keyboard while the file is locked closes the handle that holds it.
class ReleasingTerminal : public VirtualTerminal {
 public:
  // The handle that keeps the file locked, or -1 when there is none to close.
  int16_t holder = -1;
  int looks = 0;
  int read_byte(int timeout_ms) override {
    // A timeout of 0 is a look that does not wait. Only such a look releases the file, and setting
    // holder to -1 makes it happen once, so looks ends at 1.
    if (timeout_ms == 0 && holder >= 0) {
      ++looks;
      sys_close(holder);
      holder = -1;
    }
    return VirtualTerminal::read_byte(timeout_ms);
  }
};

// The exclusive open makes the loader meet a locked file. It shows its notice, looks at the
// keyboard once, which frees the file, and then loads the record with no key pressed.
TEST_F(ProgramInitTest, LockedConfigurationFileIsWaitedFor) {
  ReleasingTerminal terminal;
  install_terminal_device(&terminal);
  char name[256];
  std::snprintf(name, sizeof name, "%s", config_path().c_str());
  ASSERT_EQ(sys_open(name, kOpenExclusive, &terminal.holder), 0);

  EXPECT_EQ(load_station_configuration(), 0);
  EXPECT_EQ(station_config().loaded, 1);
  EXPECT_EQ(terminal.looks, 1);
  EXPECT_EQ(terminal.output(),
            "\r\n\aThe UTCONFIG.DAT file is locked. Another station may be"
            "\r\nusing Utility Program 2, Specify Station. Processing"
            "\r\nwill continue as soon as the file is unlocked."
            "\r\n         Press 'Q' to Quit\r\n");
  // The fixture's terminal must be installed again before the local one is destroyed, or the
  // device pointer would refer to a dead object.
  install_terminal_device(&module_.terminal());
}

using ProgramInitDeathTest = ProgramInitTest;

// Q ends the process, so the wait runs in a child process. The name ending in DeathTest makes
// GoogleTest run the suite ahead of the others.
TEST_F(ProgramInitDeathTest, QuitWhileTheConfigurationFileIsLocked) {
  char name[256];
  std::snprintf(name, sizeof name, "%s", config_path().c_str());
  // The child exits with 3 if it cannot lock the file and with 4 if the load returns, so only
  // quitting gives the expected 0. The text is matched against stderr, which is why the child uses
  // a terminal that writes there. In "xq" the x is passed over and the small q quits.
  EXPECT_EXIT(
      {
        static StderrKeysTerminal terminal;
        install_terminal_device(&terminal);
        int16_t holder = -1;
        if (sys_open(name, kOpenExclusive, &holder) != 0) std::exit(3);
        terminal.type("xq");  // any other key waits on
        load_station_configuration();
        std::exit(4);
      },
      ::testing::ExitedWithCode(0), "Press 'Q' to Quit");
}

// Month 13, an empty date and 30 February are replaced. 29 February 1996 stays, as 1996 is a leap
// year, and 01.02.03 shows that dots are accepted as separators.
TEST_F(ProgramInitTest, InvalidWorkingDateIsReplacedByTheSystemDate) {
  struct Case {
    const char* working_date;
    bool replaced;
  };
  const Case cases[] = {
      {"13/01/95", true}, {"", true}, {"02/30/95", true},
      {"02/29/96", false}, {"06/15/95", false}, {"01.02.03", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working_date);
    station_config() = StationConfig{};
    config_.stations[0].working_date = c.working_date;
    // An old update date, so that finding today's date afterwards proves it was written in this
    // run.
    config_.stations[0].last_update_date = "01/01/90";
    write_config();
    const std::vector<uint8_t> before = file_bytes(config_path());
    // Program 0 is not asked for an authorization code, so the run needs no keys.
    program().number = 0;  // no authorization

    EXPECT_EQ(run(), "RAN");
    EXPECT_EQ(program().result, 0);
    const std::vector<uint8_t> after = file_bytes(config_path());
    if (c.replaced) {
      const std::string today = system_date();
      EXPECT_EQ(station_text(station::kWorkingDate), today);
      EXPECT_EQ(station_text(station::kLastUpdateDate), today);
      EXPECT_EQ(record_text(after, 1, station::kWorkingDate), today);
      EXPECT_EQ(record_text(after, 1, station::kLastUpdateDate), today);
      // Nothing else of the record changes on disk.
      std::vector<uint8_t> expected = before;
      // Nine bytes are the eight characters and the closing zero. The offset skips record 0 to
      // reach terminal 0's record.
      std::memcpy(expected.data() + kConfigRecordLength + station::kWorkingDate, today.c_str(), 9);
      std::memcpy(expected.data() + kConfigRecordLength + station::kLastUpdateDate, today.c_str(), 9);
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_EQ(station_text(station::kWorkingDate), std::string(c.working_date));
      // A valid date must leave the file as it was, including the old last update date.
      EXPECT_EQ(after, before);
    }
  }
}

// Calls refresh_working_date with 0, which skips the work when the record in memory already
// carries today's update date. The steps build on each other, so their order matters.
TEST_F(ProgramInitTest, RefreshWithoutAlwaysOnlyOncePerDay) {
  ASSERT_EQ(load_station_configuration(), 0);
  const std::string today = system_date();

  // Updated today already: the file is not touched.
  std::memcpy(station_config().record + station::kLastUpdateDate, today.c_str(), 9);
  // With the file removed, a result of 0 without a message shows that it was not needed.
  std::remove(config_path().c_str());
  EXPECT_EQ(refresh_working_date(0), 0);
  EXPECT_FALSE(message_pending());

  // Otherwise the record is rewritten; without a file that fails with 1.
  std::memcpy(station_config().record + station::kLastUpdateDate, "01/01/90", 9);
  EXPECT_EQ(refresh_working_date(0), 1);
  EXPECT_TRUE(module_.message_shown(136, 1)) << module_.message_line();
  module_.clear_message();

  // The record on disk keeps the screen access the station asks for; the
  // method chosen for this machine stays in memory.
  config_.stations[0].screen_access = 7;
  write_config();
  station_config().record[station::kScreenAccess] = 3;
  // Disk holds 7 and memory holds 3 at this point. Today's date can reach the new file only if
  // this call writes it, so the failed call before must not have counted as today's update.
  EXPECT_EQ(refresh_working_date(0), 0);
  const std::vector<uint8_t> after = file_bytes(config_path());
  EXPECT_EQ(record_text(after, 1, station::kWorkingDate), today);
  EXPECT_EQ(after[kConfigRecordLength + station::kScreenAccess], 7);
  EXPECT_EQ(station_text(station::kWorkingDate), today);
  EXPECT_EQ(station_byte(station::kScreenAccess), 3);
  station_config().record[station::kScreenAccess] = 0;
}

TEST_F(ProgramInitTest, InitialisesTheProgramsContext) {
  // The digits of program 22's code are queued first; init_program stops at the prompt for them
  // before it returns.
  module_.terminal().type("54321\r");
  EXPECT_EQ(run(), "RAN");
  EXPECT_EQ(program().result, 0);
  EXPECT_EQ(station_config().loaded, 1);
  EXPECT_EQ(message_cache().loaded, 1);
  EXPECT_NE(find_cached_message(62), nullptr);
  // After initialisation no screen format file is open, shown by -1, and the report destination
  // holds 0xFF.
  EXPECT_EQ(format_state().screen.file_handle, -1);
  EXPECT_EQ(format_state().report.destination, 0xFF);
  EXPECT_STREQ(program_identity().company_code, "01");
  EXPECT_STREQ(company_text(company_field::kCode), "01");
  EXPECT_STREQ(company_text(company_field::kName), "First Company");
  EXPECT_STREQ(company_text(company_field::kModuleTitle), "Payroll");
}

// Five positions are open for the code; a further key beeps and is dropped, so "543219" still
// counts as 54321. F1 shows help only as the first key. In "5, F1, 4321" it takes the second
// position, 4, 3 and 2 fill the rest, the 1 beeps, and the number is wrong. A wrong code leads to
// the module menu with message 22.
TEST_F(ProgramInitTest, AuthorizationCodeOfTheProgram) {
  struct Case {
    const char* name;
    const char* keys;
    const char* next;     // what the program named, "RAN" when it went on
    int bells;
    bool help;
    bool message_22;
  };
  const Case cases[] = {
      {"exact digits", "54321\r", "RAN", 0, false, false},
      {"a sixth key only beeps", "543219\r", "RAN", 1, false, false},
      {"a seventh beeps again", "5432199\r", "RAN", 2, false, false},
      {"F1 first shows help", "\x1bOP\r54321\r", "RAN", 0, true, false},
      {"wrong number", "12345\r", "QXPR0002.OVR", 0, false, true},
      {"too few digits", "5432\r", "QXPR0002.OVR", 0, false, true},
      {"nothing typed", "\r", "QXPR0002.OVR", 0, false, true},
      {"F1 after a digit counts as a key", "5\x1bOP4321\r", "QXPR0002.OVR", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    station_config() = StationConfig{};
    module_.clear_message();
    module_.terminal().clear_output();
    // The terminal's bell count runs on through the cases, so each case compares the difference.
    const int bells_before = module_.terminal().bells();
    module_.terminal().type(c.keys);

    const std::string next = run();
    EXPECT_NE(next.find(c.next), std::string::npos) << next;
    EXPECT_EQ(module_.terminal().keys_left(), 0u);
    const std::string& out = module_.terminal().output();
    EXPECT_NE(out.find("Enter Company 01's Authorization For Program QXPR22:"), std::string::npos);
    EXPECT_EQ(out.find("54321"), std::string::npos) << "the code is echoed as X";
    // Message 22 comes with a bell of its own.
    EXPECT_EQ(module_.terminal().bells() - bells_before, c.bells + (c.message_22 ? 1 : 0));
    // Both sides are truth values: the help text must appear in the F1 case and must be absent in
    // the others.
    EXPECT_EQ(out.find("Type the company's code.") != std::string::npos, c.help);
    EXPECT_EQ(module_.message_shown(0, 22), c.message_22) << module_.message_line();
    if (!c.message_22) {
      EXPECT_EQ(module_.terminal().row(22), std::string(80, ' '));
    }
  }
}

// No keys are queued, since none of these runs may show the prompt. Company 00 leaves the
// company's code and name empty, and UTIL gets company 00 even though the table assigns it 01.
TEST_F(ProgramInitTest, ProgramsThatAreNeverAskedForACode) {
  struct Case {
    const char* name;
    const char* module;
    uint8_t number;
    const char* company;  // for terminal 0 in the application table
    const char* company_code;
    const char* company_name;
  };
  const Case cases[] = {
      {"program 0, the module menu", "QXPR", 0, "01", "01", "First Company"},
      {"company 00", "QXPR", 22, "00", "", ""},
      {"module UTIL", "UTIL", 2, "01", "00", "Pellam Systems, Inc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    station_config() = StationConfig{};
    // Both modules are listed with the case's company, so the differing results come from the
    // module and number, not from a missing table entry.
    ASSERT_EQ(write_application_table(module_.directory(),
                                      {ApplicationModule::all_terminals("QXPR", c.company),
                                       ApplicationModule::all_terminals("UTIL", c.company)}),
              0);
    module_.terminal().clear_output();
    program().module = c.module;
    program().number = c.number;

    EXPECT_EQ(run(), "RAN");
    EXPECT_EQ(program().result, 0);
    EXPECT_EQ(module_.terminal().output().find("Authorization"), std::string::npos);
    EXPECT_STREQ(company_text(company_field::kCode), c.company_code);
    EXPECT_STREQ(company_text(company_field::kName), c.company_name);
  }
  EXPECT_STREQ(program_identity().company_code, "00");  // UTIL, whatever the table says
}

// Function numbers share the authorization table with the programs: 100 and 104 have codes and
// prompt by name, 101 has none and passes unasked. A number above 104 gives 22, and a company
// without a file gives 66.
TEST_F(ProgramInitTest, CheckAuthorizationOfFunctionsAndFailures) {
  struct Case {
    const char* name;
    const char* company;
    int16_t number;
    const char* keys;
    int16_t result;
    const char* prompt;  // "" none shown
    const char* row_22;  // after the check
  };
  const Case cases[] = {
      {"Clear", "01", 100, "2468\r", 0, "Enter Company 01's Authorization For Clear:",
       "Clear Selected."},
      {"System Manager", "01", 104, "1357\r", 0, "Enter Company 01's Authorization For System Manager:",
       ""},
      {"Purge has no code", "01", 101, "", 0, "", ""},
      {"above 104", "01", 105, "", 22, "", ""},
      {"no company file", "07", 22, "", 66, "", ""},
  };
  // check_authorization is called directly here, without init_program, so the station record has
  // to be loaded first.
  ASSERT_EQ(load_station_configuration(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    module_.terminal().clear_output();
    // "Clear Selected." stays on row 22 after its case and would spoil the check of the next one.
    clear_line(22);
    module_.terminal().type(c.keys);
    EXPECT_EQ(check_authorization("QXPR", c.company, c.number), c.result);
    EXPECT_EQ(module_.terminal().keys_left(), 0u);
    const std::string& out = module_.terminal().output();
    if (c.prompt[0] == 0) {
      EXPECT_EQ(out.find("Authorization"), std::string::npos);
    } else {
      EXPECT_NE(out.find(c.prompt), std::string::npos) << out;
    }
    // The terminal returns a full row of 80 columns, so the expected text is padded with blanks.
    std::string row = c.row_22;
    row.resize(80, ' ');
    EXPECT_EQ(module_.terminal().row(22), row);
  }
}

TEST_F(ProgramInitTest, CompanyRecord) {
  struct Case {
    const char* module;
    const char* company;
    int16_t result;
    const char* code;
    const char* name;
  };
  const Case cases[] = {
      {"QXPR", "01", 0, "01", "First Company"},
      {"QXPR", "00", 0, "", ""},
      {"UTIL", "01", 0, "00", "Pellam Systems, Inc."},  // no UTIL company file exists
      {"QXPR", "05", 1, "", ""},                         // file not found
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module << " " << c.company);
    // Filled with x so that bytes left from before are noticed: the code and name must come out
    // right, or empty, even when the load fails with 1.
    std::memset(company_record_area().record, 'x', kCompanyRecordSize);
    EXPECT_EQ(load_company_record(c.module, c.company), c.result);
    EXPECT_STREQ(company_text(company_field::kCode), c.code);
    EXPECT_STREQ(company_text(company_field::kName), c.name);
  }
}

}  // namespace
