// The report formats source: the real data/QXPR00PL.toml compiles and
// loads through the system's own loader; every section and variable the
// payroll programs print is there; the W-2 and 1099 alignment patterns and
// a printed heading come out as their pictures draw them; and the mistakes
// a person makes are reported at their line.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../reports/report_fixture.h"
#include "source_compile.h"

namespace {

const std::string kSource = std::string(QX_DATA_DIR) + "/QXPR00PL.toml";

// Compiles a reports source (a file, or a text standing in for one) into
// directory, with the payroll dictionary among the build's sources when
// asked; the problems in their printed form.
std::vector<std::string> compile(const std::string& path, const std::string* text,
                                 const std::string& directory, bool with_dictionary = false) {
  // The compiler's own result is dropped on the way, so a test judges success by an empty list or
  // by the file that was written.
  return compile_source(compile_reports_source, path, text, directory, with_dictionary);
}

// The lines of one section's picture in the source.
std::vector<std::string> section_picture(int program, int report, int section) {
  // Parses the source directly with the TOML library instead of the kit's reader, so the expected
  // picture does not depend on the compiler under test. The nodes are used unchecked: the callers
  // run after SetUp has compiled the same file without problems. A section that is not found gives
  // an empty list.
  const toml::table root = toml::parse_file(kSource);
  for (const toml::node& report_node : *root["reports"].as_array()) {
    const toml::table& table = *report_node.as_table();
    // A key that is absent counts as 0 and so matches none of the numbers the tests ask for.
    if (table["program"].value_or(0) != program || table["report"].value_or(0) != report) continue;
    for (const toml::node& section_node : *table["sections"].as_array()) {
      const toml::table& s = *section_node.as_table();
      if (s["section"].value_or(0) != section) continue;
      std::vector<std::string> lines;
      const std::string text = s["picture"].value_or(std::string());
      size_t start = 0;
      // The newline that ends the last line does not add an empty one: "A\nB\n" gives A and B.
      // Empty lines in between are kept, so an index stays a line number less one.
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lands past the end
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
      }
      return lines;
    }
  }
  return {};
}

class SourceReports : public ::testing::Test {
 protected:
  // Compiles the real source afresh into the fixture's directory for each test. A failed ASSERT
  // here keeps the test body from running, so load never works on a source with problems.
  void SetUp() override {
    const std::vector<std::string> problems = compile(kSource, nullptr, fixture_.directory());
    ASSERT_TRUE(problems.empty()) << joined(problems);
  }

  // Makes one program's formats the current ones and may be called again for the next program. The
  // loader takes no arguments: the program number and the chosen report are shared state and have
  // to be set before it is called, after the formats of the previous program are released.
  void load(int program, int report = 1) {
    release_report_formats();
    program_identity().program_number = static_cast<uint8_t>(program);
    set_chosen_report(static_cast<uint8_t>(report));
    ASSERT_EQ(load_report_formats(), 0) << "program " << program;
  }

  // Output to the file OUT.TXT, opened by begin_output.
  void to_file() { fixture_.output_to_file(); }
  // Splits the output at CR LF and strips the blanks at the end of each line. A picture line
  // compared with it must therefore have no blanks at its end either.
  std::vector<std::string> file_lines() {
    const std::string bytes = fixture_.output_file_bytes();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      // Skips both characters of the line end; after a last piece without one, this passes the end
      // and stops the loop.
      start = end + 2;
    }
    return lines;
  }

  ReportFixture fixture_;
};

TEST_F(SourceReports, TitlesAreWhatTheListShows) {
  const struct {
    int program;
    const char* title;
  } kTitles[] = {{22, "History Entries"}, {25, "Tax Returns"}, {26, "W-2 And 1099"}};
  for (const auto& t : kTitles) {
    // No formats are loaded here; only the program number is set before the title is asked for.
    program_identity().program_number = static_cast<uint8_t>(t.program);
    char title[32] = {};
    ASSERT_EQ(report_title("QXPR", "01", 1, title), 0) << t.program;
    EXPECT_STREQ(title, t.title);
    // Report 2 must be refused for each of these programs, which shows that the list of reports
    // ends after the first.
    EXPECT_EQ(report_title("QXPR", "01", 2, title), kMessageNoReport) << "one report for " << t.program;
  }
}

// What each program prints: its sections, and the variables it binds with
// the type of its own variable.
struct Printed {
  int program;
  int section;
  // Pairs of a variable's number and its type letter; empty for a section where only the layout is
  // checked.
  std::vector<std::pair<int, char>> variables;
};

TEST_F(SourceReports, EverySectionAndVariableTheProgramsPrintIsThere) {
  // The four variables shared by the headings of programs 22 and 25; further ones are numbered
  // from 5.
  const std::vector<std::pair<int, char>> heading = {{1, 'T'}, {2, 'D'}, {3, 'T'}, {4, 'T'}};
  // Works on a copy, so the shared heading stays at four variables however often this is called.
  auto with = [&](std::vector<std::pair<int, char>> more) {
    std::vector<std::pair<int, char>> all = heading;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Numbers first to last, both included, each of type D, without those in skip: amounts(1, 8,
  // {7}) gives 1 to 6 and 8.
  auto amounts = [](int first, int last, std::vector<int> skip = {}) {
    std::vector<std::pair<int, char>> all;
    for (int n = first; n <= last; ++n) {
      if (std::find(skip.begin(), skip.end(), n) == skip.end()) all.push_back({n, 'D'});
    }
    return all;
  };
  // Variables 1 to 23 and then 50, 51, 55 and 56, all texts: 27 in all.
  std::vector<std::pair<int, char>> w2;
  for (int n = 1; n <= 23; ++n) w2.push_back({n, 'T'});
  for (int n : {50, 51, 55, 56}) w2.push_back({n, 'T'});
  const std::vector<Printed> kPrinted = {
      {22, 1, heading},
      {22, 2, {}},
      {22, 3, {}},
      {25, 1, with({{5, 'T'}, {6, 'T'}})},
      {25, 2, {}},
      {25, 3, amounts(1, 18)},
      {25, 12, amounts(1, 6)},
      {25, 4, with({{5, 'T'}, {6, 'T'}, {7, 'T'}})},
      {25, 5, {}},
      {25, 6, amounts(1, 4)},
      {25, 13, amounts(1, 4)},
      {25, 7, with({{5, 'T'}, {6, 'D'}, {7, 'T'}})},
      {25, 8, {}},
      {25, 9, amounts(1, 13, {11})},
      {25, 14, amounts(1, 8, {7})},
      {25, 10, with({{5, 'T'}, {6, 'T'}, {7, 'D'}, {8, 'T'}})},
      {25, 11, amounts(1, 13)},
      {25, 15, amounts(1, 8)},
      {26, 1, w2},
      {26, 2, {{1, 'T'}, {2, 'T'}, {3, 'T'}, {4, 'T'}, {5, 'T'}, {6, 'T'}, {7, 'T'}, {8, 'T'}}},
  };
  int loaded = -1;
  for (const Printed& printed : kPrinted) {
    // The rows above are grouped by program, so the formats are loaded three times for the 20
    // rows. A row out of its group would still be checked, at the cost of another load.
    if (printed.program != loaded) {
      load(printed.program);
      loaded = printed.program;
    }
    int16_t usable = 0, on_page = 0, lines = 0, across = 0;
    ASSERT_EQ(report_layout(static_cast<int16_t>(printed.section), &usable, &on_page, &lines, &across),
              0)
        << "program " << printed.program << ", section " << printed.section;
    EXPECT_GT(lines, 0);
    for (const auto& [number, type] : printed.variables) {
      int16_t message = 0;
      const ScreenEntry* field = find_variable_field('R', static_cast<int16_t>(printed.section),
                                                     static_cast<uint16_t>(number), &message);
      // Stops the test here, because the next check reads through the pointer.
      ASSERT_NE(field, nullptr) << "program " << printed.program << ", section "
                                << printed.section << ", variable " << number;
      EXPECT_EQ(field->bytes[screen_entry::kValueType], type)
          << "program " << printed.program << ", section " << printed.section << ", variable "
          << number;
    }
  }
}

// The forms are printed line by line, one occurrence across; the page
// holds two of them.
TEST_F(SourceReports, FormsArePrintedLineByLine) {
  load(26);
  for (int16_t form : {1, 2}) {
    int16_t usable = 0, on_page = 0, lines = 0, across = 0;
    ASSERT_EQ(report_layout(form, &usable, &on_page, &lines, &across), 0);
    EXPECT_EQ(across, 1) << "form " << form;
    EXPECT_EQ(lines, 33) << "form " << form;
    // Two forms of 33 lines fill these 66 exactly.
    EXPECT_EQ(usable, 66);
  }
}

// The alignment pattern: every place of the form printed as X's, where the
// picture draws it.
TEST_F(SourceReports, AlignmentPatternsFollowTheirPictures) {
  for (int16_t form : {1, 2}) {
    // Loaded and opened anew for each form, so the lines read back below belong to this form
    // alone.
    load(26);
    to_file();
    const std::vector<std::string> picture = section_picture(26, 1, form);
    ASSERT_EQ(picture.size(), 33u);
    // A line number from 1 prints that line only, so 33 calls make up the form. The heading test
    // below passes 0 and gets the whole section from one call.
    for (int16_t line = 1; line <= 33; ++line) print_section(form, line, 'X');
    const std::vector<std::string> printed = file_lines();
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(printed.size(), picture.size()) << "form " << form;
    for (size_t i = 0; i < picture.size(); ++i) {
      std::string expected = picture[i];
      for (char& c : expected) {
        // The letter drawn does not matter, only where it stands: "aaa  bb" is expected as "XXX
        // XX".
        if (c != ' ') c = 'X';
      }
      EXPECT_EQ(printed[i], expected) << "form " << form << ", line " << i + 1;
    }
  }
}

// A heading with its values bound, printed to a file.
TEST_F(SourceReports, HistoryHeadingPrintsItsValues) {
  load(22);
  // The C++ types follow the types of the heading's variables: character arrays for the texts 1, 3
  // and 4, a double for the amount 2. The date is bound as a text that is already formatted. All
  // four stay in scope until the section has been printed.
  char date[16] = "06/15/95";
  double page = 3.0;
  char code[4] = "01";
  char name[32] = "Harbor Supply Co.";
  ASSERT_EQ(bind_variable('R', 1, 1, date), 0);
  ASSERT_EQ(bind_variable('R', 1, 2, &page), 0);
  ASSERT_EQ(bind_variable('R', 1, 3, code), 0);
  ASSERT_EQ(bind_variable('R', 1, 4, name), 0);
  to_file();
  print_section(1, 0, 'N');
  const std::vector<std::string> printed = file_lines();
  // Guards the fixed indexes below against an output that is too short.
  ASSERT_EQ(printed.size(), section_picture(22, 1, 1).size());
  // The page number 3.0 comes out without decimals, at the right of its place.
  EXPECT_EQ(printed[0],
            "06/15/95                        EMPLOYEE HISTORY                      Page    3");
  EXPECT_EQ(printed[1], "01 Harbor Supply Co.");
  EXPECT_EQ(printed[3], "Employee   Date      Description");
  EXPECT_EQ(printed[4], std::string(80, '-'));
}

// The file fields the reports print are fields of the dictionary that
// their places can show.
TEST(SourceReportsDictionary, FileFieldsAreTheDictionarys) {
  // A plain temporary directory is enough, since the source is only compiled and no formats are
  // loaded. The last argument puts the dictionary among the build's documents; problems in loading
  // it would land in the same list.
  TempDir out;
  const std::vector<std::string> problems = compile(kSource, nullptr, out.path(), true);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// One faulty source with the line, counted from 1, at which its problem must be reported, and a
// part of the message that must appear there.
struct Mistake {
  const char* name;
  std::string text;
  int line;
  const char* words;
};

std::string report_with(const std::string& sections, const std::string& header = "") {
  return "[[reports]]\n"           // 1
         "program = 22\n"          // 2
         "report = 1\n"            // 3
         "title = \"History\"\n" +  // 4
         header + sections;
}

TEST(SourceReportsMistakes, EachIsReportedAtItsLine) {
  // The numbers beside the texts are source lines, while the columns in the messages count from 1.
  // In the second case the place starts at column 72 and is 10 wide, so it would end at column 81,
  // one past the limit. In "Name: aaaa  Rate: bbbb" the b's begin at column 19.
  const Mistake kMistakes[] = {
      {"a section with no lines",
       report_with("[[reports.sections]]\n"   // 5
                   "section = 1\n"            // 6
                   "picture = '''\n"          // 7
                   "'''\n"),
       7, "section 1 has no lines"},
      {"a field past the line width",
       report_with("[[reports.sections]]\n"
                   "section = 1\n"
                   "picture = '''\n"
                   "Total:                                                                 aaaaaaaaaa\n"  // 8
                   "'''\n"
                   "[reports.sections.marks]\n"
                   "a = { field = 1, type = \"D\", decimals = 2 }\n"),
       8, "the place of a at row 1, column 72 is 10 wide and runs past column 80"},
      {"a mark without a table entry",
       report_with("[[reports.sections]]\n"
                   "section = 2\n"
                   "picture = '''\n"
                   "Name: aaaa  Rate: bbbb\n"   // 8
                   "'''\n"
                   "[reports.sections.marks]\n"
                   "a = { field = 1, type = \"T\" }\n"),
       8, "the place of b at row 1, column 19 (bbbb) has no entry"},
      {"a field width that does not fit its type",
       report_with("[[reports.sections]]\n"
                   "section = 3\n"
                   "picture = '''\n"
                   "Paid: aaaa\n"               // 8
                   "'''\n"
                   "[reports.sections.marks]\n"
                   "a = { field = 325, file = 18, type = \"J\" }\n"),
       8, "field 325: a date takes 8 columns, not 4"},
      {"a title longer than the list shows",
       "[[reports]]\nprogram = 22\nreport = 1\n"
       "title = \"Employee History List\"\n"   // 4
       "[[reports.sections]]\nsection = 1\npicture = '''\nX\n'''\n",
       4, "at most 15 fit"},
      {"no lines left on the page",
       report_with("[[reports.sections]]\nsection = 1\npicture = '''\nX\n'''\n",
                   "page_length = 20\nbottom_lines = 20\n"),   // 6
       6, "20 lines kept free leave none of the page's 20 to print on"},
      {"a section drawn twice",
       report_with("[[reports.sections]]\nsection = 1\npicture = '''\nX\n'''\n"
                   "[[reports.sections]]\n"     // 10
                   "section = 1\npicture = '''\nY\n'''\n"),
       10, "section 1 is drawn twice"},
  };
  for (const Mistake& mistake : kMistakes) {
    // A new directory for each mistake, so a file found there below can only come from this
    // compile.
    TempDir out;
    const std::vector<std::string> problems =
        compile("data/QXPR00PL.toml", &mistake.text, out.path());
    bool found = false;
    const std::string where = "data/QXPR00PL.toml:" + std::to_string(mistake.line) + ": ";
    for (const std::string& problem : problems) {
      // One problem must have both the right line and the words; further problems in the list do
      // no harm.
      found = found || (problem.rfind(where, 0) == 0 && problem.find(mistake.words) != std::string::npos);
    }
    EXPECT_TRUE(found) << mistake.name << ": wanted at line " << mistake.line << " \""
                       << mistake.words << "\", got\n"
                       << joined(problems);
    // Opening for reading does not create the file, so a null result means that nothing was
    // written.
    std::FILE* written = std::fopen(out.file("QXPR00PL.DAT").c_str(), "rb");
    EXPECT_EQ(written, nullptr) << mistake.name << ": written despite the problem";
    if (written != nullptr) std::fclose(written);
  }
}

}  // namespace
