// The help texts: every place where F1 can be pressed in the four payroll
// programs has its entry under the key the program asks for, and the
// compiler of the help sources finds the mistakes a person makes in them.
//
// The fields are taken from the compiled screen formats, so a field added to
// a screen without a help text fails here, naming the program, screen and
// field. Field entry asks for (program, screen, byte 17, field number) of
// the field being entered; a field that is only shown is never entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/record_header.h"
#include "forms/help.h"
#include "forms/screen_formats.h"
#include "source_compile.h"
#include "system/bytes.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {


// Compiles help sources, the real ones of data/ and short ones written in the cases, and reads the
// result back record by record. RealHelp compiles the screen formats and both help files into a
// TempDir; enterable_fields then lists the fields a clerk can enter, and CompiledHelp looks up the
// entry for each key of program, section, kind and number. key_name spells such a key for the
// failure texts, so that a missing entry can be added from the message alone. The HelpSource cases
// go through compile_help and check the compiled lines, or the problem text and that nothing was
// written.
std::string key_name(int program, int section, char kind, int number) {
  return "(" + std::to_string(program) + ", " + std::to_string(section) + ", '" +
         std::string(1, kind) + "', " + std::to_string(number) + ")";
}

// A compiled help file, searched as show_help searches it: the first record
// of an entry carries line 1 and the entry's line count.
class CompiledHelp {
 public:
  // Reads the whole file once, and the lookups work on this image; a file compiled again later
  // needs a new object.
  explicit CompiledHelp(const std::string& path) : image_(file_contents(path)) {}

  // The lines of the entry with exactly this key, or nullopt if there is none. The first match in
  // record order is taken.
  std::optional<std::vector<std::string>> entry(int program, int section, char kind,
                                                int number) const {
    const int32_t highest = records();
    // Data records start at 1; record 0 holds the record header.
    for (int32_t r = 1; r <= highest; ++r) {
      const uint8_t* record = at(r);
      // A deleted record is passed over before its bytes are compared, since they are no key.
      if (is_deleted_marker(record, kHelpRecordLength)) continue;
      if (record[help_record::kProgram] != program || record[help_record::kSection] != section ||
          record[help_record::kKind] != static_cast<uint8_t>(kind) ||
          get_be16(record + help_record::kNumber) != number || record[help_record::kLine] != 1) {
        continue;
      }
      std::vector<std::string> lines;
      // The first record tells how many lines the entry has, and the lines are taken from the
      // records right behind it. With a count of 3 at record 10, these are records 10, 11 and 12.
      // An entry that runs past the highest record comes back shorter, which a comparison of its
      // lines shows.
      const int count = record[help_record::kLineCount];
      for (int i = 0; i < count && r + i <= highest; ++i) {
        const char* text = reinterpret_cast<const char*>(at(r + i) + help_record::kText);
        // A text that fills its place has no zero byte behind it, so the length is bounded by the
        // size of the field.
        lines.emplace_back(text, strnlen(text, help_record::kTextSize));
      }
      return lines;
    }
    return std::nullopt;
  }

 private:
  // The highest record that may be read: the smaller of what the header says and what the file
  // holds, so at() stays inside the image even if the file was cut short.
  int32_t records() const {
    if (image_.size() < record_header::kSize) return 0;
    const int32_t highest =
        decode_record_header(reinterpret_cast<const uint8_t*>(image_.data())).highest_in_use;
    // Less 1 for record 0: an image five records long holds records 0 to 4, so the highest is 4.
    const auto stored = static_cast<int32_t>(image_.size() / kHelpRecordLength) - 1;
    return std::min(highest, stored);
  }
  // Does not check r, so the callers must keep it from 0 to records().
  const uint8_t* at(int32_t r) const {
    return reinterpret_cast<const uint8_t*>(image_.data()) +
           static_cast<size_t>(r) * kHelpRecordLength;
  }
  std::string image_;
};

// A field of the compiled screen formats that field entry edits.
struct EnterableField {
  int program = 0;
  int screen = 0;
  // Byte 17 of the key that field entry asks for; the lookup passes it as the kind.
  char source = 0;
  int number = 0;
  // Row and column are no part of the key. They tell the reader of a failure where on the screen
  // the field stands.
  int row = 0;
  int column = 0;
};

// The records of the screen formats file carry the screen, kind, row and
// column at bytes 2 to 5 (the loader moves them to 0 to 3); bytes 8 on are
// those of the loaded entry.
constexpr int kFileProgram = 0;
constexpr int kFileScreen = 2;
constexpr int kFileKind = 3;
constexpr int kFileRow = 4;
constexpr int kFileColumn = 5;

// Walks the compiled screen formats in record order and keeps the fields that can be entered. A
// file too short for a header gives an empty list, which the case using it reports as programs
// without fields.
std::vector<EnterableField> enterable_fields(const std::string& path) {
  const std::string image = file_contents(path);
  std::vector<EnterableField> fields;
  if (image.size() < record_header::kSize) return fields;
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  const int32_t highest = decode_record_header(bytes).highest_in_use;
  for (int32_t r = 1; r <= highest; ++r) {
    // Record r ends at (r + 1) times the entry size, because record 0 comes first: record 1 needs
    // an image of two entries. A header that promises more than the file holds ends the walk here.
    if (static_cast<size_t>(r + 1) * kScreenEntrySize > image.size()) break;
    const uint8_t* record = bytes + static_cast<size_t>(r) * kScreenEntrySize;
    // The formats also hold records of other kinds, which have no entry mode to ask about.
    if (is_deleted_marker(record, kScreenEntrySize) || record[kFileKind] != kEntryField) continue;
    const uint8_t mode = record[screen_entry::kEntryMode];
    if (mode != 'I' && mode != 'M' && mode != 'V') continue;  // shown only: no F1 there
    fields.push_back({record[kFileProgram], record[kFileScreen],
                      static_cast<char>(record[screen_entry::kSource]),
                      get_be16(record + screen_entry::kFieldNumber), record[kFileRow],
                      record[kFileColumn]});
  }
  return fields;
}

// The real sources: the screen formats and both help files compiled from
// data/, with every other source of data/ at hand for the screens compiler.
class RealHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    SourceProblems problems;
    // All sources are loaded before the first is compiled, because the screens compiler gets the
    // whole map through target.documents and may look into the others.
    for (const auto& entry : fs::directory_iterator(QX_DATA_DIR)) {
      if (entry.path().extension() != ".toml") continue;
      SourceDocument document;
      ASSERT_TRUE(document.load(entry.path().string(), &problems)) << problem_lines(problems);
      documents_.emplace(document.stem(), std::move(document));
    }
    // Output and installation are the same temporary directory, so the real installation is not
    // touched. The target points at documents_, which the fixture keeps alive.
    BuildTarget target;
    target.output = dir_.path();
    target.installation = dir_.path();
    target.documents = &documents_;
    // Both help files go through the same compiler; the stem of the document tells it which of the
    // two it has and so which keys belong there.
    const std::pair<const char*, bool (*)(SourceReader&, const BuildTarget&)> compilers[] = {
        {"QXPRSCFM", compile_screens_source},
        {"UTILHELP", compile_help_source},
        {"QXPRHELP", compile_help_source},
    };
    for (const auto& [stem, compile] : compilers) {
      const SourceDocument* document = target.document(stem);
      // A fatal failure in SetUp keeps the body of the case from running, so no case searches
      // files that were not made.
      ASSERT_NE(document, nullptr) << "data/" << stem << ".toml is missing";
      SourceReader reader(*document, &problems);
      EXPECT_TRUE(compile(reader, target)) << stem << "\n" << problem_lines(problems);
    }
    // Asked once more for the whole run, so a problem noted by a compiler that still answered true
    // also stops the case.
    ASSERT_TRUE(problems.empty()) << problem_lines(problems);
  }

  // Each call reads the file again, so the cases keep the result in a variable instead of calling
  // this in a loop.
  CompiledHelp standard() const { return CompiledHelp(dir_.file("UTILHELP.DAT")); }
  CompiledHelp payroll() const { return CompiledHelp(dir_.file("QXPRHELP.DAT")); }

  std::map<std::string, SourceDocument> documents_;
  TempDir dir_;
};

// Fields of other programs in the formats file are passed over.
constexpr int kPrograms[] = {22, 25, 26, 50};

TEST_F(RealHelp, EveryFieldTheProgramsLetTheClerkEnterHasHelp) {
  const std::vector<EnterableField> fields = enterable_fields(dir_.file("QXPRSCFM.DAT"));
  const CompiledHelp help = payroll();
  for (int program : kPrograms) {
    SCOPED_TRACE("program " + std::to_string(program));
    // Without this check, a program whose fields were all missing from the formats would pass,
    // because the loop below would have nothing to look up for it.
    const bool has_fields = std::any_of(fields.begin(), fields.end(), [&](const EnterableField& f) {
      return f.program == program;
    });
    EXPECT_TRUE(has_fields) << "the screen formats give program " << program
                            << " no field to enter";
  }
  for (const EnterableField& f : fields) {
    if (std::find(std::begin(kPrograms), std::end(kPrograms), f.program) == std::end(kPrograms))
      continue;
    // EXPECT and not ASSERT, so one run names all the fields without help.
    EXPECT_TRUE(help.entry(f.program, f.screen, f.source, f.number).has_value())
        << "F1 on the field at row " << f.row << ", column " << f.column << " of screen "
        << f.screen << " of program " << f.program
        << " finds no help: QXPRHELP.toml needs the entry "
        << key_name(f.program, f.screen, f.source, f.number);
  }
}

TEST_F(RealHelp, EveryMenuChoiceIsExplainedInItsProgramsMenuHelp) {
  struct Menu {
    int program;
    std::vector<std::string> choices;  // the items menu_select offers, Quit first
  };
  const Menu menus[] = {
      {22, {"Quit", "Add", "Change", "Delete", "View", "Print", "Turn Sure Off", "Turn Sure On"}},
      {25, {"Quit", "Report"}},
      {26, {"Quit", "W-2's", "1099's"}},
      {50, {"Quit", "Decimals", "Change", "Benefits"}},
  };
  const CompiledHelp help = payroll();
  for (const Menu& menu : menus) {
    // For a menu the program number stands in the section and the program is 0: the help of
    // program 22's menu has the key (0, 22, kMenu, 0).
    const auto lines = help.entry(0, menu.program, help_kind::kMenu, 0);
    // Fatal, because the lines are used right after.
    ASSERT_TRUE(lines.has_value())
        << "the menu of program " << menu.program << " has no help entry "
        << key_name(0, menu.program, help_kind::kMenu, 0);
    std::string text;
    for (const std::string& line : *lines) text += line + "\n";
    for (const std::string& choice : menu.choices) {
      // A plain search for the words with their capitals. The lines are joined with line breaks,
      // so a choice split over two lines of the help is not found.
      EXPECT_NE(text.find(choice), std::string::npos) << "the menu help of program " << menu.program
                                                      << " does not explain \"" << choice << "\"";
    }
  }
  // Its numbers are all 0, as those of the standard prompts are, yet it is looked up in the
  // payroll file: its kind is the exception that the compiler's messages name.
  EXPECT_TRUE(help.entry(0, 0, help_kind::kOuterMenu, 0).has_value())
      << "the payroll menu has no help entry " << key_name(0, 0, help_kind::kOuterMenu, 0);
}

TEST_F(RealHelp, EveryStandardPromptHasHelp) {
  struct Prompt {
    const char* what;
    char kind;
  };
  // These keys have program, section and number 0, so the kind alone tells the prompts apart.
  const Prompt prompts[] = {
      {"the standard keys", help_kind::kStandardKeys},
      {"ARE YOU SURE", help_kind::kConfirm},
      {"Please Enter RTN To Continue:", help_kind::kReturn},
      {"Alignment Correct", help_kind::kAlignment},
      {"the look-up window", help_kind::kSelectWindow},
      {"the calculator", help_kind::kCalculator},
      {"File already exists - Delete", help_kind::kFileExists},
      {"File Name", help_kind::kFileName},
      {"Not Found. Affect ...00PL.DAT", help_kind::kSharedReportFormats},
      {"Printer No.", help_kind::kPrinterNumber},
      {"Select- Screen,Printer,...", help_kind::kDestination},
      {"Do You Want To Wait", help_kind::kWaitForPrinter},
      {"the authorization code", help_kind::kAuthorization},
  };
  const CompiledHelp help = standard();
  for (const Prompt& p : prompts) {
    EXPECT_TRUE(help.entry(0, 0, p.kind, 0).has_value())
        << p.what << " has no help entry " << key_name(0, 0, p.kind, 0) << " in UTILHELP.toml";
  }
}

// Compiles text as the help source path (its stem names the file) into
// directory; the problems.
SourceProblems compile_help(const std::string& text, const std::string& path,
                            const std::string& directory) {
  return compile_text(compile_help_source, text, path, directory);
}

TEST(HelpSource, CompilesEntriesInKeyOrderWithTheirLines) {
  TempDir dir;
  // The second entry gives no program and no number, and is found below under 0 for both. The
  // first block of text starts and ends with a line break, and neither may turn into an empty line
  // of help.
  const SourceProblems problems = compile_help(
      "[[help]]\n"
      "program = 22\nsection = 7\nkind = \"V\"\nnumber = 2\n"
      "text = \"\"\"\nDESCRIPTION\nWhat happened ─ in 31 characters.\n\"\"\"\n"
      "[[help]]\n"
      "section = 22\nkind = \"X\"\n"
      "text = \"The menu.\"\n",
      "QXPRHELP.toml", dir.path());
  ASSERT_TRUE(problems.empty()) << problem_lines(problems);
  const CompiledHelp help(dir.file("QXPRHELP.DAT"));
  // The dash takes three bytes in the source and becomes the single byte C4 in the compiled file.
  EXPECT_EQ(help.entry(22, 7, 'V', 2),
            (std::vector<std::string>{"DESCRIPTION", "What happened \xC4 in 31 characters."}));
  EXPECT_EQ(help.entry(0, 22, 'X', 0), std::vector<std::string>{"The menu."});
  // A neighbouring number must find nothing: the key has to match as a whole.
  EXPECT_FALSE(help.entry(22, 7, 'V', 1).has_value());
}

TEST(HelpSource, NamesEachMistakeWithItsLine) {
  // path decides more than the name in the message: the same key can be right in one of the two
  // files and a mistake in the other. problem is a part of the expected text, not the whole of it.
  struct Case {
    const char* name;
    const char* path;
    std::string text;
    const char* problem;
  };
  // One character more than the 60 that fit.
  const std::string long_line(61, 'x');
  const Case cases[] = {
      {"a line over 60 characters", "UTILHELP.toml",
       "[[help]]\nkind = \"Y\"\ntext = \"\"\"\nshort\n" + long_line + "\n\"\"\"\n",
       "UTILHELP.toml:5: help[1].text: line 2 of the text is 61 characters long; at most 60 fit in "
       "the help window"},
      {"a long line of a block that starts on its first line", "UTILHELP.toml",
       "[[help]]\nkind = \"Y\"\ntext = \"\"\"short\n" + long_line + "\"\"\"\n",
       "UTILHELP.toml:4: help[1].text: line 2 of the text is 61 characters long; at most 60 fit in "
       "the help window"},
      {"a tab in a line", "UTILHELP.toml",
       "[[help]]\nkind = \"Y\"\ntext = \"\"\"\nY\tyes\n\"\"\"\n",
       "UTILHELP.toml:4: help[1].text: line 1 of the text holds a control character (a tab?); use "
       "spaces"},
      {"the same key twice", "QXPRHELP.toml",
       "[[help]]\nsection = 22\nkind = \"X\"\ntext = \"One\"\n\n"
       "[[help]]\nsection = 22\nkind = \"X\"\ntext = \"Two\"\n",
       "QXPRHELP.toml:6: help[2]: the entry (0, 22, \"X\", 0) is given twice (first at line 1)"},
      {"a kind that is no letter", "UTILHELP.toml", "[[help]]\nkind = \"y\"\ntext = \"One\"\n",
       "UTILHELP.toml:2: help[1].kind: \"y\" is not one of"},
      {"no kind", "UTILHELP.toml", "[[help]]\ntext = \"One\"\n",
       "UTILHELP.toml:1: help[1].kind: a letter is needed here and none is given"},
      {"a program out of range", "QXPRHELP.toml",
       "[[help]]\nprogram = 256\nkind = \"V\"\ntext = \"One\"\n",
       "QXPRHELP.toml:2: help[1].program: 256 is outside 0 to 255"},
      {"a field's help in the standard file", "UTILHELP.toml",
       "[[help]]\nprogram = 22\nsection = 7\nkind = \"V\"\nnumber = 1\ntext = \"One\"\n",
       "UTILHELP.toml:1: help[1]: the entry (22, 7, \"V\", 1) would never be shown: UTILHELP.DAT "
       "is "
       "read only for program, section and number 0 with a kind other than \"O\"; it belongs in "
       "the "
       "module's help file"},
      {"a prompt's help in the module's file", "QXPRHELP.toml",
       "[[help]]\nkind = \"Y\"\ntext = \"One\"\n",
       "QXPRHELP.toml:1: help[1]: the entry (0, 0, \"Y\", 0) would never be shown: with program, "
       "section and number 0 (and a kind other than \"O\") the help is read from UTILHELP.DAT; it "
       "belongs in UTILHELP.toml"},
      {"an empty text", "UTILHELP.toml", "[[help]]\nkind = \"Y\"\ntext = \"\"\"\n\"\"\"\n",
       "UTILHELP.toml:3: help[1].text: the text is empty; a help entry has at least one line"},
      {"no text", "UTILHELP.toml", "[[help]]\nkind = \"Y\"\n",
       "UTILHELP.toml:1: help[1].text: a help entry needs a text and none is given"},
      {"a misspelt key", "UTILHELP.toml", "[[help]]\nkind = \"Y\"\ntxt = \"One\"\n",
       "UTILHELP.toml:3: help[1].txt: this key is not known here (a typing mistake?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the last check sees what this source left there and
    // nothing older.
    TempDir dir;
    const SourceProblems problems = compile_help(c.text, c.path, dir.path());
    EXPECT_NE(problem_lines(problems).find(c.problem), std::string::npos)
        << problem_lines(problems);
    // A source with a mistake must leave no help file behind, not even one with its good entries.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
