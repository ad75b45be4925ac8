// The report formats file: loading a report into the report format table
// (or, when the heap has no room for it, reading it from the file with the
// variables' bindings), report titles, the operator's choice of a report on
// the program's screens, and the decimals pass. Files are written by the
// kit into the fixture's directory (both AUSER and AFILES).
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "forms/report_formats_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../reports/report_fixture.h"
#include "forms/messages.h"
#include "open_files_check.h"
#include "record_image.h"
#include "report_formats_writer.h"
#include "screen_formats_writer.h"
#include "system/bytes.h"
#include "system/handle_table.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "temp_dir.h"
#include "test_identity.h"

namespace {

ReportField variable(uint8_t section, uint8_t row, uint8_t column, uint16_t number, char type,
                     uint8_t width, uint8_t decimals_class = 0) {
  ReportField f = layout_field(section, row, column, number, type, width);
  f.decimals = 2;
  f.decimals_class = decimals_class;
  return f;
}

// Program 22, report 1: section 1 uses variable 1 twice and variable 2;
// section 2 uses variable 1 again (a variable of its own), variable 3 and
// variables 300 and 400; section 3 is padding, so that the report needs a
// table of 1,500 bytes.
ReportLayout employee_list() {
  ReportLayout r = layout_header(22, 1, "Employee List", 20, 40, 2);
  r.records = {
      report_section_record(1, 'N', 2),
      report_text_record(1, 1, 1, "Name"),
      report_field_record(variable(1, 1, 6, 1, 'T', 10)),
      report_field_record(variable(1, 1, 20, 2, 'D', 8, 2)),
      report_field_record(variable(1, 2, 1, 1, 'T', 10)),
      report_section_record(2, 'N', 1),
      report_field_record(variable(2, 1, 1, 1, 'T', 10, 5)),
      report_field_record(variable(2, 1, 12, 3, 'I', 4)),
      report_field_record(variable(2, 1, 20, 300, 'I', 4)),
      report_field_record(variable(2, 1, 25, 400, 'I', 4)),
      report_section_record(3, 'N', 30),
  };
  for (uint8_t row = 1; row <= 30; ++row) r.records.push_back(report_text_record(3, row, 1, "pad"));
  return r;
}

ReportLayout small_report(uint8_t program, uint8_t number, const std::string& title) {
  ReportLayout r;
  r.program = program;
  r.report = number;
  r.title = title;
  r.records = {report_section_record(1, 'N', 1), report_text_record(1, 1, 1, title)};
  return r;
}

std::vector<ReportLayout> company_reports() {
  return {small_report(21, 1, "Other Program"), employee_list(), small_report(22, 2, "Totals"),
          small_report(22, 3, "Fifteen Letters"), small_report(23, 4, "Next Program")};
}

class ReportFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_test_identity("QXPR", "01", "1.00", 22);
    mark_format_blocks_empty();
    report_formats_state() = ReportFormatsState{};
  }
  void TearDown() override {
    release_report_formats();
    release_screen_formats();
    mark_format_blocks_empty();
    report_formats_state() = ReportFormatsState{};
    program_identity() = ProgramIdentity{};
  }

  void write_reports(const std::string& company, const std::vector<ReportLayout>& reports) {
    std::string error;
    ASSERT_EQ(write_report_formats(module_.directory(), "QXPR", company, reports, &error), 0)
        << error;
  }
  std::string path(const std::string& name) const { return module_.directory() + name; }

  // The entries of section of the loaded table, in order.
  std::vector<ScreenEntry*> section(uint8_t number) {
    std::vector<ScreenEntry*> entries;
    for (ScreenEntry* e = report_table(); e->screen() != kTerminatorScreen; ++e) {
      if (e->screen() == number) entries.push_back(e);
    }
    return entries;
  }

  ReportFixture module_;
};

TEST_F(ReportFormatsTest, LoadsTheReportIntoTheTableWithCellsPerSection) {
  write_reports("01", company_reports());
  set_chosen_report(1);
  ASSERT_EQ(load_report_formats(), 0);
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());

  const FormatControlBlock& block = format_state().report;
  EXPECT_EQ(block.file_handle, -1);
  EXPECT_EQ(block.word, 0);          // no output file yet
  EXPECT_EQ(block.destination, 0);   // no destination yet
  EXPECT_EQ(block.highest_record, 3 + 42 + 3 + 3 + 3);
  EXPECT_EQ(report_bindings(), nullptr);
  const ReportFormatsState& state = report_formats_state();
  EXPECT_EQ(state.line_width, 40);
  EXPECT_EQ(state.page_length, 20);
  EXPECT_EQ(state.bottom_lines, 2);

  ScreenEntry* table = report_table();
  ASSERT_NE(table, nullptr);
  int count = 0;
  while (table[count].screen() != kTerminatorScreen) ++count;
  EXPECT_EQ(count, 42);  // the header and the report's 41 records
  EXPECT_EQ(table[0].kind(), kEntryHeader);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table[0].bytes + report_record::kTitle)),
            "Employee List");

  // File bytes 2-5 become section, kind, row, column.
  const std::vector<ScreenEntry*> first = section(1);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[1]->kind(), kEntryText);
  EXPECT_EQ(first[1]->row(), 1);
  EXPECT_EQ(first[1]->column(), 1);
  EXPECT_EQ(entry_slot(*first[1]), 0u);
  // Variable 1 twice in section 1: one cell; variable 2 its own.
  const uint32_t v1 = entry_slot(*first[2]);
  EXPECT_NE(v1, 0u);
  EXPECT_EQ(entry_slot(*first[4]), v1);
  EXPECT_NE(entry_slot(*first[3]), v1);
  EXPECT_NE(entry_slot(*first[3]), 0u);
  // Variable 1 in section 2 is another variable.
  const std::vector<ScreenEntry*> second = section(2);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_NE(entry_slot(*second[1]), v1);
  EXPECT_NE(entry_slot(*second[1]), 0u);
  // Variable numbers above 255 are told apart as well.
  EXPECT_NE(entry_slot(*second[3]), entry_slot(*second[4]));
  EXPECT_NE(entry_slot(*second[3]), 0u);

  // Binding section 1's variable 1 reaches both of its fields, and only them.
  char name[16] = "Ada";
  ASSERT_EQ(bind_variable('R', 1, 1, name), 0);
  EXPECT_EQ(entry_value(*first[2]), name);
  EXPECT_EQ(entry_value(*first[4]), name);
  EXPECT_NE(entry_value(*second[1]), name);
  EXPECT_EQ(bind_variable('R', 1, 7, name), kMessageNoVariable);
  EXPECT_TRUE(module_.message_shown(79, 46));
}

TEST_F(ReportFormatsTest, TheSharedFileServesWhenTheCompanyHasNone) {
  write_reports("00", {small_report(22, 1, "Shared Report")});
  set_chosen_report(1);
  ASSERT_EQ(load_report_formats(), 0);
  EXPECT_NE(report_table(), nullptr);
  char title[20] = "";
  EXPECT_EQ(report_title("QXPR", "01", 1, title), 0);
  EXPECT_STREQ(title, "Shared Report");

  // A company file of its own is taken before the shared one.
  write_reports("01", {small_report(22, 1, "Company Report")});
  EXPECT_EQ(report_title("QXPR", "01", 1, title), 0);
  EXPECT_STREQ(title, "Company Report");
}

TEST_F(ReportFormatsTest, LoadFailuresLeaveNothingLoaded) {
  struct Case {
    const char* what;
    uint8_t report;
    bool files;
    bool cut;
    int16_t result;
    int message;
  };
  const Case cases[] = {
      {"no report formats file", 1, false, false, 1, 1},
      {"no report chosen", 0, true, false, 55, 55},
      {"the program has no such report", 9, true, false, 55, 55},
      {"another program's report number", 4, true, false, 55, 55},
      {"the report's count runs past the end of the file", 1, true, true, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path("QXPR01PL.DAT").c_str());
    if (c.files) write_reports("01", company_reports());
    if (c.cut) {
      // Program 22's report 1 starts at record 4; its header claims 200
      // records where the file has 51 more.
      std::string bytes = file_contents(path("QXPR01PL.DAT"));
      put_be16(reinterpret_cast<uint8_t*>(bytes.data()) + 4 * kReportRecordLength +
                   report_record::kRecordCount,
               200);
      ASSERT_EQ(write_file_bytes(path("QXPR01PL.DAT"),
                                 std::vector<uint8_t>(bytes.begin(), bytes.end())),
                0);
    }
    set_chosen_report(c.report);
    EXPECT_EQ(load_report_formats(), c.result);
    EXPECT_TRUE(module_.message_shown(62, c.message)) << module_.terminal().row(kMessageRow);
    EXPECT_EQ(report_table(), nullptr);
    EXPECT_FALSE(report_read_from_file());
    EXPECT_TRUE(no_file_open());
    module_.clear_message();
  }
}

TEST_F(ReportFormatsTest, ReportTooLargeForTheHeapIsReadFromTheFile) {
  write_reports("01", company_reports());
  set_chosen_report(1);
  fill_heap_leaving_a_hole();
  ASSERT_EQ(load_report_formats(), 0);
  EXPECT_FALSE(message_pending());

  const FormatControlBlock& block = format_state().report;
  EXPECT_EQ(report_table(), nullptr);
  ASSERT_TRUE(report_read_from_file());
  EXPECT_NE(file_slot(block.file_handle), nullptr);
  EXPECT_EQ(report_line_width(), 40);

  // One binding per variable of a section, the sections in order.
  const uint8_t* bindings = report_bindings();
  ASSERT_NE(bindings, nullptr);
  struct Expected {
    uint8_t section;
    uint16_t variable;
    uint8_t width;
    uint8_t type_mark;
  };
  const Expected expected[] = {{1, 1, 10, 'S'}, {1, 2, 8, 'N'}, {2, 1, 10, 'S'},
                               {2, 3, 4, 'N'},   {2, 300, 4, 'N'}, {2, 400, 4, 'N'}};
  std::vector<uint32_t> slots;
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << int(e.section) << "/" << e.variable);
    EXPECT_EQ(bindings[report_binding::kMarker], 'V');
    EXPECT_EQ(bindings[report_binding::kSection], e.section);
    EXPECT_EQ(get_be16(bindings + report_binding::kVariable), e.variable);
    EXPECT_EQ(bindings[report_binding::kWidth], e.width);
    EXPECT_EQ(bindings[report_binding::kDecimals], 2);
    EXPECT_EQ(bindings[report_binding::kTypeMark], e.type_mark);
    slots.push_back(get_be32(bindings + report_binding::kValue));
    bindings += kReportBindingSize;
  }
  EXPECT_EQ(bindings[report_binding::kMarker], 0xFF);
  for (size_t i = 0; i < slots.size(); ++i) {
    for (size_t j = i + 1; j < slots.size(); ++j) EXPECT_NE(slots[i], slots[j]);
  }

  // Binding goes through the list.
  double amount = 12.5;
  EXPECT_EQ(bind_variable('R', 1, 2, &amount), 0);
  void* storage = nullptr;
  EXPECT_EQ(find_variable_cell('R', 1, 2, &storage), 0);
  EXPECT_EQ(storage, &amount);
  EXPECT_EQ(find_variable_cell('R', 2, 1, &storage), 0);
  EXPECT_NE(storage, &amount);
  EXPECT_EQ(bind_variable('R', 1, 9, &amount), 1);
  EXPECT_TRUE(module_.message_shown(47, 56));
  module_.clear_message();
  EXPECT_EQ(bind_variable('R', 5, 1, &amount), 1);
  EXPECT_TRUE(module_.message_shown(47, 52));

  // Releasing closes the file and gives the heap its hole back.
  release_report_formats();
  EXPECT_TRUE(no_file_open());
  EXPECT_NE(heap_alloc(1000), nullptr);
}

TEST_F(ReportFormatsTest, TitlesOfTheCurrentProgramsReports) {
  write_reports("01", company_reports());
  struct Case {
    int16_t report;
    int16_t result;
    const char* title;
  };
  const Case cases[] = {
      {1, 0, "Employee List"}, {2, 0, "Totals"}, {3, 0, "Fifteen Letters"},
      {4, 55, "unchanged"},    // program 23's
      {0, 55, "unchanged"},    {300, 55, "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    char title[20] = "unchanged";
    EXPECT_EQ(report_title("QXPR", "01", c.report, title), c.result);
    EXPECT_STREQ(title, c.title);
  }
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());

  // A destination too small for the title keeps what fits.
  char short_title[5] = "";
  EXPECT_EQ(report_title("QXPR", "01", 1, short_title), 0);
  EXPECT_STREQ(short_title, "Empl");

  std::remove(path("QXPR01PL.DAT").c_str());
  char title[20] = "";
  EXPECT_EQ(report_title("QXPR", "01", 1, title), 1);
  EXPECT_TRUE(module_.message_shown(52, 1));
  EXPECT_TRUE(no_file_open());
}

// The chooser's screens for programs 22 and 24 (which has no reports):
// screen 2 a list of two lines (number in columns 2-4, title from column
// 8), screen 3 the answer field at row 12, column 20.
ScreenProgram chooser_screens(uint8_t number) {
  ScreenProgram p;
  p.number = number;
  auto& r = p.records;
  r.push_back(screen_header_record(0, 0, 0, 0, 0));
  r.push_back(screen_header_record(2, 5, 0, 6, 79));
  ScreenField report_number;
  report_number.screen = 2;
  report_number.row = 5;
  report_number.column = 2;
  report_number.number = 1;
  report_number.type = 'I';
  report_number.width = 3;
  report_number.entry_mode = 'N';
  report_number.repeat_group = true;
  r.push_back(field_record(report_number));
  ScreenField title = report_number;
  title.column = 8;
  title.number = 2;
  title.type = 'T';
  title.width = 16;
  title.repeat_group = false;
  r.push_back(field_record(title));
  for (const ScreenRecord& record : repeat_records(2, 5, 2, 2, {{6, 2}})) r.push_back(record);
  r.push_back(screen_header_record(3, 12, 0, 12, 79));
  ScreenField answer;
  answer.screen = 3;
  answer.row = 12;
  answer.column = 20;
  answer.number = 1;
  answer.type = 'T';
  answer.width = 3;
  r.push_back(field_record(answer));
  return p;
}

class ChooseReportTest : public ReportFormatsTest {
 protected:
  void SetUp() override {
    ReportFormatsTest::SetUp();
    std::string error;
    ASSERT_EQ(write_screen_formats(module_.directory(), "QXPR",
                                   {chooser_screens(22), chooser_screens(24)}, &error),
              0)
        << error;
    write_reports("01", company_reports());
  }
  void load_screens(uint8_t program) {
    program_identity().program_number = program;
    ASSERT_EQ(load_screen_formats(), 0);
    ASSERT_NE(screen_table(), nullptr);
  }
  std::string list_line(int row) { return module_.terminal().text(row, 0, 30); }
};

TEST_F(ChooseReportTest, ListsTheReportsAndTakesTheNumberTyped) {
  load_screens(22);
  int16_t cursor = -1;
  module_.terminal().type("2\r");
  EXPECT_EQ(choose_report(&cursor), 0);
  EXPECT_EQ(chosen_report(), 2);
  EXPECT_EQ(list_line(5), "   1    Employee List         ");
  EXPECT_EQ(list_line(6), "   2    Totals                ");
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(module_.terminal().keys_left(), 0u);
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());
  EXPECT_EQ(format_state().report.file_handle, -1);
}

TEST_F(ChooseReportTest, NumbersNotListedAreRefusedUntilTheNextPageShowsThem) {
  load_screens(22);
  int16_t cursor = -1;
  // 3 is not listed yet; R lists report 3 on the first line and blanks the
  // second, the next report number having none; then 3 is taken.
  module_.terminal().type("3\rR\r3\r");
  EXPECT_EQ(choose_report(&cursor), 0);
  EXPECT_NE(module_.terminal().output().find(":82/62"), std::string::npos);
  EXPECT_EQ(chosen_report(), 3);
  EXPECT_EQ(list_line(5), "   3    Fifteen Letters       ");
  EXPECT_EQ(list_line(6), std::string(30, ' '));
  EXPECT_EQ(cursor, 0);  // the next page starts again with report 1
  EXPECT_EQ(module_.terminal().keys_left(), 0u);

  // A later call keeps the page; the numbers listed so far still count.
  module_.clear_message();
  module_.terminal().type("1\r");
  EXPECT_EQ(choose_report(&cursor), 0);
  EXPECT_EQ(chosen_report(), 1);
  EXPECT_TRUE(no_file_open());
}

TEST_F(ChooseReportTest, BackingOutChoosesNothing) {
  load_screens(22);
  int16_t cursor = -1;
  module_.terminal().type(xterm_keys::kUp);
  EXPECT_EQ(choose_report(&cursor), 45);
  EXPECT_EQ(chosen_report(), 0);
  EXPECT_TRUE(no_file_open());
}

TEST_F(ChooseReportTest, AProgramWithoutReportsRefusesEveryNumber) {
  load_screens(24);
  int16_t cursor = -1;
  module_.terminal().type("1\r");
  module_.terminal().type("0\r");
  module_.terminal().type(xterm_keys::kUp);
  EXPECT_EQ(choose_report(&cursor), 45);
  EXPECT_EQ(list_line(5), std::string(30, ' '));
  EXPECT_EQ(chosen_report(), 0);
  EXPECT_NE(module_.terminal().output().find(":82/62"), std::string::npos);
  EXPECT_EQ(module_.terminal().keys_left(), 0u);
  EXPECT_TRUE(no_file_open());
}

TEST_F(ChooseReportTest, ScreensWithoutAnAnswerFieldCountAsBackingOut) {
  // Program 23 has no screens: nothing could ever be typed.
  program_identity().program_number = 23;
  load_screen_formats();
  module_.clear_message();
  int16_t cursor = -1;
  EXPECT_EQ(choose_report(&cursor), 45);
  EXPECT_TRUE(no_file_open());
}

// Decimal classes in the report fields of program 22.
ReportLayout classed_report() {
  ReportLayout r = small_report(22, 1, "Classes");
  r.records.push_back(report_field_record(variable(1, 1, 10, 1, 'D', 8, 2)));
  r.records.push_back(report_field_record(variable(1, 1, 20, 2, 'D', 8, 0)));
  r.records.push_back(report_field_record(variable(1, 1, 30, 3, 'D', 8, 5)));
  ReportRecord text = report_text_record(1, 1, 40, "x");
  text.at(report_record::kDecimalsClass) = 2;  // not a field: left alone
  r.records.push_back(text);
  return r;
}

// The decimals byte of the record at (section, row, column), or -1.
int decimals_at(const std::string& bytes, int column, int kind = kEntryField) {
  for (size_t at = kReportRecordLength; at + kReportRecordLength <= bytes.size();
       at += kReportRecordLength) {
    const auto* record = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    if (record[report_record::kKind] == kind && record[report_record::kColumn] == column) {
      return record[screen_entry::kDecimals];
    }
  }
  return -1;
}

TEST_F(ReportFormatsTest, DecimalsFollowTheClassesOfTheDecimalsString) {
  write_reports("01", {classed_report()});
  const char decimals[kDecimalsClasses] = {1, 3, 0, 4, 6};
  EXPECT_EQ(apply_report_decimals(decimals), 0);
  const std::string bytes = file_contents(path("QXPR01PL.DAT"));
  EXPECT_EQ(decimals_at(bytes, 10), 3);
  EXPECT_EQ(decimals_at(bytes, 20), 2);  // no class: kept
  EXPECT_EQ(decimals_at(bytes, 30), 6);
  EXPECT_EQ(decimals_at(bytes, 40, kEntryText), 0);
  EXPECT_FALSE(message_pending());
  EXPECT_TRUE(no_file_open());
}

TEST_F(ReportFormatsTest, WithoutACompanyFileTheOperatorDecidesAboutTheSharedOne) {
  struct Case {
    const char* keys;
    bool changed;
    bool refused_answer;
  };
  const Case cases[] = {
      {"N\r", false, false},
      {"\x1b[A", false, false},  // backing out
      {"x\rY\r", true, true},
      {"y\r", true, false},
  };
  const char decimals[kDecimalsClasses] = {1, 3, 0, 4, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    write_reports("00", {classed_report()});
    module_.terminal().clear_output();
    module_.terminal().type(c.keys);
    EXPECT_EQ(apply_report_decimals(decimals), 0);
    EXPECT_NE(module_.terminal().output().find(
                  "QXPR01PL.DAT Not Found. Affect QXPR00PL.DAT   (Y/N)"),
              std::string::npos);
    EXPECT_EQ(module_.terminal().keys_left(), 0u);
    EXPECT_EQ(decimals_at(file_contents(path("QXPR00PL.DAT")), 10), c.changed ? 3 : 2);
    EXPECT_EQ(module_.terminal().output().find(":0/62") != std::string::npos, c.refused_answer);
    EXPECT_TRUE(no_file_open());
    module_.clear_message();
  }

  // Neither file: agreeing ends in the open error of the shared one.
  std::remove(path("QXPR00PL.DAT").c_str());
  module_.terminal().type("Y\r");
  EXPECT_EQ(apply_report_decimals(decimals), 1);
  EXPECT_TRUE(module_.message_shown(0, 1));
}

}  // namespace
