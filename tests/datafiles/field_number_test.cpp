// field_number_or_zero: a field's number as fetch_field_number gives it,
// and 0 without a message for a field the file does not have.
#include <gtest/gtest.h>

#include "datafile_fixture.h"
#include "datafiles/definitions.h"
#include "datafiles/field_number.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"

namespace {

TEST(FieldNumberOrZero, NumbersOfEachTypeAndNoneForAMissingField) {
  DatafileFixture files;
  DataFileSpec spec;
  spec.file_number = 5;
  spec.record_length = 32;
  spec.capacity = 4;
  spec.fields = {FieldSpec{1, kDataRecordType, 'D', 8, 'X'},
                 FieldSpec{2, kDataRecordType, 'F', 4, 'X'},
                 FieldSpec{3, kDataRecordType, 'I', 2, 'X'},
                 FieldSpec{4, kDataRecordType, 'L', 4, 'X'},
                 FieldSpec{5, kDataRecordType, 'L', 2, 'X'}};
  const int16_t handle = files.create_data_file(spec);
  ASSERT_GE(handle, 0);
  // Both amounts have at most four decimals because storing rounds to four: 1.23456 would come
  // back as 1.2346 and fail the exact comparison below.
  const double amount = -1234.5678;
  const double fixed = 98.76;
  const int16_t small = -321;
  const int32_t large = 2000000000;
  // Four different bytes show which ones survive: numbers are stored high byte first, so the
  // two-byte field holds 01 02 and the low half reads back as zero, giving 0x01020000.
  const int32_t short_long = 0x01020304;
  ASSERT_EQ(store_field(kDataRecordType, 1, &amount, handle), 0);
  ASSERT_EQ(store_field(kDataRecordType, 2, &fixed, handle), 0);
  ASSERT_EQ(store_field(kDataRecordType, 3, &small, handle), 0);
  ASSERT_EQ(store_field(kDataRecordType, 4, &large, handle), 0);
  // A definition shorter than its type keeps the leading bytes only.
  ASSERT_EQ(store_field(kDataRecordType, 5, &short_long, handle), 0);
  struct Case {
    uint16_t field;
    double expected;
  };
  // The integers must stay const with constant initializers: braces take an integer as a double
  // only if it is a constant the double holds exactly.
  const Case cases[] = {{1, amount}, {2, fixed}, {3, small}, {4, large}, {5, 0x01020000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(field_number_or_zero(kDataRecordType, c.field, handle), c.expected);
    EXPECT_EQ(fetch_field_number(kDataRecordType, c.field, handle), c.expected);
  }
  // Checked before field 9 is asked for, so that a message left by the loop is not blamed on that
  // lookup.
  EXPECT_FALSE(message_pending());
  EXPECT_EQ(field_number_or_zero(kDataRecordType, 9, handle), 0.0);
  EXPECT_FALSE(message_pending());
}

}  // namespace
