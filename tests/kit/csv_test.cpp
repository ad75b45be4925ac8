// Comma-separated values: a value is quoted exactly when a spreadsheet
// would misread it otherwise, and the reader gives back what the writer
// wrote, row by row, with the faults of a hand-made file named by row.
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ValueCase {
  const char* value;
  const char* field;
};

TEST(CsvValue, QuotesOnlyWhatWouldBeMisread) {
  const ValueCase cases[] = {
      {"", ""},
      {"1001", "1001"},
      {"HOLLANDER,MARTIN J", "\"HOLLANDER,MARTIN J\""},
      {"say \"yes\"", "\"say \"\"yes\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"  12", "\"  12\""},  // the leading spaces of a right-aligned code are kept
      {"end ", "\"end \""},
      {"in side", "in side"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(csv_value(c.value), c.field) << c.value;
}

TEST(CsvRow, EndsWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(csv_row({"a", "b,c", ""}), "a,\"b,c\",\r\n");
  EXPECT_EQ(csv_row({""}), "\r\n");
}

struct ReadCase {
  const char* text;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> numbers;
};

TEST(ReadCsv, GivesBackTheRowsAndTheirNumbers) {
  const ReadCase cases[] = {
      {"", {}, {}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}},  // bare LF, no final line end
      {"a\r1\r", {{"a"}, {"1"}}, {1, 2}},              // lone CR
      {"a,,\r\n", {{"a", "", ""}}, {1}},
      {",\r\n", {{"", ""}}, {1}},
      {"a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}, {1, 2, 3}},  // an empty line is a row
      {"\"x,y\",\"\"\r\n", {{"x,y", ""}}, {1}},
      {"\"\",\"\"", {{"", ""}}, {1}},
      {"\"say \"\"yes\"\"\",2", {{"say \"yes\"", "2"}}, {1}},
      // A quoted line break stays in its value; the next row is still row 2,
      // as a spreadsheet counts it.
      {"\"one\r\ntwo\",3\r\nnext\r\n", {{"one\r\ntwo", "3"}, {"next"}}, {1, 2}},
      {"\xEF\xBB\xBFname\r\n", {{"name"}}, {1}},  // byte-order mark
      {"  spaced , out  \r\n", {{"  spaced ", " out  "}}, {1}},
  };
  for (const ReadCase& c : cases) {
    std::vector<CsvRow> rows;
    CsvFault fault;
    ASSERT_TRUE(read_csv(c.text, &rows, &fault)) << c.text << ": " << fault.what;
    ASSERT_EQ(rows.size(), c.rows.size()) << c.text;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].values, c.rows[i]) << c.text << " row " << i;
      EXPECT_EQ(rows[i].number, c.numbers[i]) << c.text << " row " << i;
    }
  }
}

TEST(ReadCsv, ReadsBackWhatTheWriterWrote) {
  const std::vector<std::vector<std::string>> table = {
      {"record", "employee_name", "note"},
      {"1", "HOLLANDER,MARTIN J", "said \"no\"\r\nthen left"},
      {"2", "  leading", ""},
      {"3", "\"", ","},
  };
  std::string text;
  for (const auto& row : table) text += csv_row(row);
  std::vector<CsvRow> rows;
  CsvFault fault;
  ASSERT_TRUE(read_csv(text, &rows, &fault)) << fault.what;
  ASSERT_EQ(rows.size(), table.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].values, table[i]) << "row " << i;
    EXPECT_EQ(rows[i].number, static_cast<int>(i) + 1);
  }
}

struct FaultCase {
  const char* text;
  int row;
  const char* what;
};

TEST(ReadCsv, NamesTheRowOfAFault) {
  const FaultCase cases[] = {
      {"a,b\r\n1,2\"3\r\n", 2, "a quote inside a value that does not start with one"},
      {"a\r\n\"closed\"x,2\r\n", 2, "after a closing quote comes \"x\""},
      {"a\r\nb\r\n\"never closed,3\r\n", 3, "is never closed"},
      {"\"x\r\ny\"\r\n\"z\" \r\n", 2, "after a closing quote comes \" \""},
  };
  for (const FaultCase& c : cases) {
    std::vector<CsvRow> rows;
    CsvFault fault;
    EXPECT_FALSE(read_csv(c.text, &rows, &fault)) << c.text;
    EXPECT_EQ(fault.row, c.row) << c.text;
    EXPECT_NE(fault.what.find(c.what), std::string::npos) << c.text << ": " << fault.what;
  }
}

}  // namespace
