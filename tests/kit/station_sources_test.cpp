// The station configuration, application table and company file sources:
// the installation's own sources compile and the system reads what they
// say (station records through the program initialisation and the key
// table, company records through load_company_record); the mistakes a
// person makes in them are reported on their line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/navigation.h"
#include "control/program_init.h"
#include "control/startup.h"
#include "forms/key_table.h"
#include "kit_build.h"
#include "kit_setup.h"
#include "scoped_variable.h"
#include "source_compilers.h"
#include "station_fixture.h"
#include "system/bytes.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/station_startup_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Checks the configuration compilers from two sides. The fixture tests build these five sources
// into a temporary installation and read the result back, either through the run-time routines,
// with AUSER naming the installation, or as raw bytes of the .DAT files. The other tests hand a
// source held in memory to one compiler and compare the reported problems, or the bytes written,
// with what is expected. The run-time routines work on process-wide areas (station configuration,
// startup state, program identity, company record), so a test that fills them clears them again at
// its end.
const char* const kOwnSources[] = {"UTCONFIG.toml", "UTAPPLTB.toml", "QXPR01DS.toml",
                                   "QXGL01DS.toml", "QXAR01DS.toml"};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector and no error, so the tests assert the size before they index into the result.
std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// AUSER for the lifetime of the object.
struct UserDirectory : ScopedVariable {
  explicit UserDirectory(const std::string& directory) : ScopedVariable("AUSER", directory) {}
};

// The sources of this test's kind, copied from data/, built into an
// installation.
class BuiltSources : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests themselves need not
  // check that the build succeeded.
  void SetUp() override {
    fs::create_directories(dir_.file("src"));
    for (const char* name : kOwnSources) {
      // The sources are copied by name, so a further file added to data/ takes no part here until
      // it is listed in kOwnSources.
      fs::copy_file(std::string(QX_DATA_DIR) + "/" + name, dir_.file("src/") + name);
    }
    SourceProblems problems;
    kit_prepare_process();
    // A failed build shows its first recorded problem. The list is tested first because front() on
    // an empty container is undefined.
    ASSERT_TRUE(build_installation(dir_.file("src"), installation(), &problems))
        << (problems.empty() ? "" : SourceProblems::line_of(problems.all().front()));
  }
  // The trailing slash is needed: the tests append file names such as "UTCONFIG.DAT" directly to
  // this string.
  std::string installation() const { return dir_.file("inst/"); }

  // googletest makes a new fixture object for each test, so each one builds in its own directory.
  // Objects local to a test body, the AUSER setting among them, are gone before this member is
  // destroyed.
  TempDir dir_;
};

// Loads the station record of station n (terminal number n - 1) the way
// a program does.
void load_station(int station) {
  // Blank the record first, so that values left by the station loaded before cannot satisfy the
  // checks on this one.
  station_config() = StationConfig{};
  // Stations count from 1 and terminals from 0: station 25 loads as terminal 24. This must come
  // before the load, which takes no argument and so depends on the number set here.
  startup_state().terminal_number = static_cast<int16_t>(station - 1);
  // ASSERT_ needs a function returning void, and it leaves this helper only: the calling test goes
  // on with its next line after a failure.
  ASSERT_EQ(load_station_configuration(), 0);
  ASSERT_EQ(station_config().loaded, 1);
}

// One key as it arrives from the terminal, a zero-terminated string, and the code read_key() must
// give for it.
struct KeySequence {
  const char* bytes;
  int16_t code;
};

// What real xterms and VT100s send, key by key.
const KeySequence kXtermKeys[] = {
    {"\x1b[A", kKeyUp},    {"\x1b[B", kKeyDown},    {"\x1b[D", kKeyLeft},  {"\x1b[C", kKeyRight},
    {"\x1bOP", kKeyF1},    {"\x1bOQ", kKeyF2},      {"\x1bOR", kKeyF3},    {"\x1bOS", kKeyF4},
    {"\x1b[15~", kKeyF5},  {"\x1b[17~", kKeyF6},    {"\x1b[18~", kKeyF7},  {"\x1b[19~", kKeyF8},
    {"\x1b[20~", kKeyF9},  {"\x1b[3~", kKeyDelete}, {"\x7f", kKeyBackspace}, {"\x1b", kKeyEsc},
};
// The byte 0x7F is Delete here but Backspace in the xterm table, and Backspace sends 0x08 instead.
// The same byte must therefore decode by the station's own terminal kind, not by one fixed table.
const KeySequence kVt100Keys[] = {
    {"\x1b[A", kKeyUp},   {"\x1b[B", kKeyDown},   {"\x1b[D", kKeyLeft},     {"\x1b[C", kKeyRight},
    {"\x1bOP", kKeyF1},   {"\x1bOS", kKeyF4},     {"\x1b[20~", kKeyF9},     {"\x7f", kKeyDelete},
    {"\b", kKeyBackspace}, {"\x1b", kKeyEsc},
};

// For each chosen station, loads its record, compares the screen settings, then types the keys of
// its terminal and reads them back through the key table made from that record.
TEST_F(BuiltSources, EveryStationReadsItsTerminalKind) {
  StationFixture station;
  UserDirectory auser(installation());
  struct Case {
    int station;
    const char* description;
    uint8_t screen_access;      // as loaded: 0 console, 2 colour memory
    const char* normal;         // first attribute sequence
    const char* flag16;
    // 0xB3 and 0xDA are the single vertical line and the top left corner in the PC character set
    // (code page 437). The VT100 kind draws with plain ASCII instead.
    uint8_t vertical_line;
    uint8_t top_left;
    // A pointer and a count, because the two key tables differ in length: 16 entries for the xterm
    // and 10 for the VT100.
    const KeySequence* keys;
    size_t key_count;
  };
  // Stations 24 and 25 sit on either side of a change of terminal kind, so a range that ends one
  // station early or late shows up here. Stations 1 and 32 are the ends of the whole range.
  const Case cases[] = {
      {1, "OFFICE STATION 01", 0, "\x1b[0m", "\x1b[1;37;44m", 0xB3, 0xDA, kXtermKeys,
       std::size(kXtermKeys)},
      {24, "OFFICE STATION 24", 0, "\x1b[0m", "\x1b[1;37;44m", 0xB3, 0xDA, kXtermKeys,
       std::size(kXtermKeys)},
      {25, "VT100 STATION 25", 0, "\x1b[0m", "", '|', '+', kVt100Keys, std::size(kVt100Keys)},
      {32, "PC COLOUR STATION 32", 2, "\x07", "\x1f", 0xB3, 0xDA, kXtermKeys,
       std::size(kXtermKeys)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "station " << c.station);
    load_station(c.station);
    EXPECT_STREQ(station_text(station::kDescription), c.description);
    EXPECT_EQ(station_byte(station::kScreenAccess), c.screen_access);
    // For station 32 the sequence is a single video attribute byte, not an escape sequence: 0x07
    // is light grey on black. It is not zero, so the string comparison still works.
    EXPECT_STREQ(station_attribute_sequence(0), c.normal);
    // Index 0 is the normal attribute and the flags follow in order of their bit: 1, 2, 4, 8, 16,
    // 32 at 1 to 6. Flag 16 is therefore at 5. For the PC station, 0x1F is bright white on blue,
    // the same colours as ESC [1;37;44m.
    EXPECT_STREQ(station_attribute_sequence(5), c.flag16);
    EXPECT_EQ(station_byte(station::kVerticalLine), c.vertical_line);
    EXPECT_EQ(station_byte(station::kTopLeft), c.top_left);
    EXPECT_STREQ(station_text(station::kWorkingDate), "12/31/96");
    // ESC [ row ; column H, counted from 1.
    EXPECT_STREQ(station_text(station::kCursorPrefix), "\x1b[");
    // The offset of 1 turns a row counted from 0 into the terminal's count: row 0 is sent as 1.
    EXPECT_EQ(station_byte(station::kRowOffset), 1);
    EXPECT_EQ(station_byte(station::kRowFirst), 'Y');
    // Each key's bytes, typed, come out of the key table as that key.
    for (size_t k = 0; k < c.key_count; ++k) {
      station.terminal().type(c.keys[k].bytes);
      EXPECT_EQ(read_key(), c.keys[k].code) << "key " << k;
      // Nothing may be left over. A decoder that stopped too soon on ESC [ A would report Esc and
      // leave "[A" to be read as two more keys.
      EXPECT_EQ(station.terminal().keys_left(), 0u) << "key " << k;
    }
    // A plain character stays itself.
    station.terminal().type("A");
    // "A" is also the last byte of the Up sequence, so this shows that it counts as part of a key
    // only after its prefix.
    EXPECT_EQ(read_key(), 'A');
  }
  // The configuration and terminal number belong to the process, not to the fixture, and would
  // otherwise carry over into later tests.
  station_config() = StationConfig{};
  startup_state().terminal_number = 0;
}

// Reads the printer records straight from the file, so the offsets below fix its layout as well as
// its contents.
TEST_F(BuiltSources, PrinterRecordsHoldTheControlStrings) {
  const std::vector<uint8_t> file = file_bytes(installation() + "UTCONFIG.DAT");
  // Printer records follow the 33 station records, 810 bytes each: printer 1 starts at 34 * 810 =
  // 27540. The string ends at the first zero byte, so an unused control string reads as "".
  const auto text = [&](int printer, size_t offset) {
    return std::string(reinterpret_cast<const char*>(file.data() + (printer + 33) * 810 + offset));
  };
  // Must stay ahead of the calls to text(), which does no bounds check of its own. The size is 41
  // * 810 = 33210 bytes.
  ASSERT_EQ(file.size(), (33 + 8) * 810u);  // records 0 to 32, printers 0 to 7
  EXPECT_EQ(text(1, 0), "Office report printer");
  EXPECT_EQ(text(1, 25), "");                 // plain text: compressed sends nothing
  EXPECT_EQ(text(2, 25), "\x0f");             // condensed on
  EXPECT_EQ(text(2, 175), "\x12");            // and off
  // The start strings lie from offset 25, 15 bytes for each mode: 14 characters and a zero. Mode 6
  // is at 25 + 90 = 115. Ten modes fill 150 bytes, which puts the end strings at 175.
  EXPECT_EQ(text(2, 25 + 15 * 6), "\x1bW1");  // mode 6, double width
  EXPECT_EQ(text(3, 25), "\x1b(s16.66H");
  // The literal is split because E is a hexadecimal digit: written in one piece, the compiler
  // would take \x1bE as a single escape. Mode 9 ends at offset 175 + 135 = 310.
  EXPECT_EQ(text(3, 175 + 15 * 9), "\x1b" "E");
}

// Follows the path a program takes: the application table gives the company for the module and
// station, and the company record is then loaded for that module.
TEST_F(BuiltSources, CompanyFilesAndApplicationTable) {
  StationFixture station;
  UserDirectory auser(installation());
  struct Case {
    const char* module;
    const char* title;
  };
  const Case cases[] = {{"QXPR", "Payroll"}, {"QXGL", "General Ledger"},
                        {"QXAR", "Accounts Receivable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    // Every station works with company 01 in the module.
    startup_state().terminal_number = 31;
    std::snprintf(program_identity().module_code, sizeof program_identity().module_code, "%s",
                  c.module);
    // Two characters and the closing zero. The question marks make sure that "01" was really
    // written by the call.
    char company[3] = "??";
    EXPECT_EQ(station_company(c.module, company), 0);
    EXPECT_STREQ(company, "01");

    ASSERT_EQ(load_company_record(c.module, "01"), 0);
    EXPECT_STREQ(company_text(company_field::kCode), "01");
    EXPECT_STREQ(company_text(company_field::kName), "Maple Street Hardware Co.");
    EXPECT_STREQ(company_text(company_field::kAddress), "418 Maple Street");
    // The title is the one expected text that differs between the three modules, so it shows that
    // the record came from the right module's file.
    EXPECT_STREQ(company_text(company_field::kModuleTitle), c.title);
  }
  startup_state().terminal_number = 0;
  program_identity() = ProgramIdentity{};
  company_record_area() = CompanyRecordArea{};

  // The payroll programs 0 to 27 and 50 to 58 are there, from path index 2
  // (the programs directory); the Delete function asks for its code.
  const std::vector<uint8_t> file = file_bytes(installation() + "QXPR01DS.DAT");
  // Three records of 216 bytes: record 0, then the programs, then the authorization codes.
  ASSERT_EQ(file.size(), 3 * 216u);
  const uint8_t* programs = file.data() + 216;
  // One byte for each program, indexed by its number, holding its path index. The numbers tested
  // lie on both sides of the range ends (27 and 28, 49 and 50, 58 and 59); a program outside the
  // ranges holds 0.
  for (int n : {0, 22, 25, 26, 27, 50, 58}) EXPECT_EQ(programs[n], 2) << "program " << n;
  for (int n : {28, 49, 59, 99}) EXPECT_EQ(programs[n], 0) << "program " << n;
  const uint8_t* codes = file.data() + 2 * 216;
  // Codes are two bytes each, high byte first, so entry n is at 2 * n. Programs use entries up to
  // 99 and the Delete function has entry 102, at byte 204 of the record. A program without a code
  // holds 0.
  EXPECT_EQ(get_be16(codes + 2 * 102), 4321);
  EXPECT_EQ(get_be16(codes + 2 * 22), 0);
}

// One source compiled alone into a fresh directory; the problems' lines.
std::vector<std::string> problems_of(const char* name, const std::string& text,
                                     bool (*compile)(SourceReader&, const BuildTarget&)) {
  TempDir out;
  SourceProblems problems;
  // The reader is built on this document and reports into problems, so both are declared first and
  // outlive it.
  SourceDocument document;
  // The name serves as the label in the messages; the text itself comes from memory. A text that
  // does not load skips the compiler, and what was reported up to then is returned.
  if (document.load_text(text, std::string("data/") + name, &problems)) {
    SourceReader reader(document, &problems);
    BuildTarget target;
    target.output = out.path();
    target.installation = out.path();
    kit_prepare_process();
    // The result is not used: the tests judge by the list of problems, which is empty for a good
    // source.
    compile(reader, target);
  }
  std::vector<std::string> lines;
  for (const SourceProblem& p : problems.all()) lines.push_back(SourceProblems::line_of(p));
  return lines;
}

// A small station configuration with one terminal kind, line by line, so
// that the cases below can name the line of their mistake.
std::string config_source(const std::string& terminal_extra, const std::string& stations,
                          const std::string& keys_extra = "") {
  // The numbers at the right are lines of the generated source, not of this code; the attributes
  // and lines tables each take two literals but one source line. Both extras must be exactly one
  // line with its newline. Callers with nothing to add pass "#\n", a TOML comment, since an empty
  // string would move all the lines after it up by one.
  return "working_date = \"06/28/96\"\n"                              // 1
         "[terminals.plain]\n"                                        // 2
         "screen_access = \"console\"\n"                              // 3
         "fill = \".\"\n"                                             // 4
         "attributes = { normal = \"\\u001b[0m\", flag1 = \"\\u001b[0;1m\", flag2 = \"\", "
         "flag4 = \"\", flag8 = \"\\u001b[7m\", flag16 = \"\", flag32 = \"\" }\n"  // 5
         "cursor = { prefix = \"\\u001b[\", separator = \";\", suffix = \"H\" }\n"  // 6
         "lines = { vertical = \"|\", horizontal = \"-\", top_left = \"+\", top_right = \"+\", "
         "bottom_right = \"+\", bottom_left = \"+\" }\n"             // 7
         + terminal_extra +                                           // 8
         "[terminals.plain.keys]\n"                                   // 9
         "up = \"\\u001b[A\"\ndown = \"\\u001b[B\"\nleft = \"\\u001b[D\"\nright = \"\\u001b[C\"\n"
         "f1 = \"\\u001bOP\"\nf2 = \"\\u001bOQ\"\nf3 = \"\\u001bOR\"\nf4 = \"\\u001bOS\"\n"
         "f5 = \"\\u001b[15~\"\nf6 = \"\\u001b[17~\"\nf7 = \"\\u001b[18~\"\nf8 = \"\\u001b[19~\"\n"
         "f9 = \"\\u001b[20~\"\ndelete = \"\\u001b[3~\"\nbackspace = \"\\u007f\"\n"  // 10-24
         "esc = \"\\u001b\"\n"                                        // 25
         + keys_extra +                                               // 26
         "[printer_kinds.plain]\n"                                    // 27
         "[[printers]]\nnumber = 1\nkind = \"plain\"\nname = \"P1\"\n"  // 28-31
         + stations;                                                  // 32-
}

const char kOneStation[] =
    "[[stations]]\nfirst = 1\nlast = 32\nterminal = \"plain\"\ndescription = \"S{station}\"\n";

// The base for the cases below: since this text gives no problems, those reported there come from
// the change each case makes. It also shows that Esc may be a lone ESC although the other
// sequences begin with it.
TEST(StationSources, ASmallSourceCompiles) {
  EXPECT_EQ(problems_of("UTCONFIG.toml", config_source("#\n", kOneStation, "#\n"),
                        compile_config_source),
            std::vector<std::string>{});
}

TEST(StationSources, MistakesAreReportedOnTheirLine) {
  struct Case {
    const char* name;
    std::string source;
    std::string problem;
  };
  const Case cases[] = {
      {"unknown terminal kind",
       config_source("#\n", "[[stations]]\nfirst = 1\nlast = 4\nterminal = \"xterm\"\ndescription = \"S\"\n", "#\n"),
       "data/UTCONFIG.toml:35: stations[1].terminal: there is no terminal kind \"xterm\" under [terminals]"},
      {"stations overlap",
       config_source("#\n", std::string(kOneStation) +
                                "[[stations]]\nfirst = 5\nterminal = \"plain\"\ndescription = \"T\"\n",
                     "#\n"),
       "data/UTCONFIG.toml:37: stations[2]: station 5 is already set up by stations[1]"},
      {"last before first",
       config_source("#\n", "[[stations]]\nfirst = 9\nlast = 4\nterminal = \"plain\"\ndescription = \"S\"\n", "#\n"),
       "data/UTCONFIG.toml:34: stations[1].last: the stations run from 9 to 4: the last comes before the first"},
      {"station 33",
       config_source("#\n", "[[stations]]\nfirst = 33\nterminal = \"plain\"\ndescription = \"S\"\n", "#\n"),
       "data/UTCONFIG.toml:33: stations[1].first: 33 is outside 1 to 32"},
      {"description too long",
       config_source("#\n", "[[stations]]\nfirst = 1\nterminal = \"plain\"\n"
                            "description = \"ACCOUNTS PAYABLE STATION {station}\"\n", "#\n"),
       "data/UTCONFIG.toml:35: stations[1].description: \"ACCOUNTS PAYABLE STATION 01\" is 27 characters long; at most 24 fit"},
      {"working date",
       config_source("#\n", "[[stations]]\nfirst = 1\nterminal = \"plain\"\ndescription = \"S\"\n"
                            "working_date = \"02/30/96\"\n", "#\n"),
       "data/UTCONFIG.toml:36: stations[1].working_date: \"02/30/96\" is not a date written MM/DD/YY (or MM.DD.YY for the years 2000 to 2099)"},
      {"sequence too long",
       config_source("clear_screen = \"\\u001b[H\\u001b[2J\\u001b[H\\u001b[2J\\u001b[H\\u001b[2J\\u001b[H\\u001b[2J\"\n",
                     kOneStation, "#\n"),
       "data/UTCONFIG.toml:8: terminals.plain.clear_screen: \"\x1b[H\x1b[2J\x1b[H\x1b[2J\x1b[H\x1b[2J\x1b[H\x1b[2J\" is 28 characters long; at most 24 fit"},
      {"a key the table can never decode",
       config_source("#\n", kOneStation, "#\n").replace(
           config_source("#\n", kOneStation, "#\n").find("f6 = \"\\u001b[17~\""), 17,
           "f6 = \"\\u001b[1\"  "),
       "data/UTCONFIG.toml:20: terminals.plain.keys.f7: the sequence begins with the sequence of the key f6, so this key can never be typed"},
      {"unknown key name", config_source("#\n", kOneStation, "home = \"\\u001b[H\"\n"),
       "data/UTCONFIG.toml:26: terminals.plain.keys.home: this key is not known here (a typing mistake?)"},
      {"direct access with a text attribute",
       config_source("#\n", kOneStation, "#\n")
           .replace(config_source("#\n", kOneStation, "#\n").find("\"console\""), 9, "\"colour\" "),
       "data/UTCONFIG.toml:5: terminals.plain.attributes.normal: a station with direct screen access needs the PC video attribute here, a number such as 0x1F, not a text"},
      {"printer mode 10",
       config_source("#\n", kOneStation, "#\n") + "[printer_kinds.laser.modes]\n10 = { start = \"x\" }\n",
       "data/UTCONFIG.toml:38: printer_kinds.laser.modes.10: the printer modes are numbered 0 (compressed) to 9"},
      {"control string too long",
       config_source("#\n", kOneStation, "#\n") +
           "[printer_kinds.laser.modes]\n0 = { start = \"\\u001b(s16.66H\\u001b(s10H\" }\n",
       "data/UTCONFIG.toml:38: printer_kinds.laser.modes.0.start: \"\x1b(s16.66H\x1b(s10H\" is 15 characters long; at most 14 fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = problems_of("UTCONFIG.toml", c.source, compile_config_source);
    ASSERT_FALSE(lines.empty());
    bool found = false;
    // One match is enough here, because one change can upset several keys: with f6 cut to ESC [1,
    // the sequences of f5, f7 and f8 all begin with it. The whole line must match, with file, line
    // number, key path and wording.
    for (const std::string& line : lines) found = found || line == c.problem;
    EXPECT_TRUE(found) << "got:\n" << testing::PrintToString(lines);
  }
}

TEST(ApplicationSources, MistakesAreReportedOnTheirLine) {
  struct Case {
    const char* name;
    const char* source;
    const char* problem;
  };
  const Case cases[] = {
      {"company code", "[[modules]]\nmodule = \"QXPR\"\ncompany = \"1\"\n",
       "data/UTAPPLTB.toml:3: modules[1].company: \"1\" is not a company code: two capital letters or digits, such as \"01\""},
      {"module code", "[[modules]]\nmodule = \"qxpr\"\ncompany = \"01\"\n",
       "data/UTAPPLTB.toml:2: modules[1].module: \"qxpr\" is not a module code: four capital letters, such as \"QXPR\""},
      {"module twice",
       "[[modules]]\nmodule = \"QXPR\"\ncompany = \"01\"\n[[modules]]\nmodule = \"QXPR\"\ncompany = \"02\"\n",
       "data/UTAPPLTB.toml:5: modules[2].module: the module QXPR is listed twice"},
      {"station 33", "[[modules]]\nmodule = \"QXPR\"\ncompany = \"01\"\nstations = { 33 = \"02\" }\n",
       "data/UTAPPLTB.toml:4: modules[1].stations.33: the stations are numbered 1 to 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines =
        problems_of("UTAPPLTB.toml", c.source, compile_application_source);
    // Stricter than the station cases: the mistake must give this one problem and no others.
    EXPECT_EQ(lines, std::vector<std::string>{c.problem});
  }
}

TEST(ApplicationSources, AStationMayWorkWithAnotherCompany) {
  TempDir out;
  SourceProblems problems;
  SourceDocument document;
  // The module's company is 01, with exceptions for station 5 and for the last station, 32.
  ASSERT_TRUE(document.load_text(
      "[[modules]]\nmodule = \"QXPR\"\ncompany = \"01\"\nstations = { 5 = \"02\", 32 = \"AB\" }\n",
      "data/UTAPPLTB.toml", &problems));
  SourceReader reader(document, &problems);
  BuildTarget target;
  target.output = out.path();
  ASSERT_TRUE(compile_application_source(reader, target));
  const std::vector<uint8_t> file = file_bytes(out.file("UTAPPLTB.DAT"));
  ASSERT_EQ(file.size(), 2 * 128u);
  const auto company = [&](int terminal) {
    // Record 1 holds the module. Its company codes start 5 bytes in, with 3 bytes for each
    // terminal: two characters and a zero. Station 5 is terminal 4, at 128 + 5 + 12 = 145.
    return std::string(reinterpret_cast<const char*>(file.data() + 128 + 5 + 3 * terminal));
  };
  EXPECT_EQ(company(0), "01");
  EXPECT_EQ(company(4), "02");
  // The neighbour of station 5 keeps the module's own company, so the exception has not spread.
  EXPECT_EQ(company(5), "01");
  EXPECT_EQ(company(31), "AB");
}

TEST(CompanySources, MistakesAreReportedOnTheirLine) {
  const std::string good =
      "[company]\n"                                  // 1
      "name = \"Maple Street Hardware Co.\"\n"       // 2
      "module_title = \"Payroll\"\n"                 // 3
      "address = [\"418 Maple Street\"]\n"           // 4
      "[[programs]]\nfirst = 0\nlast = 27\npath_index = 2\n";  // 5-8
  struct Case {
    const char* name;
    std::string source;
    const char* problem;
  };
  const Case cases[] = {
      {"name too long",
       std::string(good).replace(good.find("Maple Street Hardware Co."), 25,
                                 "Maple Street Hardware Company of Eugene"),
       "data/QXPR01DS.toml:2: company.name: \"Maple Street Hardware Company of Eugene\" is 39 characters long; at most 30 fit"},
      {"five address lines",
       std::string(good).replace(good.find("[\"418 Maple Street\"]"), 20, "[\"a\", \"b\", \"c\", \"d\", \"e\"]"),
       "data/QXPR01DS.toml:4: company.address: the address has 5 lines; at most 4 are kept"},
      {"programs overlap", good + "[[programs]]\nfirst = 20\nlast = 30\npath_index = 1\n",
       "data/QXPR01DS.toml:9: programs[2]: program 20 is already given by programs[1]"},
      {"path index 0", good + "[[programs]]\nfirst = 50\npath_index = 0\n",
       "data/QXPR01DS.toml:11: programs[2].path_index: 0 is outside 1 to 255"},
      {"code too large", good + "[authorization]\ndelete = 123456\n",
       "data/QXPR01DS.toml:10: authorization.delete: 123456 is outside 0 to 65535"},
      {"a code for the module menu", good + "[authorization.programs]\n0 = 1234\n",
       "data/QXPR01DS.toml:10: authorization.programs.0: codes are given to programs 1 to 99 (the module menu never asks for one)"},
      {"misspelt function", good + "[authorization]\ndelet = 1234\n",
       "data/QXPR01DS.toml:10: authorization.delet: this key is not known here (a typing mistake?)"},
  };
  // The unchanged source must give no problems, or the comparisons below would not isolate the one
  // mistake.
  EXPECT_EQ(problems_of("QXPR01DS.toml", good, compile_company_source), std::vector<std::string>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines =
        problems_of("QXPR01DS.toml", c.source, compile_company_source);
    EXPECT_EQ(lines, std::vector<std::string>{c.problem});
  }
}

}  // namespace
