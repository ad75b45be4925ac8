// The message texts: every message number the programs can report has a
// text in data/UTMESSAG.toml, and the compiler of that source finds the
// mistakes a person makes in it.
//
// The numbers are collected from the sources under src/ themselves, so a
// number added to the code without a text fails here, naming the number and
// the place that uses it:
//   - the message number of a report_message call, when it is written as a
//     number or as one of the constants below;
//   - every constant "constexpr int16_t kMessage... = n;";
//   - the status codes of the services and record files (the constants of
//     the namespaces status and record_status), which are shown as
//     messages as they come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/record_header.h"
#include "forms/messages.h"
#include "source_compile.h"
#include "system/bytes.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One use of a message number in the code.
struct MessageUse {
  int number = 0;
  std::string place;       // "src/forms/menus.h:24"
  std::string what;        // the constant or the call
  bool with_text = false;  // a report_message call that passes a text of its own
};

// The source with its comments blanked and its string literals emptied of
// their characters (an empty literal stays "", any other becomes "x"), line
// breaks kept, so that what the scan finds is code and its lines are right.
std::string code_only(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Stops at the line break without taking it, so the next round copies it and the line count
    // stays right.
    if (c == '/' && next == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && next == '*') {
      i += 2;
      while (i < text.size() && !(text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/')) {
        // A block comment disappears except for its line breaks; without them every place reported
        // after a long comment would be too low.
        if (text[i] == '\n') out += '\n';
        ++i;
      }
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      const char quote = c;
      // A backslash takes the character after it along, so an escaped quote does not end the
      // literal: "a\"b" is read as one literal and comes out as "x".
      size_t j = i + 1;
      while (j < text.size() && text[j] != quote && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      out += quote;
      // The difference between an empty and a filled literal has to survive, because
      // scan_message_uses tells by it whether a report_message call passes a text.
      if (j > i + 1) out += 'x';
      out += quote;
      i = j + 1;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

int line_at(const std::string& text, size_t offset) {
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// Line breaks are stripped too, since an argument may start on the line after its comma. A text of
// nothing but blanks gives an empty string.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

// The arguments of the call whose "(" is at open, split at the commas that
// are not inside brackets; empty when the call does not close.
std::vector<std::string> call_arguments(const std::string& code, size_t open) {
  // Expects code that went through code_only, where a comma or bracket inside a string can no
  // longer mislead the split. For (7, f(a, b), "x") the comma within f is met at depth 1 and
  // stays, which gives three arguments: 7, f(a, b) and "x".
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  for (size_t i = open + 1; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      // A closing bracket at depth 0 is the one that belongs to open, so the last argument ends
      // here. A call without arguments gives one empty string, not an empty list.
      if (depth == 0) {
        arguments.push_back(trimmed(current));
        return arguments;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      arguments.push_back(trimmed(current));
      current.clear();
      continue;
    }
    current += c;
  }
  return {};
}

// Every message number used in the sources of a directory (recursively, the
// .cpp and .h files in name order). Places are written relative to root.
std::vector<MessageUse> scan_message_uses(const std::string& directory, const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      files.push_back(entry.path().string());
    }
  }
  // A directory iterator promises no order; sorting makes the uses, and so the failure messages,
  // come out the same on each run.
  std::sort(files.begin(), files.end());

  // Only plain decimal values are recognised here and in status_constant. A constant defined by an
  // expression or in another notation would not be seen, and neither would the calls that use it.
  const std::regex message_constant(R"(constexpr\s+int16_t\s+(kMessage\w*)\s*=\s*(\d+)\s*;)");
  // The body runs to the first closing brace, so these namespaces must hold no braces of their
  // own; constants after a nested block would be missed.
  const std::regex status_block(R"(namespace\s+(status|record_status)\s*\{([^}]*)\})");
  const std::regex status_constant(R"(constexpr\s+int16_t\s+(k\w+)\s*=\s*(\d+)\s*;)");
  // The word boundary keeps out longer names that merely end in report_message, as an underscore
  // or letter before it is no boundary.
  const std::regex call(R"(\breport_message\s*\()");
  const std::regex number(R"(^\d+$)");
  // Group 2 is the bare name without its qualifier, which the lookup below falls back on.
  const std::regex name(R"(^(\w+::)?(k\w+)$)");

  std::vector<MessageUse> uses;
  std::map<std::string, int> constants;  // "kMessageNoField", "record_status::kFileFull"
  struct Call {
    std::vector<std::string> arguments;
    std::string place;
  };
  // Calls are set aside until all files have been read, because a call may use a constant whose
  // file comes later in name order.
  std::vector<Call> calls;
  for (const std::string& path : files) {
    const std::string code = code_only(file_contents(path));
    const std::string relative = fs::relative(path, root).string();
    const auto place = [&](size_t offset) {
      return relative + ":" + std::to_string(line_at(code, offset));
    };

    for (auto it = std::sregex_iterator(code.begin(), code.end(), message_constant);
         it != std::sregex_iterator(); ++it) {
      const int value = std::stoi((*it)[2]);
      // Message constants are stored under their bare name, status constants under
      // namespace::name; the lookup for a call has to try both forms.
      constants[(*it)[1]] = value;
      uses.push_back({value, place(static_cast<size_t>(it->position())), (*it)[1], false});
    }
    for (auto block = std::sregex_iterator(code.begin(), code.end(), status_block);
         block != std::sregex_iterator(); ++block) {
      // A named copy is needed: the regex iterators keep pointing into the string they search, and
      // a temporary would be gone after the first step.
      const std::string body = (*block)[2];
      // Matches within body count from the start of body, so this offset is added to get back to a
      // position in the file.
      const size_t body_at = static_cast<size_t>(block->position(2));
      for (auto it = std::sregex_iterator(body.begin(), body.end(), status_constant);
           it != std::sregex_iterator(); ++it) {
        const int value = std::stoi((*it)[2]);
        const std::string qualified = std::string((*block)[1]) + "::" + std::string((*it)[1]);
        constants[qualified] = value;
        // Zero is still entered as a known constant but is not a use, so a status such as kOk = 0
        // needs no message text.
        if (value > 0) {
          uses.push_back(
              {value, place(body_at + static_cast<size_t>(it->position())), qualified, false});
        }
      }
    }
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call);
         it != std::sregex_iterator(); ++it) {
      // The pattern ends with the bracket, so the last character of the match is the "(" that
      // call_arguments expects.
      const size_t open = static_cast<size_t>(it->position() + it->length() - 1);
      std::vector<std::string> arguments = call_arguments(code, open);
      // The declaration and the definition name their parameters.
      if (arguments.size() != 3 || arguments[0].rfind("int16_t", 0) == 0) continue;
      calls.push_back({arguments, place(static_cast<size_t>(it->position()))});
    }
  }

  // The numbers a call reports: its second argument, or either branch of
  // a choice written there, when that is a number or a known constant.
  for (const Call& c : calls) {
    std::vector<std::string> candidates{c.arguments[1]};
    const size_t question = c.arguments[1].find('?');
    const size_t colon = c.arguments[1].rfind(':');
    // The question mark is required because a plain status::kLocked has colons too and must stay
    // whole. In code == 1 ? kMessageSample : 905 the two candidates are kMessageSample and 905,
    // and the condition is dropped.
    if (question != std::string::npos && colon != std::string::npos && colon > question) {
      candidates = {trimmed(c.arguments[1].substr(question + 1, colon - question - 1)),
                    trimmed(c.arguments[1].substr(colon + 1))};
    }
    // Works on the blanked literals: "a file" has become "x" and counts as a text, while "" and
    // nullptr do not. A variable counts as a text too, whatever it holds at run time.
    const bool with_text = c.arguments[2] != "\"\"" && c.arguments[2] != "nullptr";
    for (const std::string& candidate : candidates) {
      std::smatch match;
      if (std::regex_match(candidate, number)) {
        uses.push_back({std::stoi(candidate), c.place,
                        "report_message(" + c.arguments[0] + ", " + candidate + ", ...)",
                        with_text});
      } else if (std::regex_match(candidate, match, name)) {
        auto known = constants.find(candidate);
        // Second try with the bare name, for a message constant written with its namespace in
        // front. A name found neither way, such as a variable, is passed over, since its value
        // cannot be read from the source.
        if (known == constants.end()) known = constants.find(match[2]);
        if (known != constants.end() && known->second > 0) {
          uses.push_back({known->second, c.place,
                          "report_message(" + c.arguments[0] + ", " + candidate + ", ...)",
                          with_text});
        }
      }
    }
  }
  return uses;
}

// A compiled message: its record and the lines of its chain.
struct CompiledMessage {
  // False for a number outside the file and for a free record; the other fields then keep their
  // empty defaults.
  bool present = false;
  char severity = 0;
  char style = 0;
  std::vector<std::string> lines;
};

class CompiledMessages {
 public:
  // The whole file is held in memory, and the pointers record() returns point into it, so they are
  // good only while this object lives.
  explicit CompiledMessages(const std::string& path) : image_(file_contents(path)) {}

  CompiledMessage message(int number) const {
    CompiledMessage m;
    const uint8_t* first = record(number);
    if (first == nullptr || is_deleted_marker(first, kMessageRecordLength)) return m;
    m.present = true;
    m.severity = static_cast<char>(first[message_record::kSeverity]);
    m.style = static_cast<char>(first[message_record::kStyle]);
    // A line count of 0 still gives the first line. The count also bounds the walk, so a chain
    // that leads back to itself ends after at most 255 lines.
    const int count = std::max<int>(1, first[message_record::kLines]);
    const uint8_t* at = first;
    for (int i = 0; i < count && at != nullptr; ++i) {
      // Reads up to the first zero byte, so the text in the record has to end with one.
      m.lines.emplace_back(reinterpret_cast<const char*>(at + message_record::kText));
      const int32_t next = get_be32s(at + message_record::kNextLine);
      // A link of 0 or below ends the chain, and so does one that record() refuses; lines can then
      // be shorter than the count in the first record.
      at = next > 0 ? record(next) : nullptr;
    }
    return m;
  }

 private:
  const uint8_t* record(int32_t n) const {
    // Record 0 is the header and no message, hence the lower limit of 1. The size test must come
    // before the header is decoded, or an empty or cut file would be read past its end.
    if (image_.size() < record_header::kSize || n < 1) return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(image_.data());
    const RecordHeader header = decode_record_header(bytes);
    // The end of record n, counted with the header record: message 3 needs four whole records in
    // the file.
    const size_t end = static_cast<size_t>(n + 1) * kMessageRecordLength;
    if (n > header.highest_in_use || end > image_.size()) return nullptr;
    return bytes + static_cast<size_t>(n) * kMessageRecordLength;
  }
  std::string image_;
};

// Compiles text as the message source path into directory; the problems.
SourceProblems compile_messages(const std::string& text, const std::string& path,
                                const std::string& directory) {
  return compile_text(compile_messages_source, text, path, directory);
}

// The real source, compiled once for the tests that read it.
class RealMessages : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so this runs before each of them, into
  // a temporary directory of its own. A failed ASSERT here keeps the test body from running on a
  // file that was not made.
  void SetUp() override {
    SourceProblems problems;
    SourceDocument document;
    ASSERT_TRUE(document.load(std::string(QX_DATA_DIR) + "/UTMESSAG.toml", &problems))
        << problem_lines(problems);
    SourceReader reader(document, &problems);
    BuildTarget target;
    target.output = dir_.path();
    target.installation = dir_.path();
    ASSERT_TRUE(compile_messages_source(reader, target)) << problem_lines(problems);
    // Checked apart from the return value, so that a problem noted by a compile that still reports
    // success fails the test too.
    ASSERT_TRUE(problems.empty()) << problem_lines(problems);
  }
  CompiledMessages compiled() const { return CompiledMessages(dir_.file(kMessageFileName)); }

  // Scans the whole source tree on each call, so a test should call it once and keep the result.
  static std::vector<MessageUse> uses() {
    return scan_message_uses(std::string(QX_SOURCE_DIR) + "/src", QX_SOURCE_DIR);
  }

  TempDir dir_;
};

TEST_F(RealMessages, EveryMessageNumberTheCodeUsesHasAText) {
  const std::vector<MessageUse> found = uses();
  // The scan reads the code, not the comments: these are known uses.
  const auto has = [&](int number, const std::string& what) {
    return std::any_of(found.begin(), found.end(),
                       [&](const MessageUse& u) { return u.number == number && u.what == what; });
  };
  // These three guard the loop below, which would pass without checking anything if a pattern
  // stopped matching. Each stands for one way of finding a constant, so renaming or renumbering
  // one of them means changing its line here.
  ASSERT_TRUE(has(413, "kMessageJumpRefused")) << "the scan of src/ found no message constants";
  ASSERT_TRUE(has(6, "status::kLocked")) << "the scan of src/ found no service status codes";
  ASSERT_TRUE(has(31, "record_status::kFileFull")) << "the scan of src/ found no record file codes";

  const CompiledMessages messages = compiled();
  for (const MessageUse& use : found) {
    // EXPECT and not ASSERT, so one run lists all the missing texts instead of stopping at the
    // first.
    EXPECT_TRUE(messages.message(use.number).present)
        << "message " << use.number << " has no text in data/UTMESSAG.toml; it is used at "
        << use.place << " (" << use.what << ")";
  }
}

TEST_F(RealMessages, AMessageReportedWithATextShowsThatTextInAWindow) {
  const CompiledMessages messages = compiled();
  for (const MessageUse& use : uses()) {
    if (!use.with_text) continue;
    const CompiledMessage m = messages.message(use.number);
    if (!m.present) continue;  // the test above names it
    EXPECT_EQ(m.style, kStyleWindow)
        << "message " << use.number << " is reported with a text at " << use.place
        << ", which only a window shows: give it window = true";
    // One line with the placeholder is enough; the other lines of the window may be fixed text.
    const bool shows_text =
        std::any_of(m.lines.begin(), m.lines.end(),
                    [](const std::string& line) { return line.find("%s") != std::string::npos; });
    EXPECT_TRUE(shows_text) << "message " << use.number << " is reported with a text at "
                            << use.place << " but none of its lines has \"%s\" for it";
  }
}

TEST(MessageScan, FindsNumbersInCodeAndNotInComments) {
  TempDir dir;
  fs::create_directories(dir.file("src/forms"));
  std::ofstream(dir.file("src/forms/sample.cpp"))
      << "// report_message(1, 901, \"\") in a comment is no use\n"
         "constexpr int16_t kMessageSample = 902;\n"
         "namespace status {\n"
         "constexpr int16_t kOk = 0;\n"
         "constexpr int16_t kSampleStatus = 903;\n"
         "}  // namespace status\n"
         "void f(int16_t code) {\n"
         "  report_message(7, 904, \"\");\n"
         "  report_message(7, code == 1 ? kMessageSample : 905,\n"
         "                 \"a file\");\n"
         "  /* report_message(7, 906, \"\"); */\n"
         "  report_message(7, status::kSampleStatus, nullptr);\n"
         "}\n";
  // The root is the directory above src, which is why the expected places begin with "src/".
  const std::vector<MessageUse> uses = scan_message_uses(dir.file("src"), dir.path());
  std::set<std::string> found;
  for (const MessageUse& u : uses) {
    found.insert(std::to_string(u.number) + " " + u.place + (u.with_text ? " text" : ""));
  }
  const std::set<std::string> expected = {
      "902 src/forms/sample.cpp:2",      "903 src/forms/sample.cpp:5",
      "904 src/forms/sample.cpp:8",      "902 src/forms/sample.cpp:9 text",
      "905 src/forms/sample.cpp:9 text", "903 src/forms/sample.cpp:12",
  };
  EXPECT_EQ(found, expected);
}

TEST(MessagesSource, CompilesTextsLinesAndWindows) {
  TempDir dir;
  // The numbers are given out of order and with a gap, so the test also shows that a message is
  // found by its number and not by its position in the source.
  const SourceProblems problems = compile_messages(
      "[[messages]]\n"
      "number = 3\n"
      "severity = \"E\"\n"
      "window = true\n"
      "text = [\"The file:\", \"%s\", \"100%% sure\"]\n"
      "[[messages]]\n"
      "number = 1\n"
      "severity = \"W\"\n"
      "text = \"Not found ─ try again\"\n",
      "UTMESSAG.toml", dir.path());
  ASSERT_TRUE(problems.empty()) << problem_lines(problems);
  const CompiledMessages messages(dir.file(kMessageFileName));
  const CompiledMessage window = messages.message(3);
  ASSERT_TRUE(window.present);
  EXPECT_EQ(window.severity, 'E');
  EXPECT_EQ(window.style, 'W');
  // The compiler leaves "%s" and "%%" as written; they are not turned into their final form in the
  // file.
  EXPECT_EQ(window.lines, (std::vector<std::string>{"The file:", "%s", "100%% sure"}));
  const CompiledMessage line = messages.message(1);
  ASSERT_TRUE(line.present);
  EXPECT_EQ(line.style, ' ');
  // The dash is several bytes of UTF-8 in the source and the single byte C4 in the compiled text.
  // The blank after \xC4 also ends the escape, which would otherwise take in following hex digits.
  EXPECT_EQ(line.lines, std::vector<std::string>{"Not found \xC4 try again"});
  // Number 2 was never given but lies between two that were, so it must read as absent and not as
  // an empty message.
  EXPECT_FALSE(messages.message(2).present);
}

TEST(MessagesSource, NamesEachMistakeWithItsLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* problem;
  };
  // One character more than the 60 that fit, so the case fails if the limit is off by one; line_59
  // does the same for the 58 of the message line.
  const std::string long_line(61, 'x');
  const std::string line_59(59, 'y');
  const std::string over_60 =
      "[[messages]]\nnumber = 1\nseverity = \"E\"\nwindow = true\ntext = [\"ok\",\n  \"" +
      long_line + "\"]\n";
  const std::string over_58 =
      "[[messages]]\nnumber = 1\nseverity = \"E\"\ntext = \"" + line_59 + "\"\n";
  // The table holds bare pointers, so the strings built above must outlive it.
  const Case cases[] = {
      {"a line over 60 characters", over_60.c_str(),
       "UTMESSAG.toml:6: messages[1].text[2]: line 2 is 61 characters long; at most 60 fit"},
      {"one text over 60 characters",
       "[[messages]]\nnumber = 1\nseverity = \"E\"\nwindow = true\n"
       "text = \"0123456789012345678901234567890123456789012345678901234567890\"\n",
       "UTMESSAG.toml:5: messages[1].text: "
       "\"0123456789012345678901234567890123456789012345678901234567890\" "
       "is 61 characters long; at most 60 fit"},
      {"a first line the message line cuts", over_58.c_str(),
       "UTMESSAG.toml:4: messages[1].text: the message line shows only 58 characters of the first "
       "line, and this one has 59"},
      {"a number twice",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\ntext = \"One\"\n\n"
       "[[messages]]\nnumber = 5\nseverity = \"W\"\ntext = \"Two\"\n",
       "UTMESSAG.toml:7: messages[2].number: message 5 is given twice (first at line 1)"},
      {"a bad severity", "[[messages]]\nnumber = 5\nseverity = \"X\"\ntext = \"One\"\n",
       "UTMESSAG.toml:3: messages[1].severity: \"X\" is not one of \"I\", \"W\", \"E\", \"F\""},
      {"no severity", "[[messages]]\nnumber = 5\ntext = \"One\"\n",
       "UTMESSAG.toml:1: messages[1].severity: a letter is needed here and none is given"},
      {"a number out of range", "[[messages]]\nnumber = 0\nseverity = \"W\"\ntext = \"One\"\n",
       "UTMESSAG.toml:2: messages[1].number: 0 is outside 1 to 32767"},
      {"the program's text on the message line",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\ntext = \"File %s\"\n",
       "UTMESSAG.toml:4: messages[1].text: \"%s\" would show as it stands on the message line; a "
       "message that shows the program's text needs window = true"},
      {"a percent sign on the message line",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\ntext = \"8% of receipts\"\n",
       "UTMESSAG.toml:4: messages[1].text: a \"%\" is taken as a format when the message comes in "
       "a "
       "window; write \"percent\""},
      {"another conversion in a window",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\nwindow = true\ntext = [\"File %d\"]\n",
       "UTMESSAG.toml:5: messages[1].text[1]: only \"%s\" (the program's text) and \"%%\" (a "
       "percent "
       "sign) may follow a \"%\" in a window's line"},
      {"two texts in one line",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\nwindow = true\ntext = \"%s and %s\"\n",
       "UTMESSAG.toml:5: messages[1].text: \"%s\" may come only once in a line: the program passes "
       "one "
       "text"},
      {"a misspelt key",
       "[[messages]]\nnumber = 5\nseverity = \"W\"\nwindw = true\ntext = \"One\"\n",
       "UTMESSAG.toml:4: messages[1].windw: this key is not known here (a typing mistake?)"},
      {"no text", "[[messages]]\nnumber = 5\nseverity = \"W\"\n",
       "UTMESSAG.toml:1: messages[1].text: a message needs a text and none is given"},
      {"an empty list", "[[messages]]\nnumber = 5\nseverity = \"W\"\ntext = []\n",
       "UTMESSAG.toml:4: messages[1].text: a message has 1 to 255 lines, not 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so the check for a missing file at the end cannot be upset by
    // an earlier case.
    TempDir dir;
    const SourceProblems problems = compile_messages(c.text, "UTMESSAG.toml", dir.path());
    // The added line break makes the expected text run to the end of its line; a problem with
    // further words after it would not match.
    EXPECT_NE(problem_lines(problems).find(std::string(c.problem) + "\n"), std::string::npos)
        << problem_lines(problems);
    // One mistake is enough to keep the message file from being written at all, so a faulty source
    // leaves no partly filled file behind.
    EXPECT_FALSE(fs::exists(dir.file(kMessageFileName)));
  }
}

}  // namespace
