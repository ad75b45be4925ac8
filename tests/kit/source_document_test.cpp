// The source reader every compiler of the installation kit shares: typed
// values with their problems, the code page of texts, unknown keys.
#include <gtest/gtest.h>

#include "source_document.h"

namespace {

// Problems from loading and problems from reading gather in this one list, in the order they
// arise, so a test can compare the whole list at once.
struct Loaded {
  SourceProblems problems;
  SourceDocument document;
};

// A failed ASSERT leaves only this helper, not the test that called it. The message behind it is
// evaluated on failure only, so front() is not reached when a good load has left the list empty.
void load(Loaded* loaded, const std::string& text) {
  ASSERT_TRUE(loaded->document.load_text(text, "data/UTTEST.toml", &loaded->problems))
      << SourceProblems::line_of(loaded->problems.all().front());
}

TEST(SourceDocument, SyntaxErrorNamesTheLine) {
  SourceProblems problems;
  SourceDocument document;
  EXPECT_FALSE(document.load_text("a = 1\nb = \n", "data/UTTEST.toml", &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.all()[0].line, 2);
  // Searching backwards from position 0 is a prefix test; whatever follows these words is left
  // open.
  EXPECT_EQ(SourceProblems::line_of(problems.all()[0]).rfind("data/UTTEST.toml:2: this is not valid TOML", 0), 0u);
  // The stem is available even though the load failed.
  EXPECT_EQ(document.stem(), "UTTEST");
}

TEST(SourceReader, TypedValuesAndTheirProblems) {
  Loaded loaded;
  load(&loaded,
       "[field]\n"
       "length = 40\n"
       "name = \"employee_name\"\n"
       "type = \"T\"\n"
       "rate = 7.25\n"
       "count = 3\n"
       "shown = true\n"
       "wrong = \"forty\"\n");
  SourceReader source(loaded.document, &loaded.problems);
  const toml::table* field = source.table(source.root(), "field", "");
  ASSERT_NE(field, nullptr);

  int64_t length = 0;
  EXPECT_FALSE(source.integer(*field, "length", "field", 1, 20, &length));
  EXPECT_TRUE(source.integer(*field, "length", "field", 1, 255, &length));
  EXPECT_EQ(length, 40);
  int64_t missing = 0;
  // The table has no decimals key. With false and 2 as the last arguments that adds no problem,
  // and the value becomes 2.
  EXPECT_TRUE(source.integer(*field, "decimals", "field", 0, 9, &missing, false, 2));
  EXPECT_EQ(missing, 2);
  EXPECT_FALSE(source.integer(*field, "wrong", "field", 0, 9, &missing));
  double rate = 0;
  EXPECT_TRUE(source.number(*field, "rate", "field", &rate));
  EXPECT_DOUBLE_EQ(rate, 7.25);
  // A whole number is accepted where a number is asked for: 3 is read as 3.0.
  EXPECT_TRUE(source.number(*field, "count", "field", &rate));
  EXPECT_DOUBLE_EQ(rate, 3.0);
  std::string name;
  EXPECT_FALSE(source.text(*field, "name", "field", 5, &name));
  char type = 0;
  EXPECT_TRUE(source.letter(*field, "type", "field", "DFIJLT", &type));
  EXPECT_EQ(type, 'T');
  EXPECT_FALSE(source.letter(*field, "type", "field", "DF", &type));
  bool shown = false;
  EXPECT_TRUE(source.boolean(*field, "shown", "field", &shown));
  EXPECT_TRUE(shown);
  source.check_keys(*field, "field", {"length", "name", "type", "rate", "count", "shown"});

  std::vector<std::string> lines;
  for (const SourceProblem& p : loaded.problems.all()) lines.push_back(SourceProblems::line_of(p));
  const std::vector<std::string> expected = {
      "data/UTTEST.toml:2: field.length: 40 is outside 1 to 20",
      "data/UTTEST.toml:8: field.wrong: a whole number is needed here, not a text",
      "data/UTTEST.toml:3: field.name: \"employee_name\" is 13 characters long; at most 5 fit",
      "data/UTTEST.toml:4: field.type: \"T\" is not one of \"D\", \"F\"",
      "data/UTTEST.toml:8: field.wrong: this key is not known here (a typing mistake?)",
  };
  EXPECT_EQ(lines, expected);
}

TEST(SourceBytes, LineDrawingBecomesCodePage437) {
  struct Case {
    const char* text;
    bool ok;
    std::string bytes;
  };
  // A character that cannot be converted still leaves one '?' in the bytes while the result is
  // false: the euro sign, three bytes of UTF-8, gives a single '?'.
  const Case cases[] = {
      {"plain", true, "plain"},
      {"\x1b[H", true, "\x1b[H"},
      {"┌─┐│└┘", true, "\xDA\xC4\xBF\xB3\xC0\xD9"},
      {"é½", true, "\x82\xAB"},
      {"€", false, "?"},
      {"\xC3", false, "?"},  // a broken UTF-8 sequence
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(source_bytes(c.text, &bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}

}  // namespace
