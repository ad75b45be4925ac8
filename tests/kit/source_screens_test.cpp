// The screen formats source: the real data/QXPRSCFM.toml compiles, loads
// through the system's own loader, and paints every picture as it is drawn
// in the source; every screen and variable the payroll programs use is
// there with the type the program binds; and the mistakes a person makes
// in a picture are reported at their line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "forms/screen_formats.h"
#include "module_fixture.h"
#include "source_compile.h"
#include "system/process_context.h"
#include "system/station_config.h"
#include "temp_dir.h"

namespace {

const std::string kSource = std::string(QX_DATA_DIR) + "/QXPRSCFM.toml";

// Compiles a screens source (a file, or a text standing in for one) into
// directory, with the payroll dictionary among the build's sources when
// asked; the problems in their printed form.
std::vector<std::string> compile(const std::string& path, const std::string* text,
                                 const std::string& directory, bool with_dictionary = false) {
  return compile_source(compile_screens_source, path, text, directory, with_dictionary);
}

// A picture of the source as the station draws it: its line characters
// those of the test station ('|' and '-'), the places of fields blank.
struct SourcePicture {
  int program = 0;
  int screen = 0;
  // The screen row of the first line in rows. The defaults 2 and 0 are the values source_pictures
  // uses when the source leaves out top or left.
  int top = 2;
  int left = 0;
  std::vector<std::string> rows;
};

// Works in three steps whose order matters. Box characters first become one byte each, so that a
// position in the string is a screen column; then the places of fields are blanked; last, blanks
// at the end are dropped, as the test does with the painted row. "Name: aaaa" becomes "Name:".
// declared holds the letters of the picture's marks.
std::string drawn(const std::string& utf8_line, const std::string& declared) {
  // Corners and the tees that point up or down count as horizontal, the side tees and the cross as
  // vertical.
  static const std::map<std::string, char> kLines = {
      {"─", '-'}, {"┌", '-'}, {"┐", '-'}, {"└", '-'}, {"┘", '-'}, {"┬", '-'},
      {"┴", '-'}, {"│", '|'}, {"├", '|'}, {"┤", '|'}, {"┼", '|'}};
  std::string plain;
  for (size_t i = 0; i < utf8_line.size();) {
    bool replaced = false;
    for (const auto& [box, station] : kLines) {
      // Compares bytes, since a box character takes three of them in UTF-8; i then moves past all
      // three while plain grows by one.
      if (utf8_line.compare(i, box.size(), box) == 0) {
        plain += station;
        i += box.size();
        replaced = true;
        break;
      }
    }
    // Any other byte is copied as it is, so a non-ASCII character outside the table would still
    // fill several positions.
    if (!replaced) plain += utf8_line[i++];
  }
  // A word of one repeated small letter (or of a capital the marks name)
  // is a field's place: blank until a value is shown there.
  static const std::regex kWord("[A-Za-z0-9']+");
  // The search runs over plain while the blanks go into this copy, so the iterators stay valid.
  // Each word is replaced by as many blanks, which keeps the positions equal in both.
  std::string result = plain;
  for (auto it = std::sregex_iterator(plain.begin(), plain.end(), kWord); it != std::sregex_iterator();
       ++it) {
    const std::string word = it->str();
    const char c = word[0];
    const bool one_letter = word.find_first_not_of(c) == std::string::npos;
    // "aaaa" is a place, "Name" is not, since its letters differ. A capital or a digit, such as a
    // lone "X", is a place only when the marks name it; otherwise it stays as text.
    const bool mark = one_letter && (std::islower(static_cast<unsigned char>(c)) ||
                                     declared.find(c) != std::string::npos);
    if (mark) result.replace(static_cast<size_t>(it->position()), word.size(), word.size(), ' ');
  }
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

// Reads the source with the TOML library alone, so the expected rows owe nothing to the compiler.
// Its nodes are used unchecked, which relies on SetUp having compiled the same file without
// problems.
std::vector<SourcePicture> source_pictures() {
  std::vector<SourcePicture> pictures;
  const toml::table root = toml::parse_file(kSource);
  for (const toml::node& program_node : *root["programs"].as_array()) {
    const toml::table& program = *program_node.as_table();
    for (const toml::node& picture_node : *program["pictures"].as_array()) {
      const toml::table& table = *picture_node.as_table();
      SourcePicture picture;
      picture.program = static_cast<int>(program["number"].value_or(0));
      picture.screen = static_cast<int>(table["screen"].value_or(0));
      picture.top = static_cast<int>(table["top"].value_or(2));
      picture.left = static_cast<int>(table["left"].value_or(0));
      std::string declared;
      // A picture without fields may have no marks table; declared then stays empty and capitals
      // are kept as text.
      if (const toml::table* marks = table["marks"].as_table()) {
        for (const auto& [key, value] : *marks) declared += std::string(key.str());
      }
      const std::string text = table["picture"].value_or(std::string());
      size_t start = 0;
      // An empty line in the picture becomes an empty row, so the rows after it keep their
      // distance from top.
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        picture.rows.push_back(drawn(text.substr(start, end - start), declared));
        start = end + 1;
      }
      pictures.push_back(picture);
    }
  }
  return pictures;
}

class SourceScreens : public ::testing::Test {
 protected:
  // Compiles the real source into the module's directory, where the loader then finds it. The
  // format blocks are reached through free functions and outlive a test, so they are marked empty
  // before the first load.
  void SetUp() override {
    const std::vector<std::string> problems = compile(kSource, nullptr, module_.directory());
    ASSERT_TRUE(problems.empty()) << joined(problems);
    mark_format_blocks_empty();
  }
  // Runs also after a test that stopped at a failed ASSERT before its own release, so the next
  // test does not meet the formats left behind.
  void TearDown() override { mark_format_blocks_empty(); }

  // Makes one program's screens current. The loader takes no arguments and is told the program
  // through the shared identity, which must be filled in first.
  void load(int program) {
    mark_format_blocks_empty();
    ProgramIdentity& identity = program_identity();
    // Cleared as a whole, so that no member keeps a value from an earlier program.
    identity = ProgramIdentity{};
    std::snprintf(identity.module_code, sizeof identity.module_code, "QXPR");
    identity.program_number = static_cast<uint8_t>(program);
    ASSERT_EQ(load_screen_formats(), 0);
    ASSERT_NE(screen_table(), nullptr) << "program " << program;
  }

  ModuleFixture module_;
};

TEST_F(SourceScreens, EveryPicturePaintsAsItIsDrawn) {
  const std::vector<SourcePicture> pictures = source_pictures();
  ASSERT_FALSE(pictures.empty());
  for (const SourcePicture& picture : pictures) {
    // Loaded and released once per picture, even when the next one belongs to the same program, so
    // each painting starts from the same state.
    load(picture.program);
    // Without this the texts of the picture before would remain on rows that this one leaves
    // blank.
    module_.terminal().clear_screen();
    ASSERT_EQ(paint_screen(static_cast<int16_t>(picture.screen)), 0);
    for (size_t i = 0; i < picture.rows.size(); ++i) {
      const int row = picture.top + static_cast<int>(i);
      // Takes everything from left to the end of the row, so the comparison also fails if
      // something else is painted to the right of the picture.
      std::string painted = module_.terminal().row(row).substr(static_cast<size_t>(picture.left));
      while (!painted.empty() && painted.back() == ' ') painted.pop_back();
      EXPECT_EQ(painted, picture.rows[i])
          << "program " << picture.program << ", screen " << picture.screen << ", row " << row;
    }
    release_screen_formats();
  }
}

// What the programs use: the screens they paint, show, blank or clear,
// and the variables they bind, with the type of the program's variable.
struct Use {
  int program;
  int screen;
  int field;     // 0: the screen only
  char type;     // of the bound variable; ' ' for the screen only
};

// Rows are grouped by program, so the test loads each program once. {22, 7, 1, 'J'} reads: program
// 22 binds a date to variable 1 of screen 7. Add a row to its program's group when a program binds
// another variable.
const Use kUses[] = {
    // Employee History.
    {22, 1, 0, ' '}, {22, 2, 1, 'I'}, {22, 2, 2, 'T'}, {22, 3, 1, 'T'}, {22, 4, 1, 'T'},
    {22, 5, 1, 'T'}, {22, 6, 1, 'T'}, {22, 7, 1, 'J'}, {22, 7, 2, 'T'}, {22, 8, 0, ' '},
    {22, 9, 1, 'D'}, {22, 10, 1, 'T'}, {22, 10, 2, 'T'}, {22, 10, 3, 'J'}, {22, 10, 4, 'J'},
    {22, 11, 1, 'T'}, {22, 11, 2, 'T'},
    // Tax Returns.
    {25, 1, 0, ' '}, {25, 2, 1, 'I'}, {25, 3, 1, 'T'}, {25, 4, 1, 'D'}, {25, 5, 1, 'D'},
    {25, 5, 2, 'T'}, {25, 5, 3, 'T'}, {25, 6, 1, 'D'}, {25, 6, 2, 'D'}, {25, 6, 3, 'D'},
    {25, 6, 4, 'T'}, {25, 6, 5, 'T'}, {25, 7, 1, 'T'}, {25, 8, 0, ' '}, {25, 9, 0, ' '},
    {25, 10, 1, 'T'}, {25, 11, 1, 'D'}, {25, 12, 0, ' '}, {25, 13, 1, 'T'},
    // W-2's/1099's.
    {26, 1, 0, ' '}, {26, 2, 1, 'I'}, {26, 3, 1, 'T'}, {26, 4, 1, 'D'}, {26, 4, 2, 'T'},
    {26, 4, 3, 'T'}, {26, 4, 4, 'T'}, {26, 5, 1, 'D'}, {26, 6, 1, 'T'}, {26, 7, 1, 'D'},
    {26, 8, 1, 'T'}, {26, 9, 1, 'T'}, {26, 9, 2, 'D'}, {26, 10, 1, 'D'}, {26, 20, 6, 'T'},
    {26, 27, 1, 'T'}, {26, 30, 1, 'T'}, {26, 31, 1, 'T'},
    // System Defaults.
    {50, 1, 0, ' '}, {50, 2, 1, 'T'}, {50, 3, 1, 'T'}, {50, 4, 1, 'T'}, {50, 5, 0, ' '},
    {50, 6, 0, ' '}, {50, 7, 1, 'T'}, {50, 8, 1, 'T'}, {50, 9, 1, 'D'}, {50, 10, 1, 'T'},
    {50, 11, 1, 'T'}, {50, 12, 1, 'T'}, {50, 12, 8, 'T'}, {50, 13, 1, 'T'}, {50, 14, 1, 'T'},
    {50, 15, 0, ' '},
};

TEST_F(SourceScreens, EveryScreenAndVariableTheProgramsUseIsThere) {
  int loaded = -1;
  for (const Use& use : kUses) {
    // The formats of one program are released before the next is loaded; -1 means that none has
    // been loaded yet.
    if (use.program != loaded) {
      if (loaded != -1) release_screen_formats();
      load(use.program);
      loaded = use.program;
    }
    const std::string what =
        "program " + std::to_string(use.program) + ", screen " + std::to_string(use.screen);
    EXPECT_NE(find_screen_entry(static_cast<int16_t>(use.screen), kEntryHeader), nullptr) << what;
    // A row with field 0 needs no more than the screen's header entry.
    if (use.field == 0) continue;
    int16_t message = 0;
    const ScreenEntry* field = find_variable_field('S', static_cast<int16_t>(use.screen),
                                                   static_cast<uint16_t>(use.field), &message);
    // Stops the test, because both checks below read through the pointer.
    ASSERT_NE(field, nullptr) << what << ", variable " << use.field;
    EXPECT_EQ(field->bytes[screen_entry::kValueType], use.type) << what << ", variable " << use.field;
    EXPECT_GT(field->bytes[screen_entry::kWidth], 0) << what << ", variable " << use.field;
  }
  // The loop releases a program only when another follows, so the last one is left for here.
  if (loaded != -1) release_screen_formats();
}

// The lists: screens whose fields repeat, with the lines the programs fill.
TEST_F(SourceScreens, ListsHaveTheLinesTheProgramsFill) {
  // Each row gives how often the fields repeat: screen 8 of program 22 must have 8 lines. A
  // picture that gains or loses a line in the source needs its number changed here.
  const struct {
    int program;
    int screen;
    int lines;
  } kLists[] = {{22, 8, 8}, {22, 2, 2}, {25, 2, 2}, {26, 2, 2}, {26, 30, 16}, {26, 31, 16},
                {50, 11, 10}, {50, 12, 10}, {50, 14, 12}, {50, 15, 12}};
  for (const auto& list : kLists) {
    load(list.program);
    // Starts at a value no list has, so a call that leaves it untouched cannot pass the
    // comparison.
    int16_t count = -1;
    EXPECT_EQ(repeat_count(static_cast<int16_t>(list.screen), &count), 0);
    EXPECT_EQ(count, list.lines) << "program " << list.program << ", screen " << list.screen;
    release_screen_formats();
  }
}

// The file fields the screens show are fields of the dictionary, of a type
// the place can show; one it does not have is refused at its place.
TEST(SourceScreensDictionary, FileFieldsAreTheDictionarys) {
  TempDir out;
  const std::vector<std::string> real = compile(kSource, nullptr, out.path(), true);
  EXPECT_TRUE(real.empty()) << joined(real);
  // Two places on one line, both tied to file 18. Field 325 is there and, as a date, fits its 8
  // columns; field 327 is not, so exactly one problem is expected.
  const std::string text =
      "[[programs]]\nnumber = 22\n"
      "[[programs.pictures]]\n"
      "screen = 8\n"
      "picture = '''\n"
      "aaaaaaaa bbbbbbbbbb\n"  // 6
      "'''\n"
      "[programs.pictures.marks]\n"
      "a = { field = 325, file = 18, type = \"J\" }\n"
      "b = { field = 327, file = 18, type = \"T\" }\n";
  TempDir wrong;
  const std::vector<std::string> problems = compile("data/QXPRSCFM.toml", &text, wrong.path(), true);
  ASSERT_EQ(problems.size(), 1u) << joined(problems);
  EXPECT_EQ(problems[0],
            "data/QXPRSCFM.toml:6: programs[1].pictures[1].marks.b: file 18 (history) has no "
            "field 327 in its data records");
}

// A small source around one picture: program 22, screen 1 unless the
// picture table says otherwise.
std::string source_with(const std::string& pictures) {
  return "[[programs]]\nnumber = 22\n" + pictures;
}

// A faulty source, the line counted from 1 where the problem belongs, and a part of its message.
// The name only serves the failure text.
struct Mistake {
  const char* name;
  std::string text;
  int line;
  const char* words;
};

// Each source goes through the screens compiler without the dictionary. The wanted problem must be
// in the list, though others may stand beside it, and no output file may appear.
TEST(SourceScreensMistakes, EachIsReportedAtItsLine) {
  // Screen columns count from 0 here and a picture starts at row 2 unless top says otherwise. With
  // left = 70, "No: " fills columns 70 to 73 and the seven a's 74 to 80, one past 79; the empty
  // line before them is row 2, which makes theirs row 3. In the overlap the field covers columns 6
  // to 15 and "Total" 10 to 14. In the list, b moves from column 5 to 6 on the second line. Most
  // faults are placed at the picture's line, a mark without a place at its own entry.
  const Mistake kMistakes[] = {
      {"a mark without a table entry",
       source_with("[[programs.pictures]]\n"          // 3
                   "screen = 1\n"                      // 4
                   "picture = '''\n"                   // 5
                   "Name: aaaa  No: bbbb\n"            // 6
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"),
       6, "the place of b at row 2, column 16 (bbbb) has no entry in the picture's table of marks"},
      {"a field past column 79",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "left = 70\n"                        // 5
                   "picture = '''\n"                   // 6
                   "\n"                                // 7: row 2
                   "No: aaaaaaa\n"                     // 8: row 3
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"),
       8, "the place of a at row 3, column 74 is 7 wide and runs past column 79"},
      {"a text over a field",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "picture = '''\n"
                   "Name: aaaaaaaaaa\n"                // 6: row 2
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"
                   "[[programs.pictures]]\n"
                   "screen = 1\n"
                   "left = 10\n"
                   "picture = '''\n"
                   "Total\n"                           // 14: row 2, columns 10 to 14
                   "'''\n"),
       6, "the text \"Total\" (line 14) lies over field 1 of screen 1 at row 2, column 10"},
      {"a field width that does not fit its type",
       source_with("[[programs.pictures]]\n"
                   "screen = 7\n"
                   "top = 18\n"
                   "picture = '''\n"
                   "Date: aaaaaa\n"                    // 7
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"J\" }\n"),
       7, "field 1: a date takes 8 columns, not 6"},
      {"an amount too narrow for its decimals",
       source_with("[[programs.pictures]]\n"
                   "screen = 6\n"
                   "picture = '''\n"
                   "Limit: aaaa\n"                     // 6
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"D\", decimals = 3 }\n"),
       6, "an amount with 3 decimals and a sign column needs at least 6 columns, not 4"},
      {"a row of the frame",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "top = 20\n"
                   "picture = '''\n"
                   "Last row\n"                        // 7: row 20
                   "One row too many\n"                // 8: row 21
                   "'''\n"),
       8, "row 21 is outside rows 2 to 20 of the screen"},
      {"a mark with no place",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "picture = '''\n"
                   "Name: aaaa\n"
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"
                   "b = { field = 2, type = \"T\" }\n"),   // 10
       10, "this mark has no place in the picture"},
      {"a list whose lines do not line up",
       source_with("[[programs.pictures]]\n"
                   "screen = 8\n"
                   "picture = '''\n"
                   "aaaa bbbb\n"                        // 6
                   "aaaa  bbbb\n"                       // 7
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"
                   "b = { field = 2, type = \"T\" }\n"),
       7, "is not where the screen's first field repeats (occurrence 2)"},
      {"a tab in a picture",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "picture = '''\n"
                   "Name:\tX\n"                          // 6
                   "'''\n"),
       6, "a tab in a picture"},
      {"a value list wider than its field",
       source_with("[[programs.pictures]]\n"
                   "screen = 1\n"
                   "picture = '''\n"
                   "Answer: a\n"
                   "'''\n"
                   "[programs.pictures.marks]\n"
                   "a = { field = 1, type = \"T\", values = [\"Y\", \"NO\"] }\n"),   // 9
       9, "\"NO\" is wider than the field's 1 columns"},
  };
  for (const Mistake& mistake : kMistakes) {
    // Each mistake gets its own directory, so no file of an earlier compile can be mistaken for
    // this one's.
    TempDir out;
    const std::vector<std::string> problems =
        compile("data/QXPRSCFM.toml", &mistake.text, out.path());
    bool found = false;
    const std::string where = "data/QXPRSCFM.toml:" + std::to_string(mistake.line) + ": ";
    for (const std::string& problem : problems) {
      found = found || (problem.rfind(where, 0) == 0 && problem.find(mistake.words) != std::string::npos);
    }
    EXPECT_TRUE(found) << mistake.name << ": wanted at line " << mistake.line << " \""
                       << mistake.words << "\", got\n"
                       << joined(problems);
    // Null is the good result here: the file does not exist because the compiler wrote nothing.
    std::FILE* written = std::fopen(out.file("QXPRSCFM.DAT").c_str(), "rb");
    EXPECT_EQ(written, nullptr) << mistake.name << ": written despite the problem";
    if (written != nullptr) std::fclose(written);
  }
}

// Long texts are cut into records of at most 25 characters, at a space,
// and paint as one; corners and lines are drawn with the station's line
// characters.
TEST(SourceScreensPictures, LongTextsAndBoxesPaintAsDrawn) {
  // Does not use the SourceScreens fixture, whose SetUp compiles the real source. This small one
  // is compiled into its own module's directory, so the steps of SetUp and load are repeated by
  // hand, in the same order.
  ModuleFixture module;
  const std::string text = source_with(
      "[[programs.pictures]]\n"
      "screen = 1\n"
      "top = 3\n"
      "picture = '''\n"
      "┌──────────────────────────────────────────────────┐\n"
      "│ Every employee of the company, with the history  │\n"
      "└──────────────────────────────────────────────────┘\n"
      "'''\n");
  const std::vector<std::string> problems = compile("data/QXPRSCFM.toml", &text, module.directory());
  ASSERT_TRUE(problems.empty()) << joined(problems);
  mark_format_blocks_empty();
  ProgramIdentity& identity = program_identity();
  identity = ProgramIdentity{};
  std::snprintf(identity.module_code, sizeof identity.module_code, "QXPR");
  identity.program_number = 22;
  ASSERT_EQ(load_screen_formats(), 0);
  int texts = 0;
  // The table has no count; it ends at the entry with the terminator's screen number.
  for (const ScreenEntry* e = screen_table(); e->screen() != kTerminatorScreen; ++e) {
    if (e->kind() == kEntryText) {
      ++texts;
      // The text is read up to its zero byte, which is not part of the 25. The sentence in the box
      // has 47 characters, so one record cannot hold it.
      EXPECT_LE(std::string(reinterpret_cast<const char*>(e->bytes + screen_entry::kText)).size(), 25u);
    }
  }
  EXPECT_EQ(texts, 3);
  module.terminal().clear_screen();
  ASSERT_EQ(paint_screen(1), 0);
  // Two corners and 50 lines make 52 columns, all drawn as '-'. The picture has top = 3, so the
  // box fills rows 3 to 5.
  EXPECT_EQ(module.terminal().row(3).substr(0, 52), std::string(52, '-'));
  // The records join without a gap or a lost space at the cuts, and the bars stand in columns 0
  // and 51.
  EXPECT_EQ(module.terminal().row(4).substr(0, 52),
            "| Every employee of the company, with the history  |");
  EXPECT_EQ(module.terminal().row(5).substr(0, 52), std::string(52, '-'));
  // There is no TearDown here, so the shared blocks are emptied by hand for the tests that follow.
  mark_format_blocks_empty();
}

}  // namespace
