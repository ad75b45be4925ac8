// The search of a file's field list: the first entry of a record type and
// field number, whatever the field number (also those above the table the
// search keeps), with record type or field number 0 matching any; a handle
// entered anew with another list answers from the new list.
#include <gtest/gtest.h>

#include "datafile_fixture.h"
#include "datafiles/definitions.h"
#include "datafiles/record_file.h"

namespace {

DataFileSpec file_with(std::vector<FieldSpec> fields) {
  DataFileSpec spec;
  spec.file_number = 3;
  spec.record_length = 64;
  spec.fields = std::move(fields);
  return spec;
}

// The position of the entry found in the handle's list, -1 none.
int position(int16_t record_type, uint16_t field_number, int16_t handle) {
  const FieldEntry* found = find_field_entry(record_type, field_number, handle);
  if (found == nullptr) return -1;
  return static_cast<int>(found - field_list(*open_file_entry(handle)));
}

TEST(FieldLookup, TheFirstEntryOfTypeAndNumber) {
  DatafileFixture files;
  const int16_t handle = files.create_data_file(file_with({
      FieldSpec{1, kControlRecordType, 'T', 4},
      FieldSpec{7, kDataRecordType, 'T', 4},
      FieldSpec{1, kDataRecordType, 'T', 4},
      FieldSpec{7, kDataRecordType, 'L', 4},
      FieldSpec{300, kDataRecordType, 'T', 4},
      FieldSpec{255, kDataRecordType, 'T', 4},
      FieldSpec{1023, kDataRecordType, 'T', 4},
      FieldSpec{1024, kDataRecordType, 'T', 4},
      FieldSpec{300, kControlRecordType, 'T', 4},
      FieldSpec{65535, kDataRecordType, 'T', 4},
  }));
  struct Case {
    int16_t record_type;
    uint16_t field_number;
    int expected;
  };
  const Case cases[] = {
      {kControlRecordType, 1, 0}, {kDataRecordType, 1, 2},  {kDataRecordType, 7, 1},
      {kControlRecordType, 7, -1}, {kDataRecordType, 300, 4}, {kDataRecordType, 255, 5},
      {kDataRecordType, 9, -1},   {0, 7, 1},               {kDataRecordType, 0, 1},
      {0, 0, 0},                  {3, 1, -1},              {kDataRecordType, 1023, 6},
      {kDataRecordType, 1024, 7}, {kControlRecordType, 300, 8}, {0, 300, 4},
      {kDataRecordType, 65535, 9}, {kDataRecordType, 4000, -1}, {kControlRecordType, 1023, -1},
  };
  // Twice: the second round answers from what the first one noted.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", type " << c.record_type
                                      << ", field " << c.field_number);
      EXPECT_EQ(position(c.record_type, c.field_number, handle), c.expected);
    }
  }
}

TEST(FieldLookup, AHandleEnteredAnewAnswersFromItsNewList) {
  DatafileFixture files;
  const int16_t first = files.create_data_file(file_with({
      FieldSpec{5, kDataRecordType, 'T', 4},
      FieldSpec{6, kDataRecordType, 'T', 4},
  }));
  EXPECT_EQ(position(kDataRecordType, 6, first), 1);
  files.close_all();
  DataFileSpec other = file_with({
      FieldSpec{6, kDataRecordType, 'T', 4},
      FieldSpec{8, kDataRecordType, 'T', 4},
  });
  other.file_number = 4;
  const int16_t second = files.create_data_file(other);
  ASSERT_EQ(second, first) << "the test wants the handle used again";
  EXPECT_EQ(position(kDataRecordType, 6, second), 0);
  EXPECT_EQ(position(kDataRecordType, 5, second), -1);
  EXPECT_EQ(position(kDataRecordType, 8, second), 1);
}

}  // namespace
