// Screen formats: loading a program's block of the screen formats file,
// painting a screen, showing and blanking fields (also at the positions of
// an occurrence of a repeat group), the field formatter with its report
// sign styles, and variable binding. Files are written by the kit into the
// fixture's AFILES directory; the screen is the fixture's virtual terminal.
#include "forms/screen_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile_fixture.h"
#include "forms/messages.h"
#include "screen_formats_writer.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"
#include "test_identity.h"

namespace {

// The screen records below write '|' and '~' for lines. The station's characters differ from both,
// so a painted '!' or '=' proves that the translation took place.
constexpr char kVertical = '!';
constexpr char kHorizontal = '=';

// Screens of program 22:
//   1  background: text, lines, a number column
//   2  one field of every value type, and a file field
//   3  a repeat group of 20 occurrences
//   4  two 'V' fields with the same variable number; a 'Z' field
//   5  a header and a text, no field
ScreenField variable_field(uint8_t screen, uint8_t row, uint8_t column, uint16_t number, char type,
                           uint8_t width, uint8_t decimals = 0) {
  // Members not set here keep the defaults of ScreenField. Callers change source, display,
  // attribute or repeat_group on the returned copy before they make a record of it.
  ScreenField f;
  f.screen = screen;
  f.row = row;
  f.column = column;
  f.number = number;
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

std::vector<std::pair<uint8_t, uint8_t>> repeat_positions() {
  // Occurrence n (2 to 20): rows 5 to 14 in column 10, then again in column 40.
  std::vector<std::pair<uint8_t, uint8_t>> positions;
  // Occurrence 1 is left out because it stands at the field's own position, row 5 column 10.
  // Occurrence 10 gets row 14 in column 10, and occurrence 11 starts the second column at row 5,
  // column 40.
  for (int n = 2; n <= 20; ++n) {
    positions.emplace_back(static_cast<uint8_t>(n <= 10 ? 4 + n : 4 + n - 10),
                           static_cast<uint8_t>(n <= 10 ? 10 : 40));
  }
  return positions;
}

// Builds the block that most tests load. The tests rely on the order of the records: they reach a
// later field by adding to the first field entry of its screen, and they compare the number of
// records with the loaded table. A field inserted in the middle of a screen shifts those offsets.
ScreenProgram program_22() {
  ScreenProgram p;
  p.number = 22;
  auto& r = p.records;
  r.push_back(screen_header_record(0, 0, 0, 0, 0));
  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 5, "Name|Pay~Rate", true));
  r.push_back(line_record(1, 4, 5, 4, 20, '~'));
  r.push_back(line_record(1, 5, 30, 8, 30, '|'));
  r.push_back(number_column_record(1, 5, 2, 11, -2, 1, 3));

  r.push_back(screen_header_record(2, 2, 0, 20, 79));
  r.push_back(field_record(variable_field(2, 3, 10, 1, 'D', 10, 2)));
  r.push_back(field_record(variable_field(2, 4, 10, 2, 'F', 8, 0x82)));
  r.push_back(field_record(variable_field(2, 5, 10, 3, 'I', 6)));
  r.push_back(field_record(variable_field(2, 6, 10, 4, 'L', 8)));
  r.push_back(field_record(variable_field(2, 7, 10, 5, 'J', 8)));
  r.push_back(field_record(variable_field(2, 8, 10, 6, 'T', 6)));
  r.push_back(field_record(variable_field(2, 9, 10, 7, 'Y', 3)));
  // This field has number 1 like the 'D' field above, but its source is 'D', so the number means
  // field 1 of data file 1 and not variable 1. It is the eighth field of the screen, which a test
  // reaches as first field + 7.
  ScreenField file_field = variable_field(2, 10, 10, 1, 'T', 8);
  file_field.source = 'D';
  file_field.file_number = 1;
  file_field.attribute = 'H';
  r.push_back(field_record(file_field));
  ScreenField hidden = variable_field(2, 11, 10, 8, 'T', 4);
  // With display 'N' the field is passed over by show_fields, yet blank_fields still clears its
  // four columns.
  hidden.display = 'N';
  r.push_back(field_record(hidden));

  r.push_back(screen_header_record(3, 2, 0, 20, 79));
  // The first field anchors the group at row 5, column 10. The second field, at column 20, moves
  // by the same offsets, so it stays ten columns to the right in every occurrence.
  ScreenField first = variable_field(3, 5, 10, 1, 'T', 6);
  first.repeat_group = true;
  r.push_back(field_record(first));
  r.push_back(field_record(variable_field(3, 5, 20, 2, 'I', 4)));
  for (const ScreenRecord& record : repeat_records(3, 5, 10, 20, repeat_positions())) r.push_back(record);

  r.push_back(screen_header_record(4, 2, 0, 20, 79));
  r.push_back(field_record(variable_field(4, 3, 0, 7, 'T', 5)));
  r.push_back(field_record(variable_field(4, 4, 0, 7, 'T', 5)));
  ScreenField zero = variable_field(4, 5, 0, 9, 'I', 6);
  // With display 'Z' a zero value is shown as blanks. One field is an integer and one an amount,
  // so both kinds of zero are covered.
  zero.display = 'Z';
  r.push_back(field_record(zero));
  ScreenField zero_amount = variable_field(4, 6, 0, 10, 'D', 8, 2);
  zero_amount.display = 'Z';
  r.push_back(field_record(zero_amount));

  // A screen that exists but has no field gives the same result 42 as a screen that does not
  // exist.
  r.push_back(screen_header_record(5, 2, 0, 20, 79));
  r.push_back(text_record(5, 3, 0, "No fields here"));
  return p;
}

// Neighbours in the file, so that the search has a block on each side.
ScreenProgram other_program(uint8_t number) {
  ScreenProgram p;
  p.number = number;
  p.records.push_back(screen_header_record(0, 0, 0, 0, 0));
  p.records.push_back(screen_header_record(1, 2, 0, 20, 79));
  p.records.push_back(text_record(1, 3, 0, "Program " + std::to_string(number)));
  return p;
}

// The table carries no length; it ends at an entry whose screen is kTerminatorScreen, which is not
// counted. The table must not be null.
int count_entries(const ScreenEntry* table) {
  int n = 0;
  while (table[n].screen() != kTerminatorScreen) ++n;
  return n;
}

// Runs each test as program 22 of QXPR. The loaded tables are reached through the shared
// format_state(), so the blocks are marked empty before and after a test, and no test finds a
// table that an earlier one left behind.
class ScreenFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_test_identity("QXPR", nullptr, "1.00", 22);
    station_config().record[station::kVerticalLine] = kVertical;
    station_config().record[station::kHorizontalLine] = kHorizontal;
    mark_format_blocks_empty();
  }
  void TearDown() override { mark_format_blocks_empty(); }

  // The cast is unchecked and depends on the fixture having installed a VirtualTerminal as the
  // terminal device.
  VirtualTerminal& vt() { return static_cast<VirtualTerminal&>(terminal_device()); }

  std::vector<uint8_t> image(bool with_index = true) {
    // The programs stand in ascending order with a gap after 22, so a search for 23 ends between
    // two existing blocks.
    return screen_formats_image({other_program(21), program_22(), other_program(30)}, with_index);
  }
  // Returns void because the ASSERT macros need that. A failed one leaves this helper but not the
  // test that called it.
  void write_image(const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen((files_.directory() + "QXPRSCFM.DAT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void load() {
    write_image(image());
    ASSERT_EQ(load_screen_formats(), 0);
    ASSERT_NE(screen_table(), nullptr);
  }
  std::vector<std::string> picture() {
    std::vector<std::string> rows;
    for (int r = 0; r < 24; ++r) rows.push_back(vt().row(r));
    return rows;
  }
  // Points into the shared state, so the text has to be compared before the next display_field
  // call overwrites it.
  const char* field_text() { return format_state().field_text; }

  DatafileFixture files_;
};

// Record numbers in the image: program 21 has 3 records, so program 22
// begins at record 4; the highest sorted record is followed by the index.
constexpr int32_t kFirstRecordOf22 = 4;

TEST_F(ScreenFormatsTest, FindsTheProgramsBlock) {
  const std::vector<uint8_t> indexed = image(true);
  // Record 0 holds the highest sorted record number as four big-endian bytes at offset 12. The
  // index follows that record with eight programs to a record and four bytes to a slot. For
  // program 22 this is the third index record (22 / 8 = 2), slot 6, byte 24.
  const int32_t highest = get_be32s(indexed.data() + 12);
  const size_t index_record = static_cast<size_t>(highest + 1 + 22 / 8);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"by the program index", indexed});
  cases.push_back({"no index records (past the end of the file)", image(false)});
  std::vector<uint8_t> free_index = indexed;
  // Only the first six bytes change. The slot of program 22 at byte 24 still holds the right
  // record number.
  std::memset(free_index.data() + index_record * kScreenEntrySize, 0xFF, 6);
  cases.push_back({"free index record", free_index});
  std::vector<uint8_t> stale = indexed;
  // Record 5 also belongs to program 22 but is the second of its block. A load that started there
  // would lose the first entry, which the entry count and the check for screen 0 would show.
  put_be32(stale.data() + index_record * kScreenEntrySize + (22 % 8) * 4, kFirstRecordOf22 + 1);
  cases.push_back({"index slot naming another record", stale});
  std::vector<uint8_t> zero = indexed;
  put_be32(zero.data() + index_record * kScreenEntrySize + (22 % 8) * 4, 0);
  cases.push_back({"index slot 0", zero});

  // Checks the index arithmetic above against the writer. If it were off, the damaged images would
  // have been changed in the wrong bytes and the cases would prove nothing.
  ASSERT_EQ(get_be32s(indexed.data() + index_record * kScreenEntrySize + (22 % 8) * 4),
            kFirstRecordOf22);
  const int expected_entries = static_cast<int>(program_22().records.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The format state refers to its tables by heap offset. After the heap is reset those offsets
    // mean nothing, so the blocks are marked empty before the next load.
    heap_reset();
    mark_format_blocks_empty();
    write_image(c.bytes);
    ASSERT_EQ(load_screen_formats(), 0);
    const ScreenEntry* table = screen_table();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count_entries(table), expected_entries);
    EXPECT_EQ(table[0].screen(), 0);
    EXPECT_EQ(format_state().screen.highest_record, highest);
    EXPECT_EQ(format_state().screen.file_handle, -1);
    const ScreenEntry* text = find_screen_entry(1, kEntryText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->row(), 3);
    EXPECT_EQ(text->column(), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(text->bytes + screen_entry::kText), "Name|Pay~Rate");
    // Every 'V' field has its own cell; others none.
    const ScreenEntry* field = find_screen_entry(2, kEntryField);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(entry_value(*field), nullptr);
    EXPECT_NE(entry_value(field[0]), entry_value(field[1]));
    EXPECT_EQ(entry_value(*text), nullptr);
    // A missing or damaged index is no error for the operator: the block is found all the same and
    // the message line stays blank.
    EXPECT_EQ(files_.message_line(), std::string(80, ' '));
  }
}

// The two failures return different values: 1 when the file cannot be opened, but 0 when the
// program has no block. A result of 0 therefore does not prove that there is a table;
// screen_table() does.
TEST_F(ScreenFormatsTest, FailedLoadLeavesATableInWhichNothingIsFound) {
  struct Case {
    const char* name;
    uint8_t program;
    bool file;
    int16_t result;
    int site, message;
  };
  const Case cases[] = {
      {"no screen formats file", 22, false, 1, 63, 1},
      {"no block for the program", 23, true, 0, 63, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one directory, so a file from an earlier case has to go first.
    std::remove((files_.directory() + "QXPRSCFM.DAT").c_str());
    if (c.file) write_image(image());
    files_.clear_message();
    program_identity().program_number = c.program;
    EXPECT_EQ(load_screen_formats(), c.result);
    EXPECT_TRUE(files_.message_shown(c.site, c.message)) << files_.message_line();
    EXPECT_EQ(screen_table(), nullptr);
    EXPECT_EQ(find_screen_entry(1, kEntryHeader), nullptr);
    // A message still pending holds back the next one, so the line is cleared before each call
    // whose own message is checked.
    files_.clear_message();
    EXPECT_EQ(paint_screen(1), 44);
    EXPECT_TRUE(files_.message_shown(39, 44));
    files_.clear_message();
    EXPECT_EQ(show_fields(1, 0), 42);
    EXPECT_TRUE(files_.message_shown(59, 42));
    files_.clear_message();
    void* cell = nullptr;
    EXPECT_EQ(find_variable_cell('S', 2, 1, &cell), 42);
    int16_t number = 0;
    EXPECT_EQ(bind_variable('S', 2, 1, &number), 42);
    EXPECT_EQ(release_screen_formats(), 0);
  }
}

TEST_F(ScreenFormatsTest, PaintsTheBackgroundWithTheStationsLineCharacters) {
  load();
  ASSERT_EQ(paint_screen(1), 0);
  const std::vector<std::string> first = picture();
  EXPECT_EQ(first[3].substr(5, 13), "Name!Pay=Rate");
  EXPECT_EQ(vt().attribute(3, 5), 1) << "highlighted text";
  // The line runs from column 5 to column 20 with both ends included: 16 characters, and column 21
  // stays blank.
  EXPECT_EQ(first[4].substr(5, 16), std::string(16, kHorizontal));
  EXPECT_EQ(first[4].substr(21, 1), " ");
  for (int row = 5; row <= 8; ++row) EXPECT_EQ(first[row][30], kVertical) << row;
  EXPECT_EQ(first[9][30], ' ');
  // The number column with step -2 from row 5 to row 11.
  const char* numbers[] = {"  1", "   ", "  2", "   ", "  3", "   ", "  4", "   "};
  // The numbers 1 to 4 fall on rows 5, 7, 9 and 11. The loop goes on to row 12 to show that the
  // column ends there.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(first[5 + i].substr(2, 3), numbers[i]) << "row " << 5 + i;
  // The table now holds the station's characters; drawing again gives the
  // same picture.
  EXPECT_STREQ(reinterpret_cast<const char*>(find_screen_entry(1, kEntryText)->bytes + screen_entry::kText),
               "Name!Pay=Rate");
  // Covers the whole screen with dots, so that the second painting has to draw its characters
  // again and cannot pass on what the first one left.
  for (int r = 0; r < 24; ++r) print_at(static_cast<int16_t>(r), 0, 0, "%80r", '.');
  ASSERT_EQ(paint_screen(1), 0);
  const std::vector<std::string> second = picture();
  for (int r = 3; r <= 12; ++r) {
    for (int c = 0; c < 80; ++c) {
      // Cells that were blank in the first picture are skipped, because a cell the painting does
      // not touch now holds a dot.
      if (first[r][c] != ' ') {
        EXPECT_EQ(second[r][c], first[r][c]) << r << "," << c;
      }
    }
  }
  // Fields are not background: the screen of fields paints nothing but
  // stops at its first field.
  vt().clear_output();
  ASSERT_EQ(paint_screen(2), 0);
  EXPECT_EQ(vt().output(), "");
}

TEST_F(ScreenFormatsTest, ShowsAndBlanksFieldsOfEveryType) {
  load();
  DataFileSpec spec;
  spec.fields = {{1, kDataRecordType, 'T', 8, 'X'}};
  const int16_t data = files_.create_data_file(spec);
  ASSERT_GE(data, 0);
  files_.set_field(data, 1, "SMITH");

  double amount = -1234.565;
  double fixed = 3.14159;
  int16_t count = 42;
  int32_t total = -70000;
  double day = 36526;
  char name[] = "ABCDEFGH";
  uint8_t code = 7;
  // The order and the C++ types must match variables 1 to 7 of screen 2. The binding takes an
  // untyped address, so the compiler does not notice a variable of the wrong type.
  void* variables[] = {&amount, &fixed, &count, &total, &day, name, &code};
  for (uint16_t n = 1; n <= 7; ++n) ASSERT_EQ(bind_variable('S', 2, n, variables[n - 1]), 0) << n;
  // Ten dots in each row make the width of a field visible: those that remain lie outside it. The
  // integer of width 6 gives "   42 " and leaves four dots.
  for (int r = 3; r <= 11; ++r) print_at(static_cast<int16_t>(r), 10, 0, "%10r", '.');

  ASSERT_EQ(show_fields(2, 0), 0);
  struct Shown {
    int row;
    const char* text;  // ten columns from column 10
  };
  // In the 'D', 'I' and 'L' fields the last column is kept for the sign: -70000 in width 8 becomes
  // "  70000-", and 42 ends in a blank. The 'F' field uses its full width. The eight letters of
  // the name are cut to the field's six.
  const Shown shown[] = {
      {3, "  1234.57-"}, {4, "    3.14.."}, {5, "   42 ...."}, {6, "  70000-.."}, {7, "01.01.00.."},
      {8, "ABCDEF...."}, {9, "  7......."}, {10, "SMITH   .."}, {11, ".........."},
  };
  for (const Shown& s : shown) EXPECT_EQ(vt().text(s.row, 10, 10), s.text) << "row " << s.row;
  EXPECT_EQ(vt().attribute(10, 10), 1) << "the highlighted field";
  EXPECT_EQ(vt().attribute(3, 10), 0);
  EXPECT_EQ(files_.message_line(), std::string(80, ' '));

  ASSERT_EQ(blank_fields(2, 0), 0);
  const Shown blank[] = {
      {3, "          "}, {4, "        .."}, {5, "      ...."}, {6, "        .."}, {7, "        .."},
      {8, "      ...."}, {9, "   ......."}, {10, "        .."}, {11, "    ......"},
  };
  for (const Shown& s : blank) EXPECT_EQ(vt().text(s.row, 10, 10), s.text) << "row " << s.row;
  EXPECT_EQ(vt().attribute(5, 10), 1) << "blanked in attribute 1";

  // The file field's file is not open any more: message 12 from site 38.
  files_.clear_message();
  clear_open_file_table();
  // The eighth field of the screen is the one from the data file. Called directly, display_field
  // returns the error 12, while show_fields reports it and still returns 0.
  ScreenEntry* file_field = find_screen_entry(2, kEntryField) + 7;
  EXPECT_EQ(display_field(file_field, 10, 10), 12);
  EXPECT_TRUE(files_.message_shown(38, 12));
  files_.clear_message();
  EXPECT_EQ(show_fields(2, 0), 0) << "show_fields reports and goes on";
}

TEST_F(ScreenFormatsTest, AmountUnderEveryRowValue) {
  // The field: width 10, 2 decimals, a sign column, rounding 'N', flag
  // letter 'D' both as a screen field (byte 24) and as a report entry
  // (byte 22); it is placed in a report table of one section.
  ScreenField f = variable_field(1, 2, 3, 1, 'D', 10, 2);
  f.attribute = 'D';
  ScreenRecord record = field_record(f);
  // Builds a report table by hand: one entry, then one filled with 0xFF as the end mark. The entry
  // takes screen, kind, row and column in bytes 0 to 3 and the field data from byte 8, and
  // attach_value_cell gives it a cell for its value.
  auto* table = static_cast<ScreenEntry*>(heap_alloc(2 * kScreenEntrySize));
  auto* unit = static_cast<uint8_t*>(heap_alloc(kValueUnitSize));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(unit, nullptr);
  ScreenEntry& entry = table[0];
  entry.bytes[0] = record.screen;
  entry.bytes[1] = record.kind;
  entry.bytes[2] = record.row;
  entry.bytes[3] = record.column;
  std::memcpy(entry.bytes + 8, record.data.data(), record.data.size());
  attach_value_cell(entry, unit);
  std::memset(table[1].bytes, 0xFF, kScreenEntrySize);
  // Text-only display (row -1) reads the screen table, report rows the
  // report table: the entry stands in both.
  format_state().screen.table = heap_offset(table);
  format_state().report.table = heap_offset(table);
  double value = 0;
  // Binding stores the address and not the value, so the loop below can change the variable and
  // display it again without a new binding.
  ASSERT_EQ(bind_variable('R', 1, 1, &value), 0);

  struct Case {
    double value;
    int16_t row;
    const char* text;
  };
  // Row -2 gives a mask of X. Rows -3 to -6 mark a negative amount with a minus, CR, brackets or
  // nothing, and rows -7 to -10 do the same for a positive one. So -1234.565 gives "(1234.57)" at
  // row -5, and 1234.565 gives it at row -9. Row -81 gives the same texts as row -7.
  const Case cases[] = {
      {-1234.565, -1, "  1234.57-"},  {-1234.565, -2, "XXXXXXXXXX"}, {-1234.565, -3, " 1234.57-"},
      {-1234.565, -4, " 1234.57CR"},  {-1234.565, -5, "(1234.57)"},  {-1234.565, -6, " 1234.57"},
      {-1234.565, -7, " 1234.57 "},   {-1234.565, -8, " 1234.57 "},  {-1234.565, -9, " 1234.57 "},
      {-1234.565, -10, " 1234.57 "},  {-1234.565, -81, " 1234.57 "}, {1234.565, -1, "  1234.57 "},
      {1234.565, -3, " 1234.57 "},    {1234.565, -4, " 1234.57 "},   {1234.565, -5, " 1234.57 "},
      {1234.565, -6, " 1234.57 "},    {1234.565, -7, " 1234.57-"},   {1234.565, -8, " 1234.57CR"},
      {1234.565, -9, "(1234.57)"},    {1234.565, -10, " 1234.57"},   {1234.565, -81, " 1234.57-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SCOPED_TRACE(c.value);
    value = c.value;
    EXPECT_EQ(display_field(&entry, c.row, c.row), 0);
    EXPECT_STREQ(field_text(), c.text);
  }
  // On the screen: ten columns with the sign in the last.
  value = -1234.565;
  EXPECT_EQ(display_field(&entry, 12, 5), 0);
  EXPECT_EQ(vt().text(12, 5, 10), "  1234.57-");
}

TEST_F(ScreenFormatsTest, ZeroFieldsStayBlank) {
  load();
  int16_t number = 0;
  double amount = 0.0;
  ASSERT_EQ(bind_variable('S', 4, 9, &number), 0);
  ASSERT_EQ(bind_variable('S', 4, 10, &amount), 0);
  print_at(5, 0, 0, "%10r", 'X');
  print_at(6, 0, 0, "%10r", 'X');
  ASSERT_EQ(show_fields(4, 0), 0);
  // The zero still overwrites the field's own six columns with blanks, and the X characters beyond
  // it stay.
  EXPECT_EQ(vt().text(5, 0, 10), "      XXXX");
  EXPECT_EQ(vt().text(6, 0, 10), "        XX");
  ScreenEntry* zero = find_screen_entry(4, kEntryField) + 2;
  EXPECT_EQ(display_field(zero, 5, 0), 0);
  // A suppressed zero leaves an empty text, not one of blanks. The value 5 is formatted as usual,
  // with its sign column.
  EXPECT_STREQ(field_text(), "");
  number = 5;
  EXPECT_EQ(display_field(zero, 5, 0), 0);
  EXPECT_STREQ(field_text(), "    5 ");
}

TEST_F(ScreenFormatsTest, RepeatGroupOccurrences) {
  load();
  struct Case {
    int16_t occurrence;
    int16_t row_offset, column_offset;
  };
  // Offsets count from the first occurrence at row 5, column 10. Occurrence 13 stands at row 7,
  // column 40, which gives 2 and 30. Occurrence 0 counts as the first, and numbers past 20 start
  // again: 21 is placed like 1 and 22 like 2.
  const Case cases[] = {
      {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {13, 2, 30}, {14, 3, 30},
      {15, 4, 30}, {20, 9, 30}, {21, 0, 0}, {22, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.occurrence);
    ScreenEntry* first = nullptr;
    int16_t rows = -1, columns = -1;
    EXPECT_EQ(locate_fields(3, c.occurrence, &first, &rows, &columns), 0);
    EXPECT_EQ(first, find_screen_entry(3, kEntryField));
    EXPECT_EQ(rows, c.row_offset);
    EXPECT_EQ(columns, c.column_offset);
  }
  int16_t count = -1;
  EXPECT_EQ(repeat_count(3, &count), 0);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(repeat_count(2, &count), 0);
  // A screen with fields but no group gives 0 occurrences and no error. Screen 5, which has no
  // field at all, gives error 42.
  EXPECT_EQ(count, 0) << "no repeat group";
  files_.clear_message();
  EXPECT_EQ(repeat_count(5, &count), 42);
  EXPECT_TRUE(files_.message_shown(110, 42));

  // Occurrence 14 sits at row 8, column 40 (the first pair of the entry
  // after the repeat-positions entry); its second field 10 columns on.
  char text[] = "ROW14";
  int16_t number = 14;
  ASSERT_EQ(bind_variable('S', 3, 1, text), 0);
  ASSERT_EQ(bind_variable('S', 3, 2, &number), 0);
  ASSERT_EQ(show_fields(3, 14), 0);
  EXPECT_EQ(vt().text(8, 40, 6), "ROW14 ");
  EXPECT_EQ(vt().text(8, 50, 4), " 14 ");
  // The place of the first occurrence stays blank, so only the requested one was drawn.
  EXPECT_EQ(vt().text(5, 10, 6), "      ");
  ASSERT_EQ(blank_fields(3, 14), 0);
  EXPECT_EQ(vt().text(8, 40, 6), "      ");
  EXPECT_EQ(vt().attribute(8, 40), 1);
}

TEST_F(ScreenFormatsTest, VariableCellsAndBinding) {
  load();
  ScreenEntry* first = find_screen_entry(4, kEntryField);
  void* cell = nullptr;
  // Two fields with variable 7: the first in table order answers.
  ASSERT_EQ(find_variable_cell('S', 4, 7, &cell), 0);
  EXPECT_EQ(cell, entry_value(first[0]));
  EXPECT_NE(cell, entry_value(first[1]));
  // Until a variable is bound the value lives in the field's own cell,
  // which holds at most seven characters and its terminator.
  std::memcpy(cell, "ABCDEFGH", 8);
  EXPECT_EQ(display_field(first, -1, -1), 0);
  EXPECT_STREQ(field_text(), "ABCDEFG");

  struct Failure {
    char kind;
    int16_t screen;
    uint16_t variable;
    int16_t result;
  };
  // Result 46 means that the screen has fields but none with this variable. Result 42 means that
  // no field was found at all: a screen of text only, a screen that is not in the table, or a
  // report lookup with no report loaded.
  const Failure failures[] = {{'S', 4, 99, 46}, {'S', 5, 1, 42}, {'S', 9, 1, 42}, {'R', 4, 7, 42}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.screen);
    files_.clear_message();
    EXPECT_EQ(find_variable_cell(f.kind, f.screen, f.variable, &cell), f.result);
    EXPECT_TRUE(files_.message_shown(79, f.result));
    files_.clear_message();
    char variable[8] = "";
    EXPECT_EQ(bind_variable(f.kind, f.screen, f.variable, variable), f.result);
    EXPECT_TRUE(files_.message_shown(79, f.result));
  }

  char bound[] = "BOUND";
  ASSERT_EQ(bind_variable('S', 4, 7, bound), 0);
  ASSERT_EQ(find_variable_cell('S', 4, 7, &cell), 0);
  // After binding, the lookup returns the caller's own variable and no longer the field's cell.
  // The variable must therefore live as long as the field may be displayed.
  EXPECT_EQ(cell, bound);
  EXPECT_EQ(display_field(first, 3, 0), 0);
  EXPECT_EQ(vt().text(3, 0, 5), "BOUND");
  // The second field of variable 7 shows the first's value as well.
  EXPECT_EQ(display_field(first + 1, 4, 0), 0);
  EXPECT_EQ(vt().text(4, 0, 5), "BOUND");

  EXPECT_EQ(release_screen_formats(), 0);
  EXPECT_EQ(screen_table(), nullptr);
  EXPECT_EQ(find_screen_entry(4, kEntryField), nullptr);
}

TEST_F(ScreenFormatsTest, RepeatChar) {
  EXPECT_STREQ(repeat_char('-', 5), "-----");
  EXPECT_STREQ(repeat_char('x', 0), "");
  EXPECT_EQ(std::strlen(repeat_char('=', 80)), 80u);
  // The length is capped at 255 characters: a count of 1000 gives a shorter string and no error.
  EXPECT_EQ(std::strlen(repeat_char('=', 1000)), 255u);
}

}  // namespace
