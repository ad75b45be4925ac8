// The select window on the virtual terminal: the list of a key index or of
// record numbers, paging with its wrap-round at both ends, the typed search,
// taking an entry, backing out, the checks of the window's entry and its
// files, an empty list, records other stations hold, and the record buffer
// that the list reads through being given back as it was.
#include "forms/select_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile_fixture.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "forms/windows.h"
#include "message_line.h"
#include "scripted_terminal.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/screen_internal.h"
#include "test_identity.h"

namespace {

using xterm_keys::kBackspace;
using xterm_keys::kDown;
using xterm_keys::kEnter;
using xterm_keys::kEsc;
using xterm_keys::kUp;

// With a 6-character field and a 20-character descriptive field the window
// is 33 columns wide, at row 5, column 24: list line i on screen row 5 + i,
// its key from column 26, its descriptive text from column 36.
constexpr int kLeft = 24;
constexpr int kKeyColumn = kLeft + 2;
constexpr int kDescriptionColumn = kLeft + 12;
constexpr int kSearchRow = 15;
constexpr int kSearchColumn = kLeft + 9;

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The keys of the seven lines, "" for a blank line, and the marked line.
std::vector<std::string> keys_shown(const ScreenGrid& s, int width = 6) {
  std::vector<std::string> keys;
  for (int line = 1; line <= 7; ++line) keys.push_back(trimmed(s.text(5 + line, kKeyColumn, width)));
  return keys;
}
int marked_line(const ScreenGrid& s) {
  int marked = 0;
  for (int line = 1; line <= 7; ++line) {
    if (s.attribute(5 + line, kKeyColumn) == 32) {
      EXPECT_EQ(marked, 0) << "two lines marked";
      marked = line;
    }
  }
  return marked;
}
std::string search_text(const ScreenGrid& s) { return trimmed(s.text(kSearchRow, kSearchColumn, 6)); }

using Keys = std::vector<std::string>;

// File 1 of module QXPR: the control record's field 3 is the header's
// highest record in use; data records hold a code (field 1, the key of
// index file 2) and a name (field 2).
class SelectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    screen_state().recording = 1;
    set_message_pending(false);
    set_test_identity("QXPR", "01", "1.00", 22);

    DataFileSpec data;
    data.record_length = 32;
    data.capacity = 30;
    data.fields = {FieldSpec{1, kControlRecordType, 'Y', 12}, FieldSpec{3, kControlRecordType, 'L', 4},
                   FieldSpec{1, kDataRecordType, 'T', 6, 'S'}, FieldSpec{2, kDataRecordType, 'T', 20}};
    data.keys = {KeySpec{2, kSecondaryKey}};
    data_spec_ = data;
    data_ = files_.create_data_file(data);
    ASSERT_GE(data_, 0);
    IndexFileSpec index;
    index.file_number = 2;
    index.key_fields = {FieldSpec{1, 1, 'T', 6}};
    index_ = files_.create_index_file(index);
    ASSERT_GE(index_, 0);

    table_.assign(3, ScreenEntry{});
    ScreenEntry& field = table_[0];
    field.bytes[screen_entry::kScreen] = 1;
    field.bytes[screen_entry::kKind] = kEntryField;
    field.bytes[screen_entry::kRow] = 3;
    field.bytes[screen_entry::kColumn] = 20;
    put_be16(field.bytes + screen_entry::kFieldNumber, 1);
    std::memcpy(field.bytes + screen_entry::kModuleCode, "QXPR", 4);
    field.bytes[screen_entry::kFileNumber] = 1;
    field.bytes[screen_entry::kRecordType] = kDataRecordType;
    field.bytes[screen_entry::kSource] = 'D';
    field.bytes[screen_entry::kWidth] = 6;
    field.bytes[screen_entry::kValueType] = 'T';
    ScreenEntry& select = table_[1];
    select.bytes[screen_entry::kScreen] = 1;
    select.bytes[screen_entry::kKind] = kEntrySelect;
    select.bytes[screen_entry::kRow] = 3;
    select.bytes[screen_entry::kColumn] = 20;
    put_be16(select.bytes + 8, 1);   // key field
    put_be16(select.bytes + 10, 2);  // descriptive field
    select.bytes[17] = 1;            // data file
    select.bytes[18] = 2;            // its index
    std::memset(table_[2].bytes, 0xFF, sizeof table_[2].bytes);
  }
  void TearDown() override {
    files_.close_all();
    install_terminal_device(nullptr);
  }

  ScreenEntry* field() { return &table_[0]; }
  uint8_t* select_bytes() { return table_[1].bytes; }
  // A list by record number: no index.
  void by_record_number(uint8_t width) {
    select_bytes()[18] = 0;
    put_be16(select_bytes() + 8, 0);
    field()->bytes[screen_entry::kWidth] = width;
  }

  int32_t add(const std::string& code) {
    files_.set_field(data_, 1, code);
    files_.set_field(data_, 2, "Name " + trimmed(code));
    int32_t record = 0;
    EXPECT_EQ(record_io(kDataRecordType, &record, data_, 'A'), 0);
    return record;
  }
  void add_codes(const char* prefix, int first, int last) {
    for (int i = first; i <= last; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%s%02d", prefix, i);
      add(code);
    }
  }
  void remove(int32_t record) {
    ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
    ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeDelete), 0);
  }

  // Runs mode 1 from a field holding start; *taken receives the text.
  int16_t open(const std::string& start, std::string* taken = nullptr) {
    char text[16] = {};
    std::snprintf(text, sizeof text, "%s", start.c_str());
    const int16_t result = select_window(field(), text, 1);
    if (taken != nullptr) *taken = text;
    EXPECT_EQ(keys().left(), 0u);
    EXPECT_EQ(screen_state().window_level, 0);
    return result;
  }

  // A message pending on row 23 that shows "site/code".
  bool message_shown(int site, int code) { return ::message_shown(keys().screen(), site, code); }
  void clear_message() { ::clear_message(); }
  // Deletes every record of the data file.
  void empty_file() {
    for (int32_t r = 1; r <= data_spec_.capacity; ++r) {
      if (record_in_use(r, data_) == record_status::kRecordInUse) remove(r);
    }
  }

  ScriptedKeys& keys() { return *keys_; }
  void press(const std::string& k) { keys().press(k); }
  void snap() { keys().snapshot(); }
  const ScreenGrid& shot(size_t i) { return keys().shot(i); }

  std::unique_ptr<ScriptedKeys> keys_;
  DatafileFixture files_;
  DataFileSpec data_spec_;
  int16_t data_ = -1;
  int16_t index_ = -1;
  std::vector<ScreenEntry> table_;
};

TEST_F(SelectWindowTest, PagesDownAndUpWrapRoundAtBothEnds) {
  add_codes("K", 1, 10);
  snap();  // 0: the first page
  for (int i = 0; i < 6; ++i) press(kDown);
  snap();  // 1: the mark on line 7
  press(kDown);
  snap();  // 2: the next page
  press(std::string(kDown) + kDown + kDown);
  snap();  // 3: Down on the last line of the last page: the first page
  press(kUp);
  snap();  // 4: Up on line 1 of the first page: the last page
  press(kUp);
  snap();  // 5
  press(kEnter);
  std::string taken;
  EXPECT_EQ(open("", &taken), 0);
  EXPECT_EQ(taken, "K09   ");  // the key text in the field width

  const Keys first = {"K01", "K02", "K03", "K04", "K05", "K06", "K07"};
  EXPECT_EQ(keys_shown(shot(0)), first);
  EXPECT_EQ(marked_line(shot(0)), 1);
  EXPECT_EQ(search_text(shot(0)), "K01");
  EXPECT_EQ(trimmed(shot(0).text(6, kDescriptionColumn, 20)), "Name K01");
  EXPECT_EQ(shot(0).text(6, kKeyColumn + 6, 1), "|");
  EXPECT_EQ(shot(0).attribute(6, kDescriptionColumn), 32);
  EXPECT_EQ(shot(0).attribute(7, kDescriptionColumn), 16);
  EXPECT_EQ(shot(0).text(13, kLeft, 34), "|" + std::string(32, '-') + "|");
  EXPECT_EQ(trimmed(shot(0).text(14, kLeft + 1, 32)), "Up/Dn  <RTN>=Select <ESC>=Quit");
  EXPECT_EQ(shot(0).text(15, kLeft + 2, 7), "Select:");
  EXPECT_EQ(marked_line(shot(1)), 7);
  EXPECT_EQ(search_text(shot(1)), "K07");
  EXPECT_EQ(keys_shown(shot(2)), (Keys{"K08", "K09", "K10", "", "", "", ""}));
  EXPECT_EQ(shot(2).text(9, kLeft + 1, 32), std::string(7, ' ') + "|" + std::string(24, ' '));
  EXPECT_EQ(marked_line(shot(2)), 1);
  EXPECT_EQ(keys_shown(shot(3)), first);
  EXPECT_EQ(marked_line(shot(3)), 1);
  EXPECT_EQ(keys_shown(shot(4)), (Keys{"K04", "K05", "K06", "K07", "K08", "K09", "K10"}));
  EXPECT_EQ(marked_line(shot(4)), 7);
  EXPECT_EQ(marked_line(shot(5)), 6);
}

TEST_F(SelectWindowTest, UpWithFewerThanAPageBeforeShowsTheFirstPage) {
  add_codes("K", 1, 10);
  press("K04");
  snap();  // 0
  press(kUp);
  snap();  // 1: the first page, the entry above the old line 1 marked
  press(kEnter);
  std::string taken;
  EXPECT_EQ(open("", &taken), 0);
  EXPECT_EQ(taken, "K03   ");  // the key text in the field width
  EXPECT_EQ(keys_shown(shot(0)), (Keys{"K04", "K05", "K06", "K07", "K08", "K09", "K10"}));
  EXPECT_EQ(search_text(shot(0)), "K04");
  EXPECT_EQ(keys_shown(shot(1)), (Keys{"K01", "K02", "K03", "K04", "K05", "K06", "K07"}));
  EXPECT_EQ(marked_line(shot(1)), 3);
}

TEST_F(SelectWindowTest, TypedSearchRestartsTheList) {
  add_codes("A", 1, 2);
  add_codes("K", 1, 10);
  struct Case {
    std::string typed;
    std::string first_key;  // line 1 afterwards
    std::string search;     // row 10 shows it
    int typed_count;        // the cursor stands after what was typed
  };
  const Case cases[] = {
      {"K05", "K05", "K05", 3},
      {"K1", "K10", "K1", 2},
      {"K", "K01", "K", 1},
      {"K05x", "K06", "K05x", 4},
      {"Z", "A01", "Z", 1},  // beyond the last key: from the first
      {"K050000", "K06", "K05000", 6},  // no longer than the field
      {std::string("K05") + kBackspace, "K01", "K0", 2},
      // Emptied, the search text is the current line's key again.
      {std::string("K05") + kBackspace + kBackspace + kBackspace, "K01", "K01", 0},
      {std::string(kDown) + kBackspace, "A01", "A02", 0},  // nothing typed: nothing to drop
      {"\x01K07", "K07", "K07", 3},  // control characters are ignored
  };
  for (const Case& c : cases) {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    press(c.typed);
    snap();
    press(kEsc);
    keys().pause();
    EXPECT_EQ(open(""), 45) << c.typed;
    ASSERT_EQ(keys().shots().size(), 1u);
    EXPECT_EQ(keys_shown(shot(0))[0], c.first_key) << c.typed;
    EXPECT_EQ(search_text(shot(0)), c.search) << c.typed;
    EXPECT_EQ(marked_line(shot(0)), c.typed == std::string(kDown) + kBackspace ? 2 : 1) << c.typed;
    EXPECT_EQ(shot(0).cursor_row(), kSearchRow) << c.typed;
    EXPECT_EQ(shot(0).cursor_column(), kSearchColumn + c.typed_count) << c.typed;
  }
}

TEST_F(SelectWindowTest, StartsAtTheFieldsTextAndBacksOut) {
  add_codes("K", 1, 10);
  struct Case {
    const char* start;
    const char* first_key;
  };
  const Case cases[] = {
      {"K05   ", "K05"},
      {"K055", "K06"},
      {"ZZ", "K01"},  // nothing at or after it: from the beginning
      {"", "K01"},
  };
  for (const Case& c : cases) {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    snap();
    press(xterm_keys::kTab);
    std::string taken;
    EXPECT_EQ(open(c.start, &taken), 45) << c.start;
    EXPECT_EQ(taken, c.start) << "backing out leaves the text";
    EXPECT_EQ(keys_shown(shot(0))[0], c.first_key) << c.start;
  }
}

TEST_F(SelectWindowTest, RecordNumberListTakesDigitsOnly) {
  by_record_number(4);
  for (int i = 1; i <= 20; ++i) add("R" + std::to_string(i));
  remove(3);
  remove(16);
  snap();  // 0
  press("x15");
  snap();  // 1: typing 15 lists 15 onward; x is not a digit
  press(kUp);
  snap();  // 2: the seven records in use before 15
  press("0");
  snap();  // 3: record 0 and on: from the first
  press(std::string(kBackspace) + kBackspace + kBackspace);
  press(kUp);
  snap();  // 4: Up on line 1 of the first page: the last page
  press(kEnter);
  std::string taken;
  EXPECT_EQ(open("", &taken), 0);
  EXPECT_EQ(taken, "20  ");
  EXPECT_EQ(keys_shown(shot(0), 4), (Keys{"1", "2", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(keys_shown(shot(1), 4), (Keys{"15", "17", "18", "19", "20", "", ""}));
  EXPECT_EQ(search_text(shot(1)), "15");
  EXPECT_EQ(keys_shown(shot(2), 4), (Keys{"8", "9", "10", "11", "12", "13", "14"}));
  EXPECT_EQ(marked_line(shot(2)), 7);
  EXPECT_EQ(keys_shown(shot(3), 4)[0], "1");
  EXPECT_EQ(keys_shown(shot(4), 4), (Keys{"13", "14", "15", "17", "18", "19", "20"}));
  EXPECT_EQ(marked_line(shot(4)), 7);

  // From a field holding a record number in use, the list starts there; a
  // free record starts it at the beginning.
  for (const auto& [start, first] : {std::pair{"5", "5"}, std::pair{"16", "1"}, std::pair{"0", "1"}}) {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    snap();
    press(kEnter);
    std::string taken;
    EXPECT_EQ(open(start, &taken), 0);
    EXPECT_EQ(trimmed(taken), first);
    EXPECT_EQ(keys_shown(shot(0), 4)[0], first);
  }
}

TEST_F(SelectWindowTest, RightJustifiedKeysComeBackWithoutLeadingSpaces) {
  select_bytes()[19] = 'R';
  for (const char* code : {"    K1", "    K2", "    K3", "   K10"}) add(code);
  press("K2");
  snap();
  press(kEnter);
  std::string taken;
  EXPECT_EQ(open("", &taken), 0);
  EXPECT_EQ(taken, "K2");
  EXPECT_EQ(keys_shown(shot(0)), (Keys{"K2", "K3", "K10", "", "", "", ""}));

  keys_ = std::make_unique<ScriptedKeys>();
  install_terminal_device(keys_.get());
  press(kEnter);
  EXPECT_EQ(open("K3", &taken), 0);
  EXPECT_EQ(taken, "K3");
}

TEST_F(SelectWindowTest, ChecksOfTheEntryAndItsFiles) {
  struct Case {
    const char* what;
    int offset;  // byte of the select entry changed, -1 none
    int value;
    int message;
  };
  const Case cases[] = {
      {"no select entry", 1, kEntryCheck, 36},
      {"data file not open", 17, 9, 12},
      {"no data file", 17, 0, 12},
      {"index file not open", 18, 7, 12},
      {"descriptive field missing", 11, 9, 35},
      {"key field missing", 9, 9, 35},
      {"key field by its absolute value", 8, 0xFF, 0},  // -1
  };
  const std::vector<ScreenEntry> original = table_;
  for (const Case& c : cases) {
    table_ = original;
    if (c.offset == 8) {
      put_be16(select_bytes() + 8, static_cast<uint16_t>(-1));
    } else {
      table_[1].bytes[c.offset] = static_cast<uint8_t>(c.value);
    }
    EXPECT_EQ(select_window(field(), std::span<char>(), 0), c.message == 0 ? 0 : 45) << c.what;
    EXPECT_FALSE(message_pending()) << c.what << ": the probe shows nothing";
    if (c.message == 0) continue;
    char text[8] = "K01";
    EXPECT_EQ(select_window(field(), text, 1), 45) << c.what;
    EXPECT_TRUE(message_shown(152, c.message)) << c.what << ": " << keys().row(kMessageRow);
    EXPECT_STREQ(text, "K01");
    EXPECT_EQ(screen_state().window_level, 0);
    clear_message();
  }
  table_ = original;
  // A blank module code takes the field's.
  EXPECT_EQ(select_window(field(), std::span<char>(), 0), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(select_bytes() + 12), "QXPR");
}

TEST_F(SelectWindowTest, NoWindowLeft) {
  add_codes("K", 1, 3);
  for (int i = 0; i < kMaxWindowLevel; ++i) ASSERT_EQ(open_window(0, 0, 3, 3, 0), 0);
  char text[8] = "K01";
  EXPECT_EQ(select_window(field(), text, 1), 45);
  // Message 84 goes to a window too, for which there is no room either; it
  // is still reported.
  EXPECT_TRUE(message_pending());
  EXPECT_EQ(screen_state().window_level, kMaxWindowLevel);
  EXPECT_STREQ(text, "K01");
}

TEST_F(SelectWindowTest, NothingToListShowsNoDataAfterOneRound) {
  struct Case {
    const char* what;
    const char* start;
    bool by_record;
  };
  const Case cases[] = {
      {"empty file", "", false},
      {"all records deleted, from a text", "K05", false},
      {"all records held by another station, from a text", "K02", false},
      {"record numbers, all deleted, from a number", "2", true},
      {"record numbers, all held elsewhere", "", true},
  };
  // Another station: the same file through a handle of its own.
  const int16_t other = files_.open_data_file(data_spec_);
  ASSERT_GT(other, data_);
  const std::vector<ScreenEntry> original = table_;
  for (const Case& c : cases) {
    table_ = original;
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    empty_file();
    if (c.by_record) by_record_number(4);
    const std::string what = c.what;
    const bool held = what.find("held") != std::string::npos;
    if (what != "empty file") {
      for (int i = 1; i <= 4; ++i) add("K0" + std::to_string(i));
      if (held) {
        for (int32_t r = 1; r <= 4; ++r) ASSERT_EQ(lock_record(r, other), 0);
      } else {
        for (int32_t r = 1; r <= 4; ++r) remove(r);
      }
    }
    snap();
    press("x");
    std::string taken;
    EXPECT_EQ(open(c.start, &taken), 45) << c.what;
    EXPECT_EQ(taken, c.start);
    ASSERT_EQ(keys().shots().size(), 1u) << c.what;
    EXPECT_EQ(shot(0).text(9, kLeft + 7, 18), "No Data To Display") << c.what;
    EXPECT_EQ(shot(0).attribute(9, kLeft + 7), 2);
    if (held) {
      for (int32_t r = 1; r <= 4; ++r) unlock_record(r, other);
    }
  }
}

TEST_F(SelectWindowTest, RecordsHeldByAnotherStationAreLeftOut) {
  add_codes("K", 1, 9);
  const int16_t other = files_.open_data_file(data_spec_);
  ASSERT_GT(other, data_);
  ASSERT_EQ(lock_record(2, other), 0);
  snap();
  press(kEsc);
  keys().pause();
  EXPECT_EQ(open(""), 45);
  EXPECT_EQ(keys_shown(shot(0)), (Keys{"K01", "K03", "K04", "K05", "K06", "K07", "K08"}));
  // The window held no lock: the other station's lock is its own, and
  // every other record can be locked.
  for (int32_t r = 1; r <= 9; ++r) {
    if (r != 2) {
      EXPECT_EQ(lock_record(r, other), 0) << r;
    }
  }
}

TEST_F(SelectWindowTest, RecordBufferAndChangedFlagsComeBackAsTheyWere) {
  add_codes("K", 1, 9);
  // The program has read K05 and changed its key: its next put must re-key.
  int32_t record = 5;
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModeGet), 0);
  files_.set_field(data_, 1, "NEW");
  FieldEntry* key = files_.field(data_, 1);
  ASSERT_EQ(key->changed, kChangedYes);
  const uint8_t* buffer = files_.record_buffer(data_);
  const uint16_t size = heap_size(buffer);
  const std::vector<uint8_t> before(buffer, buffer + size);

  for (const char* keys_typed : {"\x1b[B\x1b[B\r", "\x1b[B\x1b"}) {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    press(keys_typed);
    if (keys_typed[std::strlen(keys_typed) - 1] == '\x1b') keys().pause();
    open("");
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), before);
    EXPECT_EQ(key->changed, kChangedYes);
  }
  ASSERT_EQ(record_io(kDataRecordType, &record, data_, kModePut), 0);
  char found[12] = "NEW";
  EXPECT_EQ(find_key(std::span<uint8_t>(reinterpret_cast<uint8_t*>(found), 10), 3, kFindAtOrAfter,
                     index_),
            5);
}

TEST_F(SelectWindowTest, TypingAheadStopsTheDrawing) {
  add_codes("A", 1, 3);
  add_codes("K", 1, 10);
  for (const bool ahead : {false, true}) {
    keys_ = std::make_unique<ScriptedKeys>();
    install_terminal_device(keys_.get());
    keys().typing_ahead(ahead);
    keys().pause();
    press("K08");
    keys().pause();
    snap();
    press(kEnter);
    std::string taken;
    EXPECT_EQ(open("", &taken), 0);
    EXPECT_EQ(taken, "K08   ");  // the key text in the field width
    // K05 is only on the pages of K and K0, which are typed over.
    EXPECT_EQ(keys().output().find("Name K05") != std::string::npos, !ahead) << ahead;
    // The page of K08 is complete before the next key is read.
    EXPECT_EQ(keys_shown(shot(0)), (Keys{"K08", "K09", "K10", "", "", "", ""})) << ahead;
    EXPECT_EQ(trimmed(shot(0).text(8, kDescriptionColumn, 20)), "Name K10") << ahead;
    EXPECT_EQ(marked_line(shot(0)), 1) << ahead;
  }
}

}  // namespace
