// F1 with the installation's own help files: the help and message files
// are compiled from data/ into AFILES, and F1 is pressed where the forms
// layer offers it. Each place passes its key to show_help, and its entry
// opens a window on the terminal; a key without an entry shows nothing,
// and a help file that is missing is named in a message.
#include "forms/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/record_header.h"
#include "forms/calculator.h"
#include "forms/field_entry.h"
#include "forms/key_table.h"
#include "forms/menus.h"
#include "forms/message_cache.h"
#include "forms/message_window.h"
#include "forms/messages.h"
#include "forms/messages_internal.h"
#include "forms/prompts.h"
#include "forms/screen_formats.h"
#include "program_state.h"
#include "scoped_variable.h"
#include "source_compilers.h"
#include "source_document.h"
#include "station_fixture.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "temp_dir.h"

namespace {

using namespace xterm_keys;

// Keys reach the program only when it waits for one (a message window's
// look-ahead finds none), and each wait first takes a picture of the
// screen as the clerk sees it then.
class ClerkTerminal : public PicturingTerminal {
 public:
  // Whether a picture showed text as a line of a message or help window:
  // from column 10, the first column inside the window's frame.
  bool seen_in_window(const std::string& text) const {
    for (const ScreenGrid& picture : pictures) {
      for (int r = 0; r < kRows; ++r) {
        if (picture.row(r).compare(kWindowTextColumn, text.size(), text) == 0) return true;
      }
    }
    return false;
  }

 private:
  static constexpr size_t kWindowTextColumn = 10;
};

std::string key_name(int program, int section, char kind, int number) {
  return "(" + std::to_string(program) + ", " + std::to_string(section) + ", '" +
         std::string(1, kind) + "', " + std::to_string(number) + ")";
}

class HelpKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_terminal_device(&terminal_);
    // The screen formats compiler looks up the definitions: every source
    // of data/ is at hand.
    SourceProblems problems;
    std::map<std::string, SourceDocument> documents;
    for (const auto& entry : std::filesystem::directory_iterator(QX_DATA_DIR)) {
      if (entry.path().extension() != ".toml") continue;
      SourceDocument document;
      ASSERT_TRUE(document.load(entry.path().string(), &problems));
      documents.emplace(document.stem(), std::move(document));
    }
    const std::pair<const char*, bool (*)(SourceReader&, const BuildTarget&)> sources[] = {
        {"QXPRSCFM", compile_screens_source},
        {"UTILHELP", compile_help_source},
        {"QXPRHELP", compile_help_source},
        {"UTMESSAG", compile_messages_source},
    };
    BuildTarget target;
    target.output = dir_.path();
    target.installation = dir_.path();
    target.documents = &documents;
    for (const auto& [stem, compile] : sources) {
      const SourceDocument* document = target.document(stem);
      ASSERT_NE(document, nullptr) << stem;
      SourceReader reader(*document, &problems);
      ASSERT_TRUE(compile(reader, target)) << stem;
    }
    ASSERT_TRUE(problems.empty());
    unsetenv("AHELP");
    start_test_program("QXPR", "02.00", 22);
    screen_state().recording = 1;
  }
  void TearDown() override {
    release_screen_formats();
    EXPECT_EQ(terminal_.keys_left(), 0u) << "keys were scripted that were never read";
    EXPECT_EQ(terminal_.waits_past_end(), 0);
    EXPECT_EQ(screen_state().window_level, 0) << "a window was left open";
    program_identity() = ProgramIdentity{};
    message_state() = MessageState{};
    heap_reset();
  }

  // The first line of an entry of a compiled help file, as its window shows
  // it; empty when the file has no such entry.
  std::string first_line(const char* file, int program, int section, char kind, int number) const {
    const std::string image = file_contents(dir_.file(file));
    if (image.size() < record_header::kSize) return std::string();
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    const int32_t highest = decode_record_header(bytes).highest_in_use;
    for (int32_t r = 1;
         r <= highest && static_cast<size_t>(r + 1) * kHelpRecordLength <= image.size(); ++r) {
      const uint8_t* record = bytes + static_cast<size_t>(r) * kHelpRecordLength;
      if (record[help_record::kProgram] == program && record[help_record::kSection] == section &&
          record[help_record::kKind] == static_cast<uint8_t>(kind) &&
          get_be16(record + help_record::kNumber) == number && record[help_record::kLine] == 1) {
        const char* text = reinterpret_cast<const char*>(record + help_record::kText);
        return std::string(text, strnlen(text, help_record::kTextSize));
      }
    }
    return std::string();
  }

  TempDir dir_;
  // The message and help files are looked for in dir_ while the test runs.
  ScopedVariable afiles_{"AFILES", dir_.path()};
  StationFixture station_;
  ClerkTerminal terminal_;
};

TEST_F(HelpKeysTest, EachPlaceOfTheFormsLayerShowsItsOwnEntry) {
  const char* const items[] = {"", "Add", "Change", "Delete", "View", "Print", "Turn Sure Off"};
  const std::string f1 = kF1;
  struct Case {
    const char* place;
    std::string keys;  // F1, a key that closes the help window, then the caller's end
    int program_number;
    const char* file;
    int program, section;
    char kind;
    int number;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"ARE YOU SURE", f1 + "x" + "Y\r", 22, "UTILHELP.DAT", 0, 0, help_kind::kConfirm, 0,
       [] { EXPECT_EQ(confirm_sure(), 1); }},
      {"Please Enter RTN To Continue:", f1 + "x" + "\r", 22, "UTILHELP.DAT", 0, 0,
       help_kind::kReturn, 0, [] { EXPECT_EQ(wait_return(), 0); }},
      {"the menu of program 22", f1 + "x" + "A\r", 22, "QXPRHELP.DAT", 0, 22,
       help_kind::kMenu, 0, [&] { EXPECT_EQ(menu_select(items, 6, 1), 1); }},
      {"a menu outside any program", f1 + "x" + "A\r", 0, "QXPRHELP.DAT", 0, 0,
       help_kind::kOuterMenu, 0, [&] { EXPECT_EQ(menu_select(items, 6, 1), 1); }},
      {"the calculator", f1 + "x" + "Q", 22, "UTILHELP.DAT", 0, 0, help_kind::kCalculator, 0,
       [] {
         char result[16] = "";
         EXPECT_EQ(calculator(result, 10), 0);
       }},
      {"a message window: the standard keys", f1 + "x" + "x", 22, "UTILHELP.DAT", 0, 0,
       help_kind::kStandardKeys, 0,
       [] {
         char lines[kWindowLineSize] = "A message of one line";
         EXPECT_EQ(message_window(1, 2, lines), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const std::string expected = first_line(c.file, c.program, c.section, c.kind, c.number);
    ASSERT_FALSE(expected.empty())
        << c.file << " has no entry " << key_name(c.program, c.section, c.kind, c.number);
    program_identity().program_number = static_cast<uint8_t>(c.program_number);
    terminal_.pictures.clear();
    terminal_.type(c.keys);
    c.run();
    EXPECT_TRUE(terminal_.seen_in_window(expected)) << "F1 did not show \"" << expected << "\"";
    EXPECT_EQ(terminal_.keys_left(), 0u);
  }
}

TEST_F(HelpKeysTest, EverySettledKeyFindsItsEntry) {
  // The keys the other layers pass (the select window, the output
  // questions, the authorization prompt, the alignment question) and a
  // field of each kind; each opens a window that shows the entry.
  struct Case {
    const char* place;
    const char* file;
    int program, section;
    char kind;
    int number;
  };
  const Case cases[] = {
      {"the select window", "UTILHELP.DAT", 0, 0, help_kind::kSelectWindow, 0},
      {"Alignment Correct", "UTILHELP.DAT", 0, 0, help_kind::kAlignment, 0},
      {"File already exists", "UTILHELP.DAT", 0, 0, help_kind::kFileExists, 0},
      {"File Name", "UTILHELP.DAT", 0, 0, help_kind::kFileName, 0},
      {"the shared report formats", "UTILHELP.DAT", 0, 0, help_kind::kSharedReportFormats, 0},
      {"Printer No.", "UTILHELP.DAT", 0, 0, help_kind::kPrinterNumber, 0},
      {"the destination", "UTILHELP.DAT", 0, 0, help_kind::kDestination, 0},
      {"Do You Want To Wait", "UTILHELP.DAT", 0, 0, help_kind::kWaitForPrinter, 0},
      {"the authorization", "UTILHELP.DAT", 0, 0, help_kind::kAuthorization, 0},
      {"a program variable: Employee History's description", "QXPRHELP.DAT", 22, 7, 'V', 2},
      {"a file field: System Defaults' federal number", "QXPRHELP.DAT", 50, 1, 'D', 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    const std::string expected = first_line(c.file, c.program, c.section, c.kind, c.number);
    ASSERT_FALSE(expected.empty())
        << c.file << " has no entry " << key_name(c.program, c.section, c.kind, c.number);
    terminal_.pictures.clear();
    terminal_.type("x");
    EXPECT_EQ(show_help(static_cast<int16_t>(c.program), static_cast<int16_t>(c.section), c.kind,
                        static_cast<int16_t>(c.number)),
              0);
    EXPECT_TRUE(terminal_.seen_in_window(expected))
        << "the window did not show \"" << expected << "\"";
  }
}

TEST_F(HelpKeysTest, F1OnEveryFieldOfTheProgramsScreensOpensItsHelp) {
  // The screen table as each program loads it, and for each field the
  // clerk can enter the key field entry passes: the program, the field's
  // screen, its byte 17 and its field number.
  for (int program : {22, 25, 26, 50}) {
    SCOPED_TRACE("program " + std::to_string(program));
    heap_reset();
    program_identity().program_number = static_cast<uint8_t>(program);
    ASSERT_EQ(load_screen_formats(), 0);
    ASSERT_NE(screen_table(), nullptr);
    for (const ScreenEntry* field = screen_table(); field->screen() != kTerminatorScreen; ++field) {
      if (field->kind() != kEntryField) continue;
      const uint8_t mode = field->bytes[screen_entry::kEntryMode];
      if (mode != 'I' && mode != 'M' && mode != 'V') continue;
      const char kind = static_cast<char>(field->bytes[screen_entry::kSource]);
      const auto number = static_cast<int16_t>(get_be16(field->bytes + screen_entry::kFieldNumber));
      const std::string key = key_name(program, field->screen(), kind, number);
      terminal_.pictures.clear();
      terminal_.type("x");
      EXPECT_EQ(show_help(static_cast<int16_t>(program), field->screen(), kind, number), 0)
          << "F1 on the field at row " << static_cast<int>(field->row()) << ", column "
          << static_cast<int>(field->column()) << " finds no help " << key;
      EXPECT_FALSE(terminal_.pictures.empty()) << "no window for " << key;
    }
    release_screen_formats();
  }
}

TEST_F(HelpKeysTest, F1InAFieldShowsTheFieldsHelp) {
  // Employee History's date of an entry (screen 7, field 1): F1, a key
  // that closes the help, and Up to leave the screen unchanged.
  ASSERT_EQ(load_screen_formats(), 0);
  const std::string expected = first_line("QXPRHELP.DAT", 22, 7, 'V', 1);
  ASSERT_FALSE(expected.empty());
  terminal_.type(std::string(kF1) + "x" + kUp);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(7, 0, &position), 45);
  EXPECT_TRUE(terminal_.seen_in_window(expected)) << "F1 did not show \"" << expected << "\"";
}

TEST_F(HelpKeysTest, AKeyWithoutAnEntryShowsNothing) {
  const std::string before = terminal_.output();
  EXPECT_EQ(show_help(22, 99, 'V', 1), -1);
  EXPECT_EQ(terminal_.output(), before);
  EXPECT_TRUE(terminal_.pictures.empty()) << "a key was waited for";
}

TEST_F(HelpKeysTest, AMissingHelpFileIsNamedInTheMessage) {
  std::remove(dir_.file("QXPRHELP.DAT").c_str());
  terminal_.type("x");  // closes the message's window
  EXPECT_EQ(show_help(22, 7, 'V', 2), 1);
  EXPECT_TRUE(terminal_.seen_in_window("A file or folder that is needed was not found:"));
  EXPECT_TRUE(terminal_.seen_in_window("QXPRHELP.DAT"));
  EXPECT_TRUE(terminal_.seen_in_window("Message Number:149/  1E"));
}

}  // namespace
