// The field a report section's variable is found in: the first 'V' field
// of the section with the variable and a value slot, also when the table
// changes between two look-ups (the look-ups note each section's fields).
#include <gtest/gtest.h>

#include <cstring>

#include "forms/screen_formats.h"
#include "system/bytes.h"
#include "system/heap.h"

namespace {

constexpr int16_t kSection = 3;
constexpr int kEntries = 6;

class VariableCellsTest : public ::testing::Test {
 public:
  void SetUp() override {
    mark_format_blocks_empty();
    table_ = static_cast<ScreenEntry*>(heap_alloc((kEntries + 1) * kScreenEntrySize));
    units_ = static_cast<uint8_t*>(heap_alloc(kEntries * kValueUnitSize));
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(units_, nullptr);
    std::memset(table_, 0, (kEntries + 1) * kScreenEntrySize);
    // Section 2 before, then section 3: its header, a text, fields of
    // variables 5, 5 and 7, and the terminator.
    entry(0, 2, kEntryHeader);
    entry(1, kSection, kEntryHeader);
    table_[1].bytes[screen_entry::kRow] = header_row_;
    entry(2, kSection, kEntryText);
    field(3, 5);
    field(4, 5);
    field(5, 7);
    std::memset(table_[kEntries].bytes, 0xFF, kScreenEntrySize);
    format_state().report.table = heap_offset(table_);
  }
  void TearDown() override {
    heap_free(table_);
    heap_free(units_);
    mark_format_blocks_empty();
  }

  void entry(int i, int16_t section, uint8_t kind) {
    std::memset(table_[i].bytes, 0, kScreenEntrySize);
    table_[i].bytes[screen_entry::kScreen] = static_cast<uint8_t>(section);
    table_[i].bytes[screen_entry::kKind] = kind;
  }
  void field(int i, uint16_t variable) {
    entry(i, kSection, kEntryField);
    table_[i].bytes[screen_entry::kSource] = kSourceVariable;
    put_be16(table_[i].bytes + screen_entry::kFieldNumber, variable);
    attach_value_cell(table_[i], units_ + i * kValueUnitSize);
  }
  const ScreenEntry* found(uint16_t variable) {
    int16_t message = 0;
    return find_variable_field('R', kSection, variable, &message);
  }

  ScreenEntry* table_ = nullptr;
  uint8_t* units_ = nullptr;
  // Tables loaded one after the other differ in their headers.
  uint8_t header_row_ = 1;
};

TEST_F(VariableCellsTest, TheFirstFieldWithASlotAnswers) {
  EXPECT_EQ(found(5), &table_[3]);
  EXPECT_EQ(found(7), &table_[5]);
  EXPECT_EQ(found(9), nullptr);
  // Asked again, from what was noted.
  EXPECT_EQ(found(5), &table_[3]);
  EXPECT_EQ(found(9), nullptr);
}

TEST_F(VariableCellsTest, AChangedTableIsSearchedAnew) {
  struct Case {
    const char* name;
    void (*change)(VariableCellsTest&);
    int expected;
  };
  const Case cases[] = {
      // The section's first entry changes and an earlier field appears.
      {"a table loaded anew", [](VariableCellsTest& t) {
         t.table_[1].bytes[screen_entry::kRow] = 40;
         t.field(2, 5);
       }, 2},
      // The field noted loses its slot: the next one answers.
      {"the field noted has no slot", [](VariableCellsTest& t) {
         std::memset(t.table_[3].bytes + screen_entry::kValue, 0, 4);
       }, 4},
      // The field noted is another variable's now.
      {"the field noted changed", [](VariableCellsTest& t) {
         put_be16(t.table_[3].bytes + screen_entry::kFieldNumber, 8);
       }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    ++header_row_;
    SetUp();
    ASSERT_EQ(found(5), &table_[3]);
    c.change(*this);
    EXPECT_EQ(found(5), &table_[c.expected]);
    // A variable that appears in the section is found too.
    field(2, 9);
    table_[1].bytes[screen_entry::kColumn] += 1;
    EXPECT_EQ(found(9), &table_[2]);
  }
}

}  // namespace
