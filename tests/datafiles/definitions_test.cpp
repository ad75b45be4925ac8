// The definitions loader and the field conversions, on a module of three
// files (a data file with a primary and a secondary key, and its two index
// files) written from a readable description.
#include "datafiles/definitions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "control/dispatcher.h"
#include "datafiles/key_index.h"
#include "datafiles/path_table.h"
#include "datafiles/record_file.h"
#include "forms/messages.h"
#include "module_fixture.h"
#include "record_image.h"
#include "system/bytes.h"
#include "system/heap.h"
#include "system/os_call_count.h"
#include "system/process_context.h"

namespace {

std::string bytes_of(const FieldEntry* field) {
  return std::string(reinterpret_cast<const char*>(field_bytes(*field)), field->length);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// The key value of the secondary index for text at record r.
std::vector<uint8_t> secondary_key(const std::string& text, int32_t r) {
  std::vector<uint8_t> key(14, ' ');
  std::memcpy(key.data(), text.data(), text.size());
  put_be32(key.data() + 10, static_cast<uint32_t>(r));
  return key;
}

TEST(DefinitionsTest, OpensTheModuleAndLaysOutItsFields) {
  ModuleFixture module;
  ASSERT_EQ(module.open_module(), 0);
  ASSERT_GE(module.data, 0);
  ASSERT_GE(module.primary, 0);
  ASSERT_GE(module.secondary, 0);
  EXPECT_FALSE(message_pending());

  const OpenFileEntry* entry = open_file_entry(module.data);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->record_length, 64);
  EXPECT_EQ(entry->file_number, 1);
  EXPECT_STREQ(entry->module_code, "QXPR");
  EXPECT_STREQ(entry->company_code, "01");
  EXPECT_EQ(entry->file_kind, 'M');
  EXPECT_EQ(entry->keys[0].index_file, 2);
  EXPECT_EQ(entry->keys[0].kind, 'P');
  EXPECT_EQ(entry->keys[1].index_file, 3);
  EXPECT_EQ(entry->keys[1].kind, 'S');
  EXPECT_EQ(entry->keys[2].index_file, 0);
  EXPECT_STREQ(file_name(module.data), "QXPR0101.DAT");
  EXPECT_STREQ(file_name(module.secondary), "QXPR0103.DAT");

  // Both record types start at the beginning of the one record buffer; the
  // data record's fields follow each other in descriptor order, and the key
  // fields' old values lie behind the record.
  const uint8_t* start = field_bytes(*find_field_entry(2, 0, module.data));
  EXPECT_EQ(field_bytes(*find_field_entry(1, 0, module.data)), start);
  struct Layout {
    int16_t record_type;
    uint16_t field;
    int offset;
    int old_offset;  // -1 none
    char changed;
  };
  const Layout layout[] = {
      {1, 1, 0, -1, 'X'},  {1, 2, 16, -1, 'X'}, {2, 1, 0, 64, 'P'}, {2, 2, 6, 70, 'N'},
      {2, 3, 16, -1, 'X'}, {2, 4, 24, -1, 'X'}, {2, 5, 28, -1, 'X'}, {2, 6, 30, -1, 'X'},
      {2, 7, 34, -1, 'X'}, {2, 8, 38, -1, 'X'},
  };
  for (const Layout& l : layout) {
    SCOPED_TRACE(testing::Message() << "record type " << l.record_type << " field " << l.field);
    const FieldEntry* field = find_field_entry(l.record_type, l.field, module.data);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field_bytes(*field) - start, l.offset);
    if (l.old_offset < 0) {
      EXPECT_EQ(field_old_value(*field), nullptr);
    } else {
      EXPECT_EQ(field_old_value(*field) - start, l.old_offset);
    }
    EXPECT_EQ(field->changed, l.changed);
  }
  EXPECT_EQ(find_field_entry(2, 9, module.data), nullptr);

  // An index file has a field list naming the key's field, and no buffer.
  const FieldEntry* key_field = find_field_entry(1, 0, module.secondary);
  ASSERT_NE(key_field, nullptr);
  EXPECT_EQ(key_field->field_number, 2);
  EXPECT_EQ(key_field->length, 10);
  EXPECT_EQ(field_bytes(*key_field), nullptr);
}

TEST(DefinitionsTest, StoresAndFetchesEveryStorageType) {
  ModuleFixture module;
  ASSERT_EQ(module.open_module(), 0);

  struct Case {
    const char* name;
    uint16_t field;
    char type;          // of the variable: 'T' text, 'D' double, 'I', 'L' integers, 'Y' raw
    std::string text;   // 'T' and 'Y' values
    double real;        // 'D' and 'F' values
    int32_t integer;    // 'I', 'J' and 'L' values
    std::string stored; // the record bytes in hex
    std::string fetched_text;
    double fetched_real;
  };
  double d = 1.23456;
  uint8_t expected_double[8];
  d = 1.2346;
  std::memcpy(expected_double, &d, 8);
  const std::string double_hex = hex(std::string(reinterpret_cast<char*>(expected_double), 8));
  const Case cases[] = {
      {"text padded with spaces", 1, 'T', "AB", 0, 0, "414220202020", "AB    ", 0},
      {"text cut at its length", 1, 'T', "ABCDEFGH", 0, 0, "414243444546", "ABCDEF", 0},
      {"double rounded to four decimals", 3, 'D', "", 1.23456, 0, double_hex, "", 1.2346},
      {"fixed amount with four decimals", 4, 'D', "", 12.34567, 0, "0001E241", "", 12.3457},
      {"negative fixed amount", 4, 'D', "", -12.34567, 0, "FFFE1DBF", "", -12.3457},
      {"a fixed amount that rounds to nothing", 4, 'D', "", -0.00004, 0, "00000000", "", 0},
      {"fixed amount just below a cent", 4, 'D', "", 0.00995, 0, "00000064", "", 0.01},
      {"short integer", 5, 'I', "", 0, -2, "FFFE", "", 0},
      {"day number", 6, 'L', "", 0, 35000, "000088B8", "", 0},
      {"long integer", 7, 'L', "", 0, -100000, "FFFE7960", "", 0},
      {"raw bytes", 8, 'Y', "", 0, 0, "610063", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int16_t result = 0;
    if (c.type == 'T') {
      result = store_field(2, c.field, c.text.c_str(), module.data);
    } else if (c.type == 'D') {
      result = store_field(2, c.field, &c.real, module.data);
    } else if (c.type == 'I') {
      const int16_t value = static_cast<int16_t>(c.integer);
      result = store_field(2, c.field, &value, module.data);
    } else if (c.type == 'L') {
      result = store_field(2, c.field, &c.integer, module.data);
    } else {
      const char raw[3] = {'a', 0, 'c'};
      result = store_field(2, c.field, raw, module.data);
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(hex(bytes_of(find_field_entry(2, c.field, module.data))), c.stored);

    if (c.type == 'T') {
      char text[16];
      std::memset(text, '*', sizeof text);
      ASSERT_EQ(fetch_field(2, c.field, text, module.data), 0);
      EXPECT_EQ(std::string(text, 7), c.fetched_text + std::string(1, '\0'));
    } else if (c.type == 'D') {
      double value = -1;
      ASSERT_EQ(fetch_field(2, c.field, &value, module.data), 0);
      EXPECT_DOUBLE_EQ(value, c.fetched_real);
    } else if (c.type == 'I') {
      int16_t value = 0;
      ASSERT_EQ(fetch_field(2, c.field, &value, module.data), 0);
      EXPECT_EQ(value, c.integer);
    } else if (c.type == 'L') {
      int32_t value = 0;
      ASSERT_EQ(fetch_field(2, c.field, &value, module.data), 0);
      EXPECT_EQ(value, c.integer);
    } else {
      char raw[3] = {};
      ASSERT_EQ(fetch_field(2, c.field, raw, module.data), 0);
      EXPECT_EQ(std::string(raw, 3), std::string("a\0c", 3));
    }
  }
  EXPECT_FALSE(message_pending());

  // A field the file does not have is reported with the file's name and
  // changes nothing.
  module.window_messages({35});
  module.terminal().type("\r\r");
  const std::string before = bytes_of(find_field_entry(2, 0, module.data));
  double value = 5;
  EXPECT_EQ(store_field(2, 9, &value, module.data), 35);
  EXPECT_TRUE(module.window_shown(70, 35, "QXPR0101.DAT"));
  module.clear_message();
  EXPECT_EQ(fetch_field(1, 9, &value, module.data), 35);
  EXPECT_TRUE(module.window_shown(51, 35, "QXPR0101.DAT"));
  EXPECT_EQ(value, 5);
  EXPECT_EQ(bytes_of(find_field_entry(2, 0, module.data)), before);
}

TEST(DefinitionsTest, ClearFieldsBlanksTextsAndZeroesTheRest) {
  ModuleFixture module;
  ASSERT_EQ(module.open_module(), 0);
  const int32_t amount = 7;
  ASSERT_EQ(store_field(2, 1, "KEY", module.data), 0);
  ASSERT_EQ(store_field(2, 2, "NAME", module.data), 0);
  ASSERT_EQ(store_field(2, 7, &amount, module.data), 0);
  ASSERT_EQ(find_field_entry(2, 2, module.data)->changed, 'Y');

  ASSERT_EQ(clear_fields(2, module.data), 0);
  EXPECT_EQ(bytes_of(find_field_entry(2, 1, module.data)), "      ");
  EXPECT_EQ(bytes_of(find_field_entry(2, 2, module.data)), std::string(10, ' '));
  EXPECT_EQ(bytes_of(find_field_entry(2, 7, module.data)), std::string(4, '\0'));
  EXPECT_EQ(find_field_entry(2, 2, module.data)->changed, 'N');
  EXPECT_EQ(find_field_entry(2, 1, module.data)->changed, 'P');

  EXPECT_EQ(clear_fields(2, module.secondary), 36);
  EXPECT_TRUE(module.message_shown(13, 36));
}

// Storing into a secondary-key field moves its flag between 'N' and 'Y'
// by comparison with the old value; a put re-keys only a field left at 'Y'.
// The secondary index is marked damaged before the put, so that a re-key,
// had the put tried one, would show message 32 of the key removal.
TEST(DefinitionsTest, SecondaryKeyFlagDecidesTheReKey) {
  struct Case {
    const char* name;
    std::vector<std::string> stores;  // into field 2, in order, after the add of "SMITH"
    char flag;
    bool rekeyed;
  };
  const Case cases[] = {
      {"the same text again", {"SMITH"}, 'N', false},
      {"a different text", {"JONES"}, 'Y', true},
      {"the first text back before the put", {"JONES", "SMITH"}, 'N', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFixture module;
    ASSERT_EQ(module.open_module(), 0);
    ASSERT_EQ(store_field(2, 1, "A1", module.data), 0);
    ASSERT_EQ(store_field(2, 2, "SMITH", module.data), 0);
    int32_t r = 0;
    ASSERT_EQ(record_io(2, &r, module.data, 'A'), 0);
    ASSERT_EQ(r, 1);
    ASSERT_EQ(find_field_entry(2, 2, module.data)->changed, 'N');

    for (const std::string& text : c.stores) ASSERT_EQ(store_field(2, 2, text.c_str(), module.data), 0);
    EXPECT_EQ(find_field_entry(2, 2, module.data)->changed, c.flag);
    EXPECT_EQ(find_field_entry(2, 1, module.data)->changed, 'P');

    uint8_t header[index_header::kSize];
    ASSERT_EQ(sys_read(header, 0, index_header::kSize, module.secondary), 0);
    header[index_header::kDamageMark] = 'Y';
    ASSERT_EQ(sys_write(header, 0, index_header::kSize, module.secondary), 0);

    ASSERT_EQ(record_io(2, &r, module.data, 'P'), 0);
    EXPECT_EQ(module.message_shown(36, 32), c.rekeyed) << module.message_line();
    EXPECT_EQ(find_field_entry(2, 2, module.data)->changed, 'N');
  }
}

TEST(DefinitionsTest, ReferenceFlagKeepsNoOldValues) {
  ModuleFixture module;
  ASSERT_EQ(module.open_module(1), 0);
  for (const FieldEntry* field = find_field_entry(0, 0, module.data); !is_end_entry(*field);
       ++field) {
    EXPECT_EQ(field->changed, 'X') << "field " << field->field_number;
    EXPECT_EQ(field_old_value(*field), nullptr);
  }
  EXPECT_EQ(open_file_entry(module.data)->reference_flag, 1);

  // Add and put keep the keys of an add, and a changed key field is not
  // re-keyed by a put: the index still names the old text.
  ASSERT_EQ(store_field(2, 1, "A1", module.data), 0);
  ASSERT_EQ(store_field(2, 2, "SMITH", module.data), 0);
  int32_t r = 0;
  ASSERT_EQ(record_io(2, &r, module.data, 'A'), 0);
  ASSERT_EQ(store_field(2, 2, "JONES", module.data), 0);
  EXPECT_EQ(find_field_entry(2, 2, module.data)->changed, 'X');
  ASSERT_EQ(record_io(2, &r, module.data, 'P'), 0);
  std::vector<uint8_t> key = secondary_key("SMITH", 0);
  EXPECT_EQ(find_key(key, 10, 0, module.secondary), r);
}

// Two files in a row with the same path index take the directory of the
// first lookup: opening the module costs one path-table lookup less than
// opening it with a different (equal) entry for the second file.
TEST(DefinitionsTest, ConsecutiveFilesWithOnePathIndexShareTheLookup) {
  uint64_t cost[2] = {};
  for (int variant = 0; variant < 2; ++variant) {
    ModuleFixture module;
    module.paths.push_back(module.data_directory());  // index 3: the same directory
    if (variant == 1) module.description.files[1].path_index = 3;
    module.write();
    const uint64_t before = os_call_count().calls;
    ASSERT_EQ(module.open_module(), 0);
    cost[variant] = os_call_count().calls - before;
  }
  ModuleFixture module;
  char directory[kPathRecordLength];
  const uint64_t before = os_call_count().calls;
  ASSERT_EQ(find_path(1, directory), 0);
  const uint64_t one_lookup = os_call_count().calls - before;
  EXPECT_GT(one_lookup, 0u);
  EXPECT_EQ(cost[1] - cost[0], one_lookup);
}

TEST(DefinitionsTest, FilesFoundBySearchAndByTheRecordJustRead) {
  ModuleFixture module;
  int16_t data = -1;
  int16_t secondary = -1;
  // File 3 is not next to file 1: it is searched for from file 1 on.
  FileListEntry list[] = {{1, 0, 0, &data}, {3, 0, 0, &secondary}, {0, 0, 0, nullptr}};
  ASSERT_EQ(open_files("QXPR", "01", list), 0);
  EXPECT_STREQ(file_name(data), "QXPR0101.DAT");
  EXPECT_STREQ(file_name(secondary), "QXPR0103.DAT");
  EXPECT_EQ(find_field_entry(1, 0, secondary)->field_number, 2);
}

// The four kinds of failure, each on an optional file: what is shown, what
// is returned, and which files stay open.
TEST(DefinitionsTest, FailureKindsOfOptionalFiles) {
  struct Case {
    const char* name;
    const char* company;
    int16_t first;      // the first file of the list
    int16_t third;      // the third
    void (*spoil)(ModuleFixture&);
    int16_t result;
    int site;           // 0: no message
    int message;
    const char* shown_name;
    bool first_two_open;
  };
  const Case cases[] = {
      {"kind 0: the data file cannot be opened", "01", 1, -3,
       [](ModuleFixture& m) { unlink(m.data_path(3).c_str()); }, -1, 102, 1, "QXPR0103.DAT", true},
      {"kind 1: no definition", "01", 1, -5, [](ModuleFixture&) {}, -1, 102, 37, nullptr, false},
      {"kind 2: no definitions file (first file optional)", "02", -1, 3, [](ModuleFixture&) {}, 1, 0,
       0, nullptr, false},
      {"kind 3: the path index is not in the path table", "01", 1, -3,
       [](ModuleFixture& m) {
         m.description.files[2].path_index = 9;
         m.write_definitions();
       },
       -1, 102, 39, "QXPR0103.DAT", false},
      {"kind 3: a field record cannot be read", "01", 1, -3,
       [](ModuleFixture& m) {
         // The header still names every record, but the file ends with
         // file 3's file record (record 6): its field record is missing.
         const std::string path = m.directory() + "QXPR01FR.DAT";
         ASSERT_EQ(truncate(path.c_str(), 7 * kDefinitionRecordLength), 0);
       },
       -1, 102, 5, "QXPR0103.DAT", false},
      {"kind 3: fields that do not fit the record", "01", -1, 3,
       [](ModuleFixture& m) {
         m.description.files[0].record_length = 30;
         m.write_definitions();
       },
       -1, 102, 39, "QXPR0101.DAT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFixture module;
    c.spoil(module);
    if (c.shown_name != nullptr) {
      // In a window, so that the name shows; a key closes it.
      module.window_messages({c.message});
      module.terminal().type("\r");
    }
    int16_t handles[3] = {-7, -7, -7};
    FileListEntry list[] = {
        {c.first, 0, 0, &handles[0]},
        {2, 0, 0, &handles[1]},
        {c.third, 0, 0, &handles[2]},
        {0, 0, 0, nullptr},
    };
    EXPECT_EQ(open_files("QXPR", c.company, list), c.result);
    if (c.site == 0) {
      EXPECT_FALSE(message_pending()) << module.message_line();
    } else if (c.shown_name != nullptr) {
      EXPECT_TRUE(module.window_shown(c.site, c.message, c.shown_name));
      EXPECT_EQ(module.terminal().keys_left(), 0u);
    } else {
      EXPECT_TRUE(module.message_shown(c.site, c.message)) << module.message_line();
    }
    if (c.first_two_open) {
      EXPECT_STREQ(file_name(handles[0]), "QXPR0101.DAT");
      EXPECT_STREQ(file_name(handles[1]), "QXPR0102.DAT");
      EXPECT_EQ(handles[2], -1);
    } else {
      EXPECT_EQ(handles[0], -1);
      EXPECT_EQ(handles[1], -1);
    }
    EXPECT_EQ(handles[2], -1);
  }
}

// What a failing optional open prepared is given back: failing many times
// over does not wear the heap down.
TEST(DefinitionsTest, FailedOptionalOpenReleasesWhatItPrepared) {
  ModuleFixture module;
  void* first = heap_alloc(16);
  heap_free(first);
  for (int i = 0; i < 400; ++i) {
    int16_t handles[3];
    FileListEntry list[] = {
        {1, 0, 0, &handles[0]}, {2, 0, 0, &handles[1]}, {-5, 0, 0, &handles[2]}, {0, 0, 0, nullptr}};
    ASSERT_EQ(open_files("QXPR", "01", list), -1);
    module.clear_message();
  }
  void* again = heap_alloc(16);
  EXPECT_EQ(again, first);
}

TEST(DefinitionsTest, CloseFilesGivesTheFilesBack) {
  ModuleFixture module;
  void* first = heap_alloc(16);
  heap_free(first);
  int16_t handles[3];
  FileListEntry list[] = {
      {1, 0, 0, &handles[0]}, {2, 0, 0, &handles[1]}, {3, 0, 1, &handles[2]}, {0, 0, 0, nullptr}};
  ASSERT_EQ(open_files("QXPR", "01", list), 0);
  EXPECT_EQ(close_files(list), 0);
  for (int16_t handle : handles) EXPECT_EQ(open_file_entry(handle), nullptr);
  EXPECT_EQ(heap_alloc(16), first);
  // Closed for good: the exclusive open of file 3 is gone with it.
  ASSERT_EQ(open_files("QXPR", "01", list), 0);
}

// A mandatory file that fails ends the program: the module menu is next.
int16_t program_opening_a_missing_file() {
  std::strcpy(program_identity().module_code, "QXPR");
  program_identity().program_number = 22;
  int16_t handle = -1;
  FileListEntry list[] = {{5, 0, 0, &handle}, {0, 0, 0, nullptr}};
  open_files("QXPR", "01", list);
  std::strcpy(next_program_name(), "OPEN_FILES RETURNED");
  return 0;
}

TEST(DefinitionsTest, MandatoryFileFailureGoesToTheModuleMenu) {
  ModuleFixture module;
  const ProgramEntry table[] = {{"QXPR22", program_opening_a_missing_file, "09"},
                                {nullptr, nullptr, nullptr}};
  int16_t status = -1;
  run_program("QXPR2202.OVR", &status, table);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(next_program_name(), "QXPR0002.OVR");
  EXPECT_NE(module.message_line().find(":102/37"), std::string::npos) << module.message_line();
  program_identity() = ProgramIdentity{};
}

// A definition whose data-record fields go on after the control record's
// (the continuation byte of its field record set): the fields lie where it
// says, and a whole record still moves between the disk and the record
// buffer, never past the buffer's end into the heap block after it.
TEST(DefinitionsTest, DataFieldsAfterTheControlFieldsStayInsideTheBuffer) {
  ModuleFixture module;
  {
    const std::string path = module.directory() + "QXPR01FR.DAT";
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    uint8_t record[kDefinitionRecordLength];
    bool patched = false;
    for (long r = 1; std::fseek(file, r * kDefinitionRecordLength, SEEK_SET) == 0 &&
                     std::fread(record, 1, sizeof record, file) == sizeof record;
         ++r) {
      if (record[field_record_layout::kFileNumber] != 1 ||
          record[field_record_layout::kRecordType] != kDataRecordType) {
        continue;
      }
      record[field_record_layout::kContinues] = 1;
      std::fseek(file, r * kDefinitionRecordLength, SEEK_SET);
      std::fwrite(record, 1, sizeof record, file);
      patched = true;
      break;
    }
    std::fclose(file);
    ASSERT_TRUE(patched);
  }
  ASSERT_EQ(module.open_module(), 0);
  // The control record's 20 bytes come first; field 1 of the data record
  // follows them.
  const FieldEntry* control = find_field_entry(kControlRecordType, 1, module.data);
  const FieldEntry* code = find_field_entry(kDataRecordType, 1, module.data);
  ASSERT_NE(control, nullptr);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(field_bytes(*code) - field_bytes(*control), 20);

  // Record 1 on disk: "A1" where field 1 lies, the rest of it 'Z'.
  std::vector<uint8_t> on_disk(64, 'Z');
  std::memcpy(on_disk.data() + 20, "A1    ", 6);
  ASSERT_EQ(sys_write(on_disk.data(), 1, 64, module.data), 0);
  int32_t r = 1;
  ASSERT_EQ(record_io(kDataRecordType, &r, module.data, kModeGet), 0);
  EXPECT_EQ(bytes_of(code), "A1    ");
  int32_t zero = 0;
  ASSERT_EQ(record_io(kControlRecordType, &zero, module.data, kModeGet), 0);
  // The heap is whole: the blocks after the record buffer were not written
  // over, so freeing them and allocating again works.
  module.close_all();
  void* block = heap_alloc(1000);
  EXPECT_NE(block, nullptr);
  heap_free(block);
}

}  // namespace
