// What the payroll programs share to reach their files: the list handed to
// open_files with the handle of each file, and the company codes of other
// modules' companies.
#include "payroll/program_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramFiles, CompanyCodes) {
  struct Case {
    const char* code;
    bool well_formed;
    bool company;
  };
  const Case cases[] = {
      {"01", true, true},  {"A7", true, true},   {"zz", true, true},
      {"00", true, false},  // names no company
      {"0", false, false},  {"", false, false},  {" 1", false, false},
      {"1 ", false, false}, {"-1", false, false}, {"01X", true, true},  // the first two count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_well_formed_code(c.code), c.well_formed) << '"' << c.code << '"';
    EXPECT_EQ(is_company_code(c.code), c.company) << '"' << c.code << '"';
  }
}

TEST(ProgramFiles, ListAndHandles) {
  ProgramFiles files;
  const int16_t numbers[] = {1, 5, 17};
  list_files(&files, numbers, 1, 0);
  ASSERT_EQ(files.count, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(files.list[i].file_number, numbers[i]);
    EXPECT_EQ(files.list[i].reference_flag, 1);
    EXPECT_EQ(files.list[i].handle, &files.handles[i]);
    files.handles[i] = static_cast<int16_t>(10 + i);  // as open_files would set them
  }
  EXPECT_EQ(files.list[3].file_number, 0) << "the list ends after its files";
  EXPECT_EQ(listed_file(files, 5), 11);
  EXPECT_EQ(listed_file(files, 17), 12);
  EXPECT_EQ(listed_file(files, 6), -1) << "a file the list does not hold";

  // A list longer than the room keeps what fits and stays ended.
  int16_t many[kMostProgramFiles + 3];
  for (int i = 0; i < kMostProgramFiles + 3; ++i) many[i] = static_cast<int16_t>(i + 1);
  list_files(&files, many, 0, 1);
  EXPECT_EQ(files.count, kMostProgramFiles);
  EXPECT_EQ(files.list[kMostProgramFiles].file_number, 0);
  EXPECT_EQ(listed_file(files, kMostProgramFiles + 1), -1);
}

}  // namespace
