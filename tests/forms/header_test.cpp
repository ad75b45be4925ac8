// The screen frame and header, on a console terminal and on the emulated
// colour adapter, and the clearing of one screen's area.
#include "forms/header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/startup.h"
#include "datafile_fixture.h"
#include "forms/screen_formats.h"
#include "forms/windows.h"
#include "screen_formats_writer.h"
#include "station_fixture.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "system/station_startup_internal.h"
#include "system/terminal.h"

namespace {

// Checks what draw_header does to an 80-column screen for its different arguments: 0 clears and
// draws, -1 only clears, -2 draws over what is there, and a screen number blanks that screen's
// area. The helpers build expected rows and fill the process-wide company record and program
// identity that the header text comes from. Tests then draw, push pending output to the emulated
// terminal and compare its rows, attributes and the recorded cells. The parameterized tests run
// once for each kind of station access.
std::string padded(std::string text, size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

// Text written over a row from column.
std::string overlay(std::string row, size_t column, const std::string& text) {
  // Replaces as many characters as it inserts, so the row keeps its width as long as the text ends
  // within it.
  row.replace(column, text.size(), text);
  return row;
}

// Zeroes the whole record first, so fields not set here read as empty. The copies are unbounded,
// so each string must fit its field with its terminator.
void set_company(const char* code, const char* name, const char* title) {
  uint8_t* record = company_record_area().record;
  std::memset(record, 0, kCompanyRecordSize);
  std::strcpy(reinterpret_cast<char*>(record + company_field::kCode), code);
  std::strcpy(reinterpret_cast<char*>(record + company_field::kName), name);
  std::strcpy(reinterpret_cast<char*>(record + company_field::kModuleTitle), title);
}

void set_identity(const char* module, uint8_t number, const char* company, const char* title) {
  ProgramIdentity& identity = program_identity();
  identity = ProgramIdentity{};
  std::strcpy(identity.module_code, module);
  std::strcpy(identity.company_code, company);
  std::strcpy(identity.version, "02.00");
  identity.program_number = number;
  std::strcpy(identity.title, title);
}

class HeaderTest : public ::testing::TestWithParam<StationFixture::Access> {
 protected:
  void SetUp() override {
    heap_reset();
    startup_state().terminal_number = 0;
    // The trailing blanks in the name are deliberate: the expected header row shows "First Co"
    // followed by a single blank.
    set_company("01", "First Co   ", "Payroll");
  }
  // Identity and company record are process-wide, so they are reset here to keep one test's values
  // out of the next.
  void TearDown() override {
    program_identity() = ProgramIdentity{};
    company_record_area() = CompanyRecordArea{};
    heap_reset();
  }
};

TEST_P(HeaderTest, FrameAndHeader) {
  struct Case {
    const char* module;
    const char* company;
    std::string row_0;
    std::string row_1;
  };
  const std::string line(80, '-');
  // These 25 characters start at column 55 and so end exactly at the 80th column.
  const std::string ver = "Ver.QXPR22:02.00 06/15/95";
  const Case cases[] = {
      {"QXPR", "01",
       overlay(padded("Payroll", 55) + ver, 35, "Tax Returns"),
       overlay(line, 34, " 01-First Co ")},
      // Company 00 shows no company.
      {"QXPR", "00", overlay(padded("Payroll", 55) + ver, 35, "Tax Returns"), line},
      {"UTIL", "00",
       overlay(padded("Tavrin+ Premier", 55) + "Ver.UTIL22:02.00 06/15/95", 35, "Tax Returns"),
       overlay(line, 58, "Console:00")},
      {"QBXU", "01",
       overlay(padded("Tavrin+ Basic", 55) + "Ver.QBXU22:02.00 06/15/95", 35, "Tax Returns"),
       overlay(overlay(line, 34, " 01-First Co "), 58, "Console:00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.module << " " << c.company);
    // Built anew for each case, so no case sees the screen of the one before.
    StationFixture station(GetParam());
    VirtualTerminal& vt = station.terminal();
    set_identity(c.module, 22, c.company, "Tax Returns");
    screen_state().recording = 1;
    // Must be gone after draw_header(0); row 10 and its recorded cell are checked for this below.
    print_at(10, 3, 0, "left over");

    EXPECT_EQ(draw_header(0), 0);
    // Both calls are made for either kind of access, so the same row checks serve both.
    flush_console();
    send_changed_cells();
    ASSERT_EQ(c.row_0.size(), 80u);
    EXPECT_EQ(vt.row(0), c.row_0);
    EXPECT_EQ(vt.row(1), c.row_1);
    EXPECT_EQ(vt.row(10), padded(""));
    EXPECT_EQ(vt.row(21), overlay(line, 5, "F1=Help"));
    if (GetParam() == StationFixture::Access::Console) {
      EXPECT_EQ(vt.attribute(0, 0), 4);
      EXPECT_EQ(vt.attribute(0, 35), 1);
      EXPECT_EQ(vt.attribute(0, 34), 4);
      EXPECT_EQ(vt.attribute(21, 5), 4);
    }
    // The screen is recorded from the header on.
    const WindowEntry& full = screen_state().windows[0];
    // Cells are indexed as row * 80 + column, here 21 * 80 + 5 = 1685, with the character in the
    // high byte.
    EXPECT_EQ(full.save[21 * 80 + 5] >> 8, 'F');
    EXPECT_EQ(full.save[10 * 80 + 3], 0);
  }
}

TEST_P(HeaderTest, ClearOnlyAndDrawWithoutClearing) {
  StationFixture station(GetParam());
  VirtualTerminal& vt = station.terminal();
  set_identity("QXPR", 22, "01", "Tax Returns");
  // Two nested windows, so clearing has to unwind more than one level.
  ASSERT_EQ(open_window(5, 5, 4, 20, 0), 0);
  print_at(1, 1, 0, "in the window");
  ASSERT_EQ(open_window(6, 6, 4, 20, 0), 0);

  EXPECT_EQ(draw_header(-1), 0);
  flush_console();
  send_changed_cells();
  for (int row = 0; row < 24; ++row) EXPECT_EQ(vt.row(row), padded("")) << "row " << row;
  EXPECT_EQ(screen_state().window_level, 0);
  // Starts at 1 because entry 0 is the full screen, not an opened window.
  for (int level = 1; level < kWindowLevels; ++level) {
    EXPECT_EQ(screen_state().windows[level].save_size, 0) << "level " << level;
  }
  // The windows' buffers went back to the heap: one block takes it all.
  EXPECT_NE(heap_alloc(kHeapLargestBlock), nullptr);
  // Gives back the block just taken before drawing goes on.
  heap_reset();

  print_at(10, 3, 0, "stays");
  EXPECT_EQ(draw_header(-2), 0);
  flush_console();
  send_changed_cells();
  EXPECT_EQ(vt.row(10), padded("   stays"));
  EXPECT_NE(vt.row(0).find("Tax Returns"), std::string::npos);
  EXPECT_EQ(vt.row(21).substr(5, 7), "F1=Help");
}

INSTANTIATE_TEST_SUITE_P(Stations, HeaderTest,
                         ::testing::Values(StationFixture::Access::Console,
                                           StationFixture::Access::Direct));

TEST(HeaderScreenTest, ScreenNumberClearsItsArea) {
  DatafileFixture files;  // AFILES and a console station
  set_identity("QXPR", 22, "01", "Employee History");
  ScreenProgram program;
  program.number = 22;
  // Screen 3 covers rows 5 to 7 and columns 10 to 30, both ends included, hence the 21 blanks
  // expected below.
  program.records = {screen_header_record(3, 5, 10, 7, 30)};
  ASSERT_EQ(write_screen_formats(files.directory(), "QXPR", {program}), 0);
  ASSERT_EQ(load_screen_formats(), 0);

  const std::string full(80, 'X');
  // Fills rows well beyond the area on both sides, so clearing too much would show.
  for (int16_t row = 2; row <= 20; ++row) print_at(row, 0, 0, "%s", full.c_str());
  EXPECT_EQ(draw_header(9), 0);  // no such screen: nothing happens
  EXPECT_EQ(draw_header(3), 0);
  VirtualTerminal& vt = static_cast<VirtualTerminal&>(terminal_device());
  for (int row = 2; row <= 20; ++row) {
    const bool inside = row >= 5 && row <= 7;
    EXPECT_EQ(vt.row(row), inside ? overlay(full, 10, std::string(21, ' ')) : full) << "row " << row;
  }
  EXPECT_EQ(vt.row(0), padded(""));  // no header drawn
  // A plain TEST has no TearDown here, so the loaded formats and the identity are dropped by hand.
  release_screen_formats();
  program_identity() = ProgramIdentity{};
}

}  // namespace
