// Field entry: typing through a screen's fields on the virtual terminal,
// backing out, jumps, mandatory fields, the type limits and field checks of
// accepted values, typed dates, and the store into file fields, program
// variables and the fields' own cells, also at the positions of a repeat
// group's occurrence.
#include "forms/field_entry.h"
#include "forms/field_entry_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "forms/date_entry.h"
#include "forms/dates.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "message_line.h"
#include "screen_formats_writer.h"
#include "system/bytes.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_config_internal.h"
#include "system/terminal.h"
#include "test_identity.h"

namespace {

using xterm_keys::kDown;
using xterm_keys::kEnter;
using xterm_keys::kLeft;
using xterm_keys::kTab;
using xterm_keys::kUp;

constexpr const char* kCachedText = "Entry not valid";

// A terminal whose script can hold pauses: a lone Esc is only an Esc when
// no byte follows it within the sequence wait, so the script pauses after
// it. The look-ahead of a message window sees no keys, as on a station
// where the operator has not typed ahead.
class ScriptedTerminal : public VirtualTerminal {
 public:
  void press(std::string_view keys) {
    for (const char c : keys) script_.push_back(static_cast<uint8_t>(c));
  }
  void pause() { script_.push_back(kPause); }
  size_t left() const { return script_.size(); }

  int read_byte(int timeout_ms) override {
    if (timeout_ms == 0) return -1;
    if (timeout_ms > 0 && !script_.empty() && script_.front() == kPause) {
      script_.pop_front();
      return -1;
    }
    while (!script_.empty() && script_.front() == kPause) script_.pop_front();
    // Out of keys: the test ends here as failed rather than hang or hang up.
    if (script_.empty()) throw std::runtime_error("a key is awaited but none is scripted");
    const int byte = script_.front();
    script_.pop_front();
    return byte;
  }

 private:
  static constexpr int kPause = -1;
  std::deque<int> script_;
};

ScreenField field_at(uint8_t screen, uint8_t row, uint16_t number, char type, uint8_t width) {
  ScreenField f;
  f.screen = screen;
  f.row = row;
  f.column = 20;
  f.number = number;
  f.type = type;
  f.width = width;
  f.justify = ' ';
  return f;
}

// A field check entry (kind 4) at the field's place.
ScreenRecord range_check(const ScreenField& field, const char* low, const char* high) {
  ScreenRecord r;
  r.screen = field.screen;
  r.kind = 4;
  r.row = field.row;
  r.column = field.column;
  std::strncpy(reinterpret_cast<char*>(&r.at(field_check::kLow)), low, 11);
  std::strncpy(reinterpret_cast<char*>(&r.at(field_check::kHigh)), high, 11);
  r.at(field_check::kType) = 'R';
  return r;
}

ScreenRecord list_check(const ScreenField& field, uint8_t count, const std::string& items) {
  ScreenRecord r;
  r.screen = field.screen;
  r.kind = 4;
  r.row = field.row;
  r.column = field.column;
  r.at(field_check::kItemCount) = count;
  std::memcpy(&r.at(field_check::kItems), items.data(), std::min<size_t>(items.size(), 25));
  r.at(field_check::kType) = '3';
  return r;
}

ScreenRecord file_check(const ScreenField& field, char type, uint8_t file) {
  ScreenRecord r;
  r.screen = field.screen;
  r.kind = 4;
  r.row = field.row;
  r.column = field.column;
  std::memcpy(&r.at(field_check::kModuleCode), "QXPR", 4);
  r.at(field_check::kFileNumber) = file;
  r.at(field_check::kType) = static_cast<uint8_t>(type);
  return r;
}

ScreenField checked(ScreenField f) {
  f.checked = 'Y';
  return f;
}

ScreenField with_mode(ScreenField f, char mode) {
  f.entry_mode = mode;
  return f;
}

// Screens of program 22:
//   1  one field of each kind, a file field and a skipped field
//   2  five numbers, the third skipped, the fourth of entry mode 'V'
//      (moves and jumps)
//   3  texts, the second mandatory, the third padded
//   4  fields with checks of every kind
//   5  a repeat group of three occurrences
//   6  type limits and justification; a text kept in its own cell
//   7  attribute letters
//   8  a field of a file that is not open; a 'C' field of file 1
//   9  a checked field between two others
//  10  a skipped field only
//  11  a field with a select window over file 1 by its primary key
//  12  whole numbers narrower than their type: 'I' and 'L' of width 4 with a
//      sign column, an 'I' of width 4 without one, an 'L' of width 12, an
//      'I' of width 7
//  13  an amount of width 6 with two decimals between two numbers
ScreenProgram program_22() {
  ScreenProgram p;
  p.number = 22;
  auto& r = p.records;
  r.push_back(screen_header_record(0, 0, 0, 0, 0));

  r.push_back(screen_header_record(1, 2, 0, 20, 79));
  r.push_back(text_record(1, 3, 0, "Name"));
  ScreenField name = field_at(1, 3, 1, 'T', 6);
  name.attribute = 'H';
  name.justify = 'L';
  r.push_back(field_record(name));
  r.push_back(field_record(field_at(1, 4, 2, 'I', 6)));
  ScreenField amount = field_at(1, 5, 3, 'D', 10);
  amount.decimals = 2;
  r.push_back(field_record(amount));
  r.push_back(field_record(field_at(1, 6, 4, 'J', 8)));
  ScreenField file = field_at(1, 7, 2, 'T', 10);
  file.source = 'D';
  file.file_number = 1;
  r.push_back(field_record(file));
  r.push_back(field_record(field_at(1, 8, 5, 'Y', 3)));
  r.push_back(field_record(with_mode(field_at(1, 9, 6, 'T', 4), 'N')));

  r.push_back(screen_header_record(2, 2, 0, 20, 79));
  for (uint8_t i = 1; i <= 5; ++i) {
    ScreenField f = field_at(2, static_cast<uint8_t>(2 + i), i, 'I', 4);
    if (i == 3) f.entry_mode = 'N';
    if (i == 4) f.entry_mode = 'V';
    r.push_back(field_record(f));
  }

  r.push_back(screen_header_record(3, 2, 0, 20, 79));
  r.push_back(field_record(field_at(3, 3, 1, 'T', 6)));
  r.push_back(field_record(with_mode(field_at(3, 4, 2, 'T', 6), 'M')));
  ScreenField padded = field_at(3, 5, 3, 'T', 6);
  padded.justify = 'L';
  r.push_back(field_record(padded));

  r.push_back(screen_header_record(4, 2, 0, 20, 79));
  const ScreenField checks[] = {
      checked(field_at(4, 3, 1, 'I', 4)),  checked(field_at(4, 4, 2, 'T', 3)),
      checked(field_at(4, 5, 3, 'T', 6)),  checked(field_at(4, 6, 4, 'L', 6)),
      checked(field_at(4, 7, 5, 'L', 6)),  checked(field_at(4, 8, 6, 'J', 8)),
      checked(field_at(4, 9, 7, 'T', 4)),  checked(field_at(4, 10, 8, 'T', 6)),
      checked(field_at(4, 11, 9, 'T', 3)), field_at(4, 12, 10, 'I', 4),
      checked(field_at(4, 13, 11, 'T', 4)),
  };
  for (const ScreenField& f : checks) r.push_back(field_record(f));
  r.push_back(range_check(checks[0], "1", "9"));
  r.push_back(list_check(checks[1], 3, "A|B|C|"));
  r.push_back(file_check(checks[2], '1', 2));
  r.push_back(file_check(checks[3], '2', 1));
  r.push_back(file_check(checks[4], 'D', 1));
  r.push_back(range_check(checks[6], "B", "M"));
  r.push_back(file_check(checks[7], 'V', 9));
  r.push_back(list_check(checks[8], 5, std::string("A|B|\0C|", 7)));
  r.push_back(range_check(checks[9], "1", "9"));
  r.push_back(file_check(checks[10], '1', 2));

  r.push_back(screen_header_record(5, 2, 0, 20, 79));
  ScreenField group = field_at(5, 4, 1, 'T', 5);
  group.column = 10;
  group.justify = 'L';
  group.repeat_group = true;
  r.push_back(field_record(group));
  r.push_back(field_record(field_at(5, 4, 2, 'I', 4)));
  for (const ScreenRecord& record : repeat_records(5, 4, 10, 3, {{5, 10}, {6, 10}})) {
    r.push_back(record);
  }

  r.push_back(screen_header_record(6, 2, 0, 20, 79));
  ScreenField limits[] = {
      field_at(6, 3, 1, 'I', 6),  field_at(6, 4, 2, 'Y', 3),  field_at(6, 5, 3, 'D', 10),
      field_at(6, 6, 4, 'D', 10), field_at(6, 7, 5, 'F', 10), field_at(6, 8, 6, 'L', 8),
      field_at(6, 9, 7, 'T', 6),  field_at(6, 10, 8, 'T', 6), field_at(6, 11, 9, 'T', 10),
      field_at(6, 12, 10, 'D', 6),  field_at(6, 13, 11, 'C', 4),
  };
  limits[2].decimals = 2;
  limits[3].decimals = 2;
  limits[3].rounding = 'U';
  limits[4].decimals = 2;
  limits[6].justify = 'R';
  limits[7].justify = 'L';
  limits[9].decimals = 0x82;  // two decimals, no sign column
  for (const ScreenField& f : limits) r.push_back(field_record(f));

  r.push_back(screen_header_record(7, 2, 0, 20, 79));
  const char letters[] = {'H', 'L', 'l', ' '};
  for (uint8_t i = 0; i < 4; ++i) {
    ScreenField f = field_at(7, static_cast<uint8_t>(3 + i), static_cast<uint16_t>(i + 1), 'T', 4);
    f.attribute = letters[i];
    r.push_back(field_record(f));
  }

  r.push_back(screen_header_record(8, 2, 0, 20, 79));
  ScreenField elsewhere = field_at(8, 3, 1, 'T', 4);
  elsewhere.source = 'D';
  elsewhere.file_number = 9;
  r.push_back(field_record(elsewhere));
  ScreenField characters = field_at(8, 4, 2, 'C', 10);
  characters.source = 'D';
  characters.file_number = 1;
  r.push_back(field_record(characters));

  r.push_back(screen_header_record(9, 2, 0, 20, 79));
  r.push_back(field_record(field_at(9, 3, 1, 'I', 4)));
  const ScreenField between = checked(field_at(9, 4, 2, 'I', 4));
  r.push_back(field_record(between));
  r.push_back(field_record(field_at(9, 5, 3, 'I', 4)));
  r.push_back(range_check(between, "1", "9"));

  r.push_back(screen_header_record(10, 2, 0, 20, 79));
  r.push_back(field_record(with_mode(field_at(10, 3, 1, 'T', 4), ' ')));

  r.push_back(screen_header_record(11, 2, 0, 20, 79));
  const ScreenField looked_up = field_at(11, 3, 1, 'T', 6);
  r.push_back(field_record(looked_up));
  ScreenRecord select;
  select.screen = 11;
  select.kind = 6;
  select.row = looked_up.row;
  select.column = looked_up.column;
  select.at(9) = 1;   // key field 1
  select.at(11) = 2;  // descriptive field 2
  std::memcpy(&select.at(12), "QXPR", 4);
  select.at(17) = 1;  // data file
  select.at(18) = 2;  // its primary index
  r.push_back(select);

  r.push_back(screen_header_record(12, 2, 0, 20, 79));
  ScreenField narrow[] = {
      field_at(12, 3, 1, 'I', 4), field_at(12, 4, 2, 'I', 4), field_at(12, 5, 3, 'L', 4),
      field_at(12, 6, 4, 'L', 12), field_at(12, 7, 5, 'I', 7),
  };
  narrow[1].decimals = 0x80;  // no sign column
  for (const ScreenField& f : narrow) r.push_back(field_record(f));

  r.push_back(screen_header_record(13, 2, 0, 20, 79));
  r.push_back(field_record(field_at(13, 3, 1, 'I', 4)));
  ScreenField amount6 = field_at(13, 4, 2, 'D', 6);
  amount6.decimals = 2;
  r.push_back(field_record(amount6));
  r.push_back(field_record(field_at(13, 5, 3, 'I', 4)));
  return p;
}

class FieldEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_terminal_device(&terminal_);
    set_test_identity("QXPR", nullptr, "1.00", 22);
    std::string error;
    ASSERT_EQ(write_screen_formats(files_.directory(), "QXPR", {program_22()}, &error), 0) << error;
    mark_format_blocks_empty();
    ASSERT_EQ(load_screen_formats(), 0);
    // File 1 of the module: a primary key (index file 2) on field 1, and a
    // name.
    DataFileSpec data;
    data.record_length = 32;
    data.fields = {FieldSpec{1, kDataRecordType, 'T', 6, 'P'}, FieldSpec{2, kDataRecordType, 'T', 10}};
    data.keys = {KeySpec{2, kPrimaryKey}};
    data_ = files_.create_data_file(data);
    ASSERT_GE(data_, 0);
    IndexFileSpec index;
    index.file_number = 2;
    index.key_fields = {FieldSpec{1, 1, 'T', 6}};
    ASSERT_GE(files_.create_index_file(index), 0);
    // Message 62 comes from the cache: its text there differs from the
    // file's "Message 62".
    MessageCache& cache = message_cache();
    cache = MessageCache{};
    cache.loaded = 1;
    cache.entries[0].number = kMessageNotValid;
    cache.entries[0].record[message_record::kLines] = 1;
    std::memcpy(cache.entries[0].record + message_record::kText, kCachedText, std::strlen(kCachedText));
    field_entry_state() = FieldEntryState{};
    set_working_date("06/15/95");
  }
  void TearDown() override {
    message_cache() = MessageCache{};
    field_entry_state() = FieldEntryState{};
    mark_format_blocks_empty();
    unsetenv("AHELP");
  }

  void set_working_date(const char* date) {
    std::memset(station_config().record + station::kWorkingDate, 0, 9);
    std::memcpy(station_config().record + station::kWorkingDate, date, std::strlen(date));
  }
  VirtualTerminal& vt() { return terminal_; }
  void type(const std::string& keys) { terminal_.press(keys); }
  size_t keys_left() const { return terminal_.left(); }
  // The field of a screen with that variable (or file field) number.
  ScreenEntry* field(int16_t screen, uint16_t number) {
    for (ScreenEntry* e = find_screen_entry(screen, kEntryField); e != nullptr && e->screen() == screen;
         ++e) {
      if (e->kind() == kEntryField && get_be16(e->bytes + screen_entry::kFieldNumber) == number) return e;
    }
    ADD_FAILURE() << "no field " << number << " on screen " << screen;
    return nullptr;
  }
  void bind(int16_t screen, uint16_t number, void* variable) {
    ASSERT_EQ(bind_variable('S', screen, number, variable), 0);
  }
  // The variables of screen 12's whole-number fields 1 to 5.
  struct WholeNumbers {
    int16_t signed4 = 0;
    int16_t unsigned4 = 0;
    int32_t long4 = 0;
    int32_t long12 = 0;
    int16_t int7 = 0;
  };
  void bind_whole_numbers(WholeNumbers* v) {
    bind(12, 1, &v->signed4);
    bind(12, 2, &v->unsigned4);
    bind(12, 3, &v->long4);
    bind(12, 4, &v->long12);
    bind(12, 5, &v->int7);
  }
  std::string file_text(uint16_t number) { return files_.field_text(data_, number); }
  // Adds a data record whose primary key is key.
  void add_record(const char* key) {
    files_.set_field(data_, 1, key);
    files_.set_field(data_, 2, "NAME");
    int32_t record = 0;
    ASSERT_EQ(record_io(2, &record, data_, 'A'), 0);
  }
  int count(const std::string& text) {
    const std::string& out = vt().output();
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }
  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code) { return ::message_shown(vt().screen(), site, code); }
  int not_valid_shown() {
    EXPECT_EQ(count("Message 62"), 0) << "message 62 read from the file, not the cache";
    return count(kCachedText);
  }

  ScriptedTerminal terminal_;  // outlives the files, whose station puts its own back
  DatafileFixture files_;
  int16_t data_ = -1;
};

TEST_F(FieldEntryTest, TypingThroughAScreenStoresEveryField) {
  char name[7] = "";
  int16_t number = 0;
  double amount = 0.0;
  double date = 0.0;
  uint8_t byte = 0;
  char skipped[5] = "SKIP";
  bind(1, 1, name);
  bind(1, 2, &number);
  bind(1, 3, &amount);
  bind(1, 4, &date);
  bind(1, 5, &byte);
  bind(1, 6, skipped);

  type(std::string("abc") + kEnter + "-12" + kEnter + "1234.565" + kEnter + "1231" + kEnter +
       "smith" + kEnter + "200" + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(1, 0, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(keys_left(), 0u);

  EXPECT_STREQ(name, "ABC   ");  // capitals ('H'), padded ('L')
  EXPECT_EQ(number, -12);
  EXPECT_DOUBLE_EQ(amount, 1234.57);
  EXPECT_EQ(date, static_cast<double>(parse_date("12/31/95")));
  EXPECT_EQ(file_text(2), "smith     ");
  EXPECT_EQ(byte, 200);
  EXPECT_STREQ(skipped, "SKIP");
  // Each field shows its stored value after it was accepted.
  EXPECT_EQ(vt().text(3, 20, 6), "ABC   ");
  EXPECT_EQ(vt().text(4, 20, 6), "   12-");
  EXPECT_EQ(vt().text(5, 20, 10), "  1234.57 ");
  EXPECT_EQ(vt().text(6, 20, 8), "12/31/95");
  EXPECT_EQ(vt().text(7, 20, 10), "smith     ");
  EXPECT_EQ(vt().text(8, 20, 3), "200");
  EXPECT_EQ(count("F6=Look-Up"), 0);
}

TEST_F(FieldEntryTest, BackingOutAndComingBackAtTheLastField) {
  int16_t v[5] = {1, 2, 3, 4, 5};
  for (uint16_t i = 0; i < 5; ++i) bind(2, static_cast<uint16_t>(i + 1), &v[i]);

  // Up in the first field leaves the screen at once.
  type(kUp);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(2, 0, &position), 45);
  EXPECT_EQ(position, -2);

  // Coming back with -2 starts at the last enterable field.
  type(std::string("7") + kEnter);
  EXPECT_EQ(enter_fields(2, 0, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(v[4], 7);
  EXPECT_EQ(v[3], 4);

  // Up steps back over the skipped third field: from the fourth to the
  // second, then to the first and out.
  type(std::string(kEnter) + kEnter + kUp + kUp + kUp);
  position = 0;
  EXPECT_EQ(enter_fields(2, 0, &position), 45);
  EXPECT_EQ(position, -2);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(FieldEntryTest, TabLeavesTheValueUpStoresIt) {
  int16_t v[5] = {1, 2, 3, 4, 5};
  for (uint16_t i = 0; i < 5; ++i) bind(2, static_cast<uint16_t>(i + 1), &v[i]);
  struct Case {
    const char* name;
    const char* back;  // the key that goes back from the second field after typing 8
    int16_t second;
  };
  const Case cases[] = {
      {"Tab at the start of a changed field", kTab, 2},
      {"Up after typing", kUp, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v[1] = 2;
    type(std::string(kEnter) + "8" + kLeft + c.back + kUp);
    int16_t position = 0;
    EXPECT_EQ(enter_fields(2, 0, &position), 45);
    EXPECT_EQ(v[1], c.second);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(keys_left(), 0u);
  }
}

TEST_F(FieldEntryTest, Jumps) {
  int16_t v[5] = {};
  for (uint16_t i = 0; i < 5; ++i) bind(2, static_cast<uint16_t>(i + 1), &v[i]);
  struct Case {
    const char* name;
    std::string keys;
    int16_t start;
    int16_t position;  // after the call
    int16_t values[5];
  };
  const std::string enter = kEnter;
  const Case cases[] = {
      {";3 moves three enterable fields on", ";3" + enter + "9" + enter, 0, 0, {1, 2, 3, 4, 9}},
      {"@2 from the second field", enter + "@2" + enter + "9" + enter, 0, 0, {1, 2, 3, 4, 9}},
      {"; alone finishes the screen", ";" + enter, 0, -1, {1, 2, 3, 4, 5}},
      {"a jump past the last field leaves the screen", ";9" + enter, 0, 5, {1, 2, 3, 4, 5}},
      {"position 2 on call starts two fields on", "9" + enter + enter, 2, 0, {1, 2, 3, 9, 5}},
      {"position -1 on call checks and leaves", "", -1, -1, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int16_t i = 0; i < 5; ++i) v[i] = static_cast<int16_t>(i + 1);
    type(c.keys);
    int16_t position = c.start;
    EXPECT_EQ(enter_fields(2, 0, &position), 0);
    EXPECT_EQ(position, c.position);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], c.values[i]) << "field " << i + 1;
    EXPECT_EQ(keys_left(), 0u);
  }
  // The jump typed is not stored, and the field shows its value again.
  EXPECT_EQ(vt().text(3, 20, 4), "  1 ");
}

TEST_F(FieldEntryTest, MandatoryFieldRefusesEmptyInputAndJumps) {
  char first[7] = "";
  char mandatory[7] = "";
  char padded[7] = "";
  bind(3, 1, first);
  bind(3, 2, mandatory);
  bind(3, 3, padded);

  // ';' in the first field stops at the mandatory one; Down on it empty,
  // and a jump typed in it, are refused with message 62; a value passes;
  // Down through the empty third field stores nothing (no padding).
  type(std::string(";") + kEnter + kDown + ";" + kEnter + "x" + kEnter + kDown);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(3, 0, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_STREQ(mandatory, "x");
  EXPECT_STREQ(padded, "");
  EXPECT_STREQ(first, "");
  EXPECT_EQ(not_valid_shown(), 2);
  EXPECT_NE(vt().output().find(":76/62"), std::string::npos);

  // Entry position -1 stops at the mandatory field too; Down through the
  // filled padded field stores its value again, padded.
  std::strcpy(padded, "ab");
  type(std::string(kEnter) + kDown);
  position = -1;
  EXPECT_EQ(enter_fields(3, 0, &position), 0);
  EXPECT_STREQ(padded, "ab    ");
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(FieldEntryTest, FailingCheckStopsAForwardMove) {
  int16_t v[3] = {1, 0, 3};
  for (uint16_t i = 0; i < 3; ++i) bind(9, static_cast<uint16_t>(i + 1), &v[i]);
  // The finishing jump stops at the second field, whose 0 is out of its
  // range 1 to 9; a typed 0 there is refused, 5 passes.
  type(std::string(";") + kEnter + "0" + kEnter + "5" + kEnter + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(9, 0, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(v[1], 5);
  EXPECT_EQ(not_valid_shown(), 1);
  EXPECT_EQ(keys_left(), 0u);

  // A jump over the failing field stops there as well.
  v[1] = 0;
  type(std::string(";2") + kEnter + "4" + kEnter + kEnter);
  position = 0;
  EXPECT_EQ(enter_fields(9, 0, &position), 0);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(FieldEntryTest, AttributeLettersAndTheCutAtTheCursor) {
  char v[4][5] = {};
  for (uint16_t i = 0; i < 4; ++i) bind(7, static_cast<uint16_t>(i + 1), v[i]);
  const std::string ab = std::string("ab") + kEnter;
  type(ab + ab + ab + ab);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(7, 0, &position), 0);
  EXPECT_STREQ(v[0], "AB");  // 'H'
  EXPECT_STREQ(v[1], "AB");  // 'L'
  EXPECT_STREQ(v[2], "ab");  // 'l'
  EXPECT_STREQ(v[3], "ab");

  // Enter at the start of a field keeps its text; with a negative screen
  // number it cuts the text at the cursor.
  const std::string enters = std::string(kEnter) + kEnter + kEnter + kEnter;
  type(enters);
  EXPECT_EQ(enter_fields(7, 0, &position), 0);
  EXPECT_STREQ(v[3], "ab");
  type(enters);
  EXPECT_EQ(enter_fields(-7, 0, &position), 0);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(v[i], "") << i;
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(FieldEntryTest, RepeatGroupOccurrenceIsEnteredAtItsPosition) {
  char text[6] = "";
  int16_t number = 0;
  bind(5, 1, text);
  bind(5, 2, &number);
  type(std::string("xy") + kEnter + "7" + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(5, 3, &position), 0);
  EXPECT_STREQ(text, "xy   ");
  EXPECT_EQ(number, 7);
  // Occurrence 3 sits two rows below the fields' own place.
  EXPECT_EQ(vt().text(6, 10, 5), "xy   ");
  EXPECT_EQ(vt().text(6, 20, 4), "  7 ");
  EXPECT_EQ(vt().text(4, 10, 5), "     ");
  EXPECT_EQ(vt().text(4, 20, 4), "    ");
}

TEST_F(FieldEntryTest, SelectWindowFillsTheField) {
  add_record("ALPHA ");
  add_record("ALPINE");
  char key[7] = "";
  bind(11, 1, key);
  // F6 opens the list; Down and Enter take its second key, which is then
  // edited like typed text and stored with Enter.
  type(std::string(xterm_keys::kF6) + kDown + kEnter + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(11, 0, &position), 0);
  EXPECT_STREQ(key, "ALPINE");
  EXPECT_GT(count("F6=Look-Up"), 0);

  // Quitting the list enters the field again as it was.
  type(std::string(xterm_keys::kF6) + xterm_keys::kEsc);
  terminal_.pause();
  type(std::string("zz") + kEnter);
  EXPECT_EQ(enter_fields(11, 0, &position), 0);
  EXPECT_STREQ(key, "zz");
  EXPECT_EQ(keys_left(), 0u);
}

TEST_F(FieldEntryTest, StoreIntoAFileThatIsNotOpen) {
  type(std::string("ab") + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(8, 0, &position), 12);
  EXPECT_NE(vt().output().find(":76/12"), std::string::npos);
  EXPECT_EQ(field_entry_state().current, field(8, 1));
  EXPECT_EQ(field_entry_state().last_result, 12);

  // A jump from it goes on although the field's value cannot be shown.
  files_.clear_message();
  type(std::string(";") + kEnter);
  position = 0;
  EXPECT_EQ(enter_fields(8, 0, &position), 0);
  EXPECT_EQ(position, -1);
  EXPECT_TRUE(message_shown(38, 12));
}

TEST_F(FieldEntryTest, HelpNamesTheProgramScreenSourceAndField) {
  double amount = 0.0;
  bind(1, 3, &amount);
  setenv("AHELP", "1", 1);
  // To the amount (third field), F1 there, Esc closes the help; then on
  // through the screen.
  type(std::string(kEnter) + kEnter + xterm_keys::kF1 + xterm_keys::kEsc);
  terminal_.pause();
  type(std::string("5") + kEnter + kEnter + xterm_keys::kF1 + xterm_keys::kEsc);
  terminal_.pause();
  type(std::string(kEnter) + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(1, 0, &position), 0);
  EXPECT_EQ(keys_left(), 0u);
  EXPECT_DOUBLE_EQ(amount, 5.0);
  const std::string& out = vt().output();
  EXPECT_NE(out.find("Program:22:"), std::string::npos);
  EXPECT_NE(out.find("Section:1:"), std::string::npos);
  EXPECT_NE(out.find("Data or Value:V:"), std::string::npos);
  EXPECT_NE(out.find("Data Number:3:"), std::string::npos);
  // The file field names its source 'D' and its field number in the file.
  EXPECT_NE(out.find("Data or Value:D:"), std::string::npos);
  EXPECT_NE(out.find("Data Number:2:"), std::string::npos);
}

// accept_field on the current field: the limits of each value type, the
// conversion, and the store into variables and the field's own cell.
TEST_F(FieldEntryTest, TypeLimitsAndConversions) {
  int16_t i = 0;
  uint8_t y = 0;
  double d = 0.0;
  double up = 0.0;
  double f = 0.0;
  int32_t l = 0;
  char right[7] = "";
  char left[7] = "";
  double narrow = 0.0;
  bind(6, 1, &i);
  bind(6, 2, &y);
  bind(6, 3, &d);
  bind(6, 4, &up);
  bind(6, 5, &f);
  bind(6, 6, &l);
  bind(6, 7, right);
  bind(6, 8, left);
  bind(6, 10, &narrow);
  auto stored = [&](uint16_t var) -> std::string {
    char text[32];
    switch (var) {
      case 1: return std::to_string(i);
      case 2: return std::to_string(y);
      case 3: std::snprintf(text, sizeof text, "%.4f", d); return text;
      case 4: std::snprintf(text, sizeof text, "%.4f", up); return text;
      case 5: std::snprintf(text, sizeof text, "%.4f", f); return text;
      case 6: return std::to_string(l);
      case 7: return right;
      case 8: return left;
      case 10: std::snprintf(text, sizeof text, "%.4f", narrow); return text;
      default: {
        void* cell = nullptr;
        EXPECT_EQ(find_variable_cell('S', 6, var, &cell), 0);
        return static_cast<const char*>(cell);
      }
    }
  };
  struct Case {
    uint16_t var;
    const char* text;
    int16_t result;
    const char* value;  // stored, when accepted
  };
  const Case cases[] = {
      {1, "12", 0, "12"},          {1, "12-", 0, "-12"},        {1, "-32768", 0, "-32768"},
      {1, "32767", 0, "32767"},    {1, "12.5", -1, nullptr},    {1, "40000", -1, nullptr},
      {1, "x1", -1, nullptr},      {1, "", 0, "0"},
      {2, "255", 0, "255"},        {2, "256", -1, nullptr},     {2, "-1", -1, nullptr},
      {2, "1.5", -1, nullptr},
      // Width 10, two decimals, a sign column: -999999.99 to 999999.99.
      {3, "-999999.99", 0, "-999999.9900"}, {3, "1000000", -1, nullptr},
      {3, "1.005", 0, "1.0100"},   {3, "abc", -1, nullptr},
      {4, "2.341", 0, "2.3500"},   // rounding mode 'U'
      {5, "214748.36", 0, "214748.3600"}, {5, "-214748.36", 0, "-214748.3600"},
      {5, "214748.37", -1, nullptr},
      {6, "123456", 0, "123456"},  {6, "-70000", 0, "-70000"},  {6, "abc", -1, nullptr},
      {7, "ab", 0, "    ab"},      {8, "ab", 0, "ab    "},
      // The field's own cell keeps 7 characters and the terminator: a
      // longer text is refused rather than cut.
      {9, "ABCDEFG", 0, "ABCDEFG"}, {9, "ABCDEFGHIJ", -1, nullptr},
      {9, "ABCDEFG   ", 0, "ABCDEFG"},
      // Width 6, two decimals, no sign column: -999.99 to 999.99.
      {10, "999.99", 0, "999.9900"}, {10, "-999.99", 0, "-999.9900"}, {10, "1000", -1, nullptr},
      // A 'C' value goes only into a file, never into a variable.
      {11, "abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.var) + " " + c.text);
    field_entry_state().current = field(6, c.var);
    const std::string before = stored(c.var);
    char text[kFieldTextSize] = {};
    std::strcpy(text, c.text);
    EXPECT_EQ(accept_field(6, text), c.result);
    EXPECT_EQ(field_entry_state().last_result, c.result);
    EXPECT_EQ(stored(c.var), c.value != nullptr ? std::string(c.value) : before);
  }
  field_entry_state().current = field(8, 2);
  char text[kFieldTextSize] = "Jones";
  EXPECT_EQ(accept_field(8, text), 0);
  EXPECT_EQ(file_text(2), "Jones     ");
}

// A whole number is held to what the field's width shows whole, within
// the range of its type.
TEST_F(FieldEntryTest, WholeNumbersMustFitTheirWidth) {
  WholeNumbers v;
  bind_whole_numbers(&v);
  auto stored = [&](uint16_t var) -> int32_t {
    switch (var) {
      case 1: return v.signed4;
      case 2: return v.unsigned4;
      case 3: return v.long4;
      case 4: return v.long12;
      default: return v.int7;
    }
  };
  struct Case {
    uint16_t var;
    const char* text;
    int16_t result;
    int32_t value;  // stored, when accepted
  };
  const Case cases[] = {
      // Width 4 with a sign column: three digits.
      {1, "999", 0, 999}, {1, "-999", 0, -999}, {1, "999-", 0, -999},
      {1, "1234", -1, 0}, {1, "-1000", -1, 0}, {1, "-32768", -1, 0},
      // Width 4 without one: four digits, or a minus and three.
      {2, "9999", 0, 9999}, {2, "-999", 0, -999}, {2, "10000", -1, 0}, {2, "-1000", -1, 0},
      // 'L' alike.
      {3, "999", 0, 999}, {3, "1234", -1, 0}, {3, "-1000", -1, 0},
      // Eleven digits' room: the 32-bit range bounds it.
      {4, "2147483647", 0, 2147483647}, {4, "-2147483648", 0, INT32_MIN},
      {4, "2147483648", -1, 0}, {4, "3000000000", -1, 0}, {4, "-2147483649", -1, 0},
      // Six digits' room: the 16-bit range bounds it.
      {5, "32767", 0, 32767}, {5, "-32768", 0, -32768}, {5, "32768", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.var) + " " + c.text);
    field_entry_state().current = field(12, c.var);
    const int32_t before = stored(c.var);
    char text[kFieldTextSize] = {};
    std::strcpy(text, c.text);
    EXPECT_EQ(accept_field(12, text), c.result);
    EXPECT_EQ(stored(c.var), c.result == 0 ? c.value : before);
  }

  // Typed in, a number too wide is refused with message 62 and the field
  // asked again.
  v.signed4 = 5;
  type(std::string("1234") + kEnter + "12" + kEnter + kEnter + kEnter + kEnter + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(12, 0, &position), 0);
  EXPECT_EQ(v.signed4, 12);
  EXPECT_EQ(not_valid_shown(), 1);
  EXPECT_EQ(keys_left(), 0u);
}

// A value that its field shows only in part (a number with more digits than
// the width has room for) stays as it is when the operator passes through
// the field without typing.
TEST_F(FieldEntryTest, PassingThroughAFieldKeepsWhatItHolds) {
  struct Case {
    const char* name;
    int16_t signed4;
    int32_t long4;
    std::string keys;
  };
  const std::string down = kDown;
  const std::string enter = kEnter;
  const Case cases[] = {
      {"Down through", 1234, 12345, down + down + down + down + down},
      {"Enter through", -32768, -12345, enter + enter + enter + enter + enter},
      {"Down, back with Up, Down again", 1234, 12345,
       down + down + kUp + kUp + down + down + down + down + down},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeNumbers v;
    v.signed4 = c.signed4;
    v.long4 = c.long4;
    bind_whole_numbers(&v);
    type(c.keys);
    int16_t position = 0;
    EXPECT_EQ(enter_fields(12, 0, &position), 0);
    EXPECT_EQ(v.signed4, c.signed4);
    EXPECT_EQ(v.long4, c.long4);
    EXPECT_EQ(not_valid_shown(), 0);
    EXPECT_EQ(keys_left(), 0u);
  }
}

// An amount wider than its field (4444.00 in a width of 6) is unchanged
// while the operator does not type in it: Up, Down and Enter all leave it.
TEST_F(FieldEntryTest, AnAmountWiderThanItsFieldCanBeLeft) {
  int16_t before = 1;
  double amount = 4444.0;
  int16_t after = 3;
  bind(13, 1, &before);
  bind(13, 2, &amount);
  bind(13, 3, &after);
  // Down from the amount, Up back to it, Up to the first field, Enter to
  // the amount again, Enter on, Enter out.
  type(std::string(kEnter) + kDown + kUp + kUp + kEnter + kEnter + kEnter);
  int16_t position = 0;
  EXPECT_EQ(enter_fields(13, 0, &position), 0);
  EXPECT_EQ(amount, 4444.0);
  EXPECT_EQ(not_valid_shown(), 0);
  EXPECT_EQ(keys_left(), 0u);

  // A value typed there is checked against the width as always.
  type(std::string(kEnter) + "4444" + kEnter + "44.5" + kEnter + kEnter);
  position = 0;
  EXPECT_EQ(enter_fields(13, 0, &position), 0);
  EXPECT_EQ(amount, 44.5);
  EXPECT_EQ(not_valid_shown(), 1);
  EXPECT_EQ(keys_left(), 0u);
}

// check_field on the current field by its check entry; a key check
// completes the text to the key found.
TEST_F(FieldEntryTest, FieldChecks) {
  add_record("ALPHA ");
  add_record("ALPINE");
  struct Case {
    uint16_t var;
    const char* text;
    int16_t result;
    const char* after;  // the text after the check
  };
  const Case cases[] = {
      // Range 1 to 9 of a number.
      {1, "5", 0, "5"}, {1, "0", -1, "0"}, {1, "10", -1, "10"}, {1, "x", -1, "x"},
      // List A|B|C|.
      {2, "B", 0, "B"}, {2, "A", 0, "A"}, {2, "C", 0, "C"}, {2, "b", -1, "b"}, {2, "BC", -1, "BC"},
      {2, "", -1, ""},
      // Key of the primary index: a prefix is completed to the first key
      // that starts with it.
      {3, "ALPI", 0, "ALPINE"}, {3, "ALP", 0, "ALPHA "}, {3, "BETA", -1, "BETA"},
      {3, "  ", -1, "  "},
      // ... cut to a narrower field.
      {11, "AL", 0, "ALPH"}, {11, "ALPI", 0, "ALPI"},
      // Record number in use; '2' refuses 0, 'D' accepts it.
      {4, "1", 0, "1"}, {4, "0", -1, "0"}, {4, "5", -1, "5"}, {4, "x", -1, "x"},
      {5, "0", 0, "0"}, {5, "2", 0, "2"}, {5, "5", -1, "5"},
      // A checked date must not be empty.
      {6, "00/00/00", -1, "00/00/00"}, {6, "12/31/95", 0, "12/31/95"},
      // Texts in byte order from B to M.
      {7, "B", 0, "B"}, {7, "M", 0, "M"}, {7, "A", -1, "A"}, {7, "MA", -1, "MA"},
      // A key check of a file that is not open passes everything.
      {8, "", 0, ""}, {8, "ANY", 0, "ANY"},
      // A list of five whose items end after two (a zero byte after a '|').
      {9, "B", 0, "B"}, {9, "C", -1, "C"},
      // A field that is not checked.
      {10, "50", 0, "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.var) + " '" + c.text + "'");
    field_entry_state().current = field(4, c.var);
    char text[kFieldTextSize] = {};
    std::strcpy(text, c.text);
    EXPECT_EQ(check_field(4, text), c.result);
    EXPECT_STREQ(text, c.after);
  }

  // The completed key is what is stored.
  char key[7] = "";
  bind(4, 3, key);
  field_entry_state().current = field(4, 3);
  char typed[kFieldTextSize] = "ALPI";
  EXPECT_EQ(accept_field(4, typed), 0);
  EXPECT_STREQ(key, "ALPINE");
}

TEST_F(FieldEntryTest, TypedDatesAreNormalised) {
  struct Case {
    const char* today;
    const char* typed;
    const char* date;
  };
  const Case cases[] = {
      {"06/15/95", "1231", "12/31/95"},   {"06.15.05", "1231", "12.31.05"},
      {"06/15/95", ".", "06/15/95"},      {"06.15.05", ".", "06.15.05"},
      {"06/15/95", "12/25", "12/25/95"},  {"06/15/95", "12.25", "12.25.95"},
      {"06.15.05", "123188", "12.31.88"}, {"06/15/95", "123188", "12/31/88"},
      {"06/15/95", "12/31/99", "12/31/99"}, {"06/15/95", "01.02.03", "01.02.03"},
      {"06/15/95", "02/30/88", "00/00/00"}, {"06/15/95", "13/01/95", "00/00/00"},
      {"06/15/95", "00/10/95", "00/00/00"}, {"06/15/95", "04/31/95", "00/00/00"},
      {"06/15/95", "02/29/00", "02/29/00"}, {"06/15/95", "02.29.00", "00/00/00"},
      {"06/15/95", "02.29.04", "02.29.04"}, {"06.15.00", "0229", "00/00/00"},
      {"06/15/95", "02/29/95", "00/00/00"}, {"06/15/95", "1", "00/00/00"},
      {"06/15/95", "1231951", "00/00/00"}, {"06/15/95", "ab/cd/ef", "00/00/00"},
      {"06/15/95", "", "00/00/00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " " + c.typed);
    set_working_date(c.today);
    std::strcpy(format_state().field_text, c.typed);
    normalise_date();
    EXPECT_STREQ(format_state().field_text, c.date);
  }

  // Through a date field: an unchecked one stores day 0 for no date, a
  // checked one refuses it.
  double date = 1.0;
  bind(1, 4, &date);
  field_entry_state().current = field(1, 4);
  set_working_date("06.15.05");
  char text[kFieldTextSize] = "0704";
  EXPECT_EQ(accept_field(1, text), 0);
  EXPECT_EQ(date, static_cast<double>(parse_date("07.04.05")));
  std::strcpy(text, "02/30/88");
  EXPECT_EQ(accept_field(1, text), 0);
  EXPECT_EQ(date, 0.0);
  field_entry_state().current = field(4, 6);
  std::strcpy(text, "02/30/88");
  EXPECT_EQ(accept_field(4, text), -1);
}

TEST_F(FieldEntryTest, MovementPrimitives) {
  // last_field from the first field of screen 2 is its fifth (the third is
  // skipped, the fifth is not); next_field counts enterable fields only.
  field_entry_state().current = field(2, 1);
  last_field(2);
  EXPECT_EQ(field_entry_state().current, field(2, 5));

  field_entry_state().current = field(2, 3);
  EXPECT_TRUE(field_skipped());
  field_entry_state().current = field(2, 2);
  EXPECT_FALSE(field_skipped());
  int16_t position = 2;
  EXPECT_EQ(next_field(2, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(field_entry_state().current, field(2, 5));

  // Past the last field: -1, the position counted down once more.
  position = 1;
  EXPECT_EQ(next_field(2, &position), -1);
  EXPECT_EQ(position, 0);

  // A screen whose only field is skipped is left at once, from either end;
  // last_field stays on it rather than stepping before the screen.
  for (const int16_t start : {int16_t{0}, int16_t{-2}}) {
    position = start;
    EXPECT_EQ(enter_fields(10, 0, &position), 0);
  }
  field_entry_state().current = field(10, 1);
  last_field(10);
  EXPECT_EQ(field_entry_state().current, field(10, 1));

  // A screen without fields: locate_fields reports it, entry gives 0.
  position = 0;
  EXPECT_EQ(enter_fields(30, 0, &position), 0);
  EXPECT_TRUE(message_shown(59, 42));
}

}  // namespace
