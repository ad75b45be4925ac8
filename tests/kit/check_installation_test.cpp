// qxkit check DIR on a small installation written with the kit's writers:
// sound, it passes; with one fault planted (a damaged key index, a missing
// definitions file, a broken screen or help file) the fault's line is there
// and the exit code is 1; a directory that is no installation gives 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "application_table_writer.h"
#include "company_file_writer.h"
#include "config_file_writer.h"
#include "datafiles/key_index.h"
#include "forms/help.h"
#include "forms/screen_formats.h"
#include "help_file_writer.h"
#include "kit_build.h"
#include "kit_check_installation.h"
#include "kit_demo.h"
#include "kit_test_files.h"
#include "module_fixture.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"
#include "temp_dir.h"

namespace {

// The module fixture's files (definitions of file 1 and its two indexes,
// the path table, the message file), three employees in file 1, and what
// else a station reads: stations, the application table, the company
// file, screens for the four payroll programs, one report, and help.
class SoundInstallation {
 public:
  SoundInstallation() {
    std::string error;
    ConfigFile config;
    for (int t = 0; t < kConfigStationCount; ++t) {
      StationRecord station;
      station.description = "TEST STATION";
      station.working_date = "06/15/95";
      config.stations[t] = station;
    }
    EXPECT_EQ(write_config_file(dir(), config, &error), 0) << error;
    EXPECT_EQ(write_application_table(dir(), {ApplicationModule::all_terminals("QXPR", "01")}, &error),
              0)
        << error;
    CompanyFile company;
    company.code = "01";
    company.name = "Harbor Supply Co.";
    company.all_programs_from(1);
    EXPECT_EQ(write_company_file(dir(), "QXPR", company, &error), 0) << error;

    std::vector<ScreenProgram> programs;
    for (uint8_t number : {22, 25, 26, 50}) {
      ScreenProgram program;
      program.number = number;
      program.records = {screen_header_record(1, 2, 0, 20, 79), text_record(1, 3, 2, "Employee:")};
      ScreenField field;
      field.row = 3;
      field.column = 20;
      field.number = 1;
      field.width = 6;
      program.records.push_back(field_record(field));
      programs.push_back(program);
    }
    EXPECT_EQ(write_screen_formats(dir(), "QXPR", programs, &error), 0) << error;

    ReportLayout report;
    report.program = 22;
    report.report = 1;
    report.title = "History";
    report.records = {report_section_record(1, 'N', 1), report_text_record(1, 1, 1, "History")};
    EXPECT_EQ(write_report_formats(dir(), "QXPR", "00", {report}, &error), 0) << error;

    EXPECT_EQ(write_help_file(dir(), "UTILHELP.DAT", {HelpText{0, 0, 'X', 0, {"F1  help", "Esc  back"}}},
                              &error),
              0)
        << error;
    EXPECT_EQ(write_help_file(dir(), "QXPRHELP.DAT", {HelpText{22, 1, 'V', 1, {"The employee."}}},
                              &error),
              0)
        << error;

    EXPECT_EQ(module_.open_module(), 0);
    for (const char* code : {"A1", "A2", "A3"}) {
      EXPECT_EQ(store_field(2, 1, code, module_.data), 0);
      EXPECT_EQ(store_field(2, 2, "SMITH", module_.data), 0);
      int32_t r = 0;
      EXPECT_EQ(record_io(2, &r, module_.data, 'A'), 0);
    }
    module_.close_all();
  }

  const std::string& dir() const { return module_.directory(); }
  std::string data_path(int file_number) const { return module_.data_path(file_number); }

 private:
  ModuleFixture module_;
};

CommandRun check_directory(const std::string& directory) {
  return run_command(kit_check_installation_command, {directory});
}

// Writes bytes at offset of the file.
void patch(const std::string& path, long offset, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fseek(file, offset, SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

TEST(CheckInstallationTest, ASoundInstallationPasses) {
  SoundInstallation installation;
  const CommandRun run = check_directory(installation.dir());
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out << run.err;
  // Every file the installation holds, the data file and its two indexes
  // among them, and nothing else is said.
  EXPECT_EQ(run.out, installation.dir() + ": 13 files sound\n");
}

TEST(CheckInstallationTest, TheInstallationOfTheSourcesPasses) {
  TempDir work;
  const std::string directory = work.path() + "office";
  SourceProblems problems;
  ASSERT_TRUE(build_installation(QX_DATA_DIR, directory, &problems));
  const CommandRun run = check_directory(directory);
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out << run.err;
}

TEST(CheckInstallationTest, ANewDemoPasses) {
  TempDir work;
  const std::string directory = work.path() + "demo";
  const CommandRun demo = run_command(kit_demo_command, {directory});
  ASSERT_EQ(demo.exit_code, kKitExitOk) << demo.out << demo.err;
  const CommandRun run = check_directory(directory);
  EXPECT_EQ(run.exit_code, kKitExitOk) << run.out << run.err;
}

TEST(CheckInstallationTest, EachPlantedFaultIsNamedOnALineOfItsOwn) {
  struct Case {
    const char* what;
    std::function<void(const SoundInstallation&)> damage;
    std::string line;
  };
  const Case cases[] = {
      {"damaged index",
       [](const SoundInstallation& i) {
         patch(i.data_path(2), index_header::kDamageMark, std::string(1, kIndexDamaged));
       },
       "QXPR0102.DAT: index is marked damaged"},
      {"missing definitions",
       [](const SoundInstallation& i) { ASSERT_EQ(unlink((i.dir() + "QXPR01FR.DAT").c_str()), 0); },
       "QXPR01FR.DAT: missing"},
      // Program 25's block (records 5 to 8: screen 0, the frame, a text
      // and a field) counts 200 records.
      {"broken screen file",
       [](const SoundInstallation& i) {
         patch(i.dir() + "QXPRSCFM.DAT", 5 * kScreenEntrySize + 8, std::string("\x00\xC8", 2));
       },
       "QXPRSCFM.DAT: the block at record 5 counts 200 records, the file ends at record 16"},
      {"screens of a program missing",
       [](const SoundInstallation& i) {
         std::string error;
         ScreenProgram one;
         one.number = 22;
         one.records = {screen_header_record(1, 2, 0, 20, 79)};
         ASSERT_EQ(write_screen_formats(i.dir(), "QXPR", {one}, &error), 0) << error;
       },
       "QXPRSCFM.DAT: program 50 has no screens"},
      // The help entry's first line counts three lines; it has one.
      {"broken help file",
       [](const SoundInstallation& i) {
         patch(i.dir() + "QXPRHELP.DAT", kHelpRecordLength + help_record::kLineCount, "\x03");
       },
       "QXPRHELP.DAT: entry (program 22, section 1, kind 'V', number 1) counts 3 lines but has 1"},
      // Nothing is written: the path table stays missing.
      {"missing path table",
       [](const SoundInstallation& i) { ASSERT_EQ(unlink((i.dir() + "UTPATHTB.DAT").c_str()), 0); },
       "UTPATHTB.DAT: missing: no data file can be found"},
      {"missing company file",
       [](const SoundInstallation& i) { ASSERT_EQ(unlink((i.dir() + "QXPR01DS.DAT").c_str()), 0); },
       "QXPR01DS.DAT: missing"},
  };
  for (const Case& c : cases) {
    SoundInstallation installation;
    c.damage(installation);
    const CommandRun run = check_directory(installation.dir());
    EXPECT_EQ(run.exit_code, kKitExitFault) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.line + "\n"), std::string::npos) << c.what << "\n" << run.out;
    EXPECT_EQ(check_directory(installation.dir()).out, run.out) << c.what << ": the check changed a file";
  }
}

TEST(CheckInstallationTest, ADirectoryThatIsNoInstallationGivesTwo) {
  TempDir empty;
  const CommandRun run = check_directory(empty.path());
  EXPECT_EQ(run.exit_code, kKitExitUsage);
  EXPECT_NE(run.err.find("is not an installation"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
