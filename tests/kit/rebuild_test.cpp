// The kit's key check and index rebuild on a module of a data file and its
// two key indexes: a damaged index is found, rebuilt from the records, and
// found sound again.
#include "kit_rebuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "file_size_limit.h"
#include "forms/messages.h"
#include "kit_check.h"
#include "kit_check_keys.h"
#include "module_fixture.h"
#include "system/bytes.h"

namespace {

struct Person {
  const char* code;
  const char* name;
};
constexpr Person kPeople[] = {{"A1", "SMITH"}, {"A2", "JONES"}, {"A3", "BROWN"}};

// Nodes of 256 bytes, data records of 64: with records 1 to 3 the data file
// ends at byte 256, where the first node of each index begins.
constexpr uint16_t kNodeLength = 256;
constexpr rlim_t kFileSizeLimit = 256;

ModuleOptions small_module() {
  ModuleOptions options;
  options.node_length = kNodeLength;
  options.data_capacity = 3;
  options.index_capacity = 8;
  return options;
}

KitDataFile data_file(const ModuleFixture& module) {
  return KitDataFile{module.directory(), "QXPR", "01", 1};
}

void add_people(ModuleFixture& module) {
  ASSERT_EQ(module.open_module(), 0);
  for (const Person& person : kPeople) {
    ASSERT_EQ(store_field(2, 1, person.code, module.data), 0);
    ASSERT_EQ(store_field(2, 2, person.name, module.data), 0);
    int32_t r = 0;
    ASSERT_EQ(record_io(2, &r, module.data, 'A'), 0);
  }
}

std::vector<uint8_t> secondary_key(const std::string& name, int32_t r) {
  std::vector<uint8_t> key(14, ' ');
  std::memcpy(key.data(), name.data(), name.size());
  put_be32(key.data() + 10, static_cast<uint32_t>(r));
  return key;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

KitKeyCheck check_keys(const ModuleFixture& module, int expected_exit) {
  KitKeyCheck check;
  std::string error;
  EXPECT_EQ(kit_check_keys(data_file(module), &check, &error), expected_exit)
      << error << "\n" << joined(check.findings);
  return check;
}

bool has_finding(const KitKeyCheck& check, const std::string& text) {
  for (const std::string& finding : check.findings) {
    if (finding.find(text) != std::string::npos) return true;
  }
  return false;
}

// A put that inserts the keys afresh ('p') in a child process whose files
// may not grow past byte 256: the record is written, but no node of either
// index can be, so both inserts fail part way and mark their index.
void failed_insert_in_child(ModuleFixture& module) {
  int32_t r = 2;
  ASSERT_EQ(record_io(2, &r, module.data, 'G'), 0);
  ASSERT_EQ(store_field(2, 2, "ZZTOP", module.data), 0);
  const int code = with_file_size_limit(kFileSizeLimit, [&module, &r] {
    set_message_pending(true);  // no message windows in the child
    const int16_t result = record_io(2, &r, module.data, 'p');
    uint8_t header[index_header::kSize];
    const bool marked = sys_read(header, 0, index_header::kSize, module.secondary) == 0 &&
                        header[index_header::kDamageMark] == 'Y';
    return result == 0 && marked ? 0 : 91;
  });
  ASSERT_EQ(code, 0);
}

TEST(RebuildTest, DamagedIndexIsFoundRebuiltAndSoundAgain) {
  ModuleFixture module(small_module());
  add_people(module);
  module.close_all();
  const KitKeyCheck before = check_keys(module, kKitExitOk);
  EXPECT_EQ(before.records, 3);

  ASSERT_EQ(module.open_module(), 0);
  failed_insert_in_child(module);
  module.close_all();

  const KitKeyCheck damaged = check_keys(module, kKitExitFault);
  EXPECT_TRUE(has_finding(damaged, "QXPR0102.DAT: index is marked damaged")) << joined(damaged.findings);
  EXPECT_TRUE(has_finding(damaged, "QXPR0103.DAT: index is marked damaged")) << joined(damaged.findings);
  EXPECT_TRUE(has_finding(damaged, "QXPR0103.DAT: a key names record 2, whose fields give another key"))
      << joined(damaged.findings);
  EXPECT_TRUE(has_finding(damaged, "QXPR0103.DAT: record 2 has no key in the index"))
      << joined(damaged.findings);

  std::vector<std::string> lines;
  std::string error;
  ASSERT_EQ(kit_rebuild(data_file(module), &lines, &error), kKitExitOk) << error;
  EXPECT_EQ(joined(lines),
            "QXPR0101.DAT: 3 records in use\n"
            "QXPR0102.DAT: key 0 (P) rebuilt with 3 keys\n"
            "QXPR0103.DAT: key 1 (S) rebuilt with 3 keys\n");
  const KitKeyCheck rebuilt = check_keys(module, kKitExitOk);
  EXPECT_EQ(rebuilt.records, 3);

  // The rebuilt index answers for the record as it is now.
  ASSERT_EQ(module.open_module(), 0);
  std::vector<uint8_t> key = secondary_key("ZZTOP", 0);
  EXPECT_EQ(find_key(key, 10, 0, module.secondary), 2);
  key = secondary_key("JONES", 0);
  EXPECT_EQ(find_key(key, 10, 0, module.secondary), -33);
}

// Writes the record buffer into record r and nothing else: what an add
// leaves when its station dies after the record and before its keys and
// the header.
void write_record_only(ModuleFixture& module, int32_t r, const char* code, const char* name) {
  ASSERT_EQ(store_field(2, 1, code, module.data), 0);
  ASSERT_EQ(store_field(2, 2, name, module.data), 0);
  const FieldEntry* first = first_field_entry(module.data, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(sys_write(field_bytes(*first), r, 64, module.data), 0);
}

// The header is counted afresh from the records, with the keys: after an
// add that died half way the record is live, with its keys, and counted.
TEST(RebuildTest, HeaderIsCountedFromTheRecords) {
  ModuleOptions options = small_module();
  options.data_capacity = 5;
  ModuleFixture module(options);
  add_people(module);
  write_record_only(module, 4, "A4", "GREEN");
  module.close_all();

  const KitKeyCheck crashed = check_keys(module, kKitExitFault);
  EXPECT_TRUE(has_finding(crashed, "QXPR0101.DAT: header counts 3 records in use, 4 hold data"))
      << joined(crashed.findings);
  EXPECT_TRUE(has_finding(crashed, "QXPR0102.DAT: record 4 has no key in the index"))
      << joined(crashed.findings);

  std::vector<std::string> lines;
  std::string error;
  ASSERT_EQ(kit_rebuild(data_file(module), &lines, &error), kKitExitOk) << error;
  EXPECT_EQ(joined(lines),
            "QXPR0101.DAT: header set from the records: 4 in use, highest 4, next free 5, "
            "capacity 5 (was 3 in use, highest 3, next free 4, capacity 5)\n"
            "QXPR0101.DAT: 4 records in use\n"
            "QXPR0102.DAT: key 0 (P) rebuilt with 4 keys\n"
            "QXPR0103.DAT: key 1 (S) rebuilt with 4 keys\n");
  EXPECT_EQ(check_keys(module, kKitExitOk).records, 4);
}

// A capacity beyond the records the file holds is lowered to them.
TEST(RebuildTest, CapacityBeyondTheFileIsLowered) {
  ModuleFixture module(small_module());
  add_people(module);
  RecordHeader header;
  {
    uint8_t bytes[record_header::kSize];
    ASSERT_EQ(sys_read(bytes, 0, record_header::kSize, module.data), 0);
    header = decode_record_header(bytes);
    header.capacity = 0x7FFFFFFF;
    encode_record_header(header, bytes);
    ASSERT_EQ(sys_write(bytes, 0, record_header::kSize, module.data), 0);
  }
  module.close_all();
  check_keys(module, kKitExitFault);
  std::vector<std::string> lines;
  std::string error;
  ASSERT_EQ(kit_rebuild(data_file(module), &lines, &error), kKitExitOk) << error;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "QXPR0101.DAT: header set from the records: 3 in use, highest 3, next free 4, "
            "capacity 3 (was 3 in use, highest 3, next free 4, capacity 2147483647)");
  check_keys(module, kKitExitOk);
}

// Each kind of disagreement between an index and the records, made by
// hand with the index routines.
TEST(RebuildTest, KeyCheckNamesEachKindOfFault) {
  struct Case {
    const char* name;
    void (*spoil)(ModuleFixture&);
    const char* finding;
  };
  const Case cases[] = {
      {"a key of a record that holds no data",
       [](ModuleFixture& m) {
         int32_t r = 3;
         ASSERT_EQ(record_io(2, &r, m.data, 'D'), 0);
         ASSERT_EQ(insert_key(secondary_key("BROWN", 3), m.secondary), 0);
       },
       "QXPR0103.DAT: a key names record 3, which holds no data"},
      {"a key twice",
       [](ModuleFixture& m) { ASSERT_EQ(insert_key(secondary_key("SMITH", 1), m.secondary), 0); },
       "QXPR0103.DAT: the key of record 1 is there 2 times"},
      {"a key made of other fields",
       [](ModuleFixture& m) {
         std::vector<uint8_t> right = secondary_key("SMITH", 1);
         ASSERT_EQ(delete_key(right, m.secondary), 0);
         ASSERT_EQ(insert_key(secondary_key("SMYTHE", 1), m.secondary), 0);
       },
       "QXPR0103.DAT: a key names record 1, whose fields give another key"},
      {"a record without its key",
       [](ModuleFixture& m) {
         std::vector<uint8_t> key(10, ' ');
         std::memcpy(key.data(), "A2", 2);
         put_be32(key.data() + 6, 2);
         ASSERT_EQ(delete_key(key, m.primary), 0);
       },
       "QXPR0102.DAT: record 2 has no key in the index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleFixture module(small_module());
    add_people(module);
    c.spoil(module);
    module.close_all();
    const KitKeyCheck check = check_keys(module, kKitExitFault);
    EXPECT_TRUE(has_finding(check, c.finding)) << joined(check.findings);

    std::vector<std::string> lines;
    std::string error;
    ASSERT_EQ(kit_rebuild(data_file(module), &lines, &error), kKitExitOk) << error;
    check_keys(module, kKitExitOk);
  }
}

TEST(RebuildTest, CommandLines) {
  ModuleFixture module(small_module());
  add_people(module);
  module.close_all();

  struct Case {
    const char* name;
    bool check;  // check-keys, else rebuild
    KitArgs args;
    int exit_code;
    const char* out;
    const char* err;
  };
  const std::string dir = module.directory();
  const Case cases[] = {
      {"check of a sound module", true, {dir, "QXPR", "01", "1"}, kKitExitOk,
       "QXPR0101.DAT: 3 records in use: keys sound\n", ""},
      {"rebuild", false, {dir, "QXPR", "01", "1"}, kKitExitOk,
       "QXPR0101.DAT: 3 records in use\nQXPR0102.DAT: key 0 (P) rebuilt with 3 keys\n"
       "QXPR0103.DAT: key 1 (S) rebuilt with 3 keys\n",
       ""},
      {"the directory without its slash", false, {dir.substr(0, dir.size() - 1), "QXPR", "01", "1"},
       kKitExitOk, nullptr, ""},
      {"too few arguments", false, {dir, "QXPR", "01"}, kKitExitUsage, "",
       "qxkit rebuild: give AUSER-DIR MODULE COMPANY FILE-NUMBER\n"},
      {"a bad file number", true, {dir, "QXPR", "01", "x"}, kKitExitUsage, "",
       "qxkit check-keys: the file number is 1 to 99, not \"x\"\n"},
      {"a file the definitions do not have", true, {dir, "QXPR", "01", "7"}, kKitExitUsage, "",
       "qxkit check-keys: QXPR0107.DAT cannot be opened through QXPR01FR.DAT\n"},
      {"an index is not a data file", false, {dir, "QXPR", "01", "2"}, kKitExitUsage, "",
       "qxkit rebuild: QXPR0102.DAT is not a data file in its definition\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const KitStreams streams{out, err};
    const int exit_code =
        c.check ? kit_check_keys_command(c.args, streams) : kit_rebuild_command(c.args, streams);
    EXPECT_EQ(exit_code, c.exit_code);
    auto text_of = [](std::FILE* file) {
      std::string text;
      std::rewind(file);
      for (int ch; (ch = std::fgetc(file)) != EOF;) text += static_cast<char>(ch);
      std::fclose(file);
      return text;
    };
    const std::string out_text = text_of(out);
    if (c.out != nullptr) {
      EXPECT_EQ(out_text, c.out);
    }
    EXPECT_EQ(text_of(err), c.err);
  }
}

}  // namespace

// "qxkit check AUSER-DIR MODULE COMPANY FILE-NUMBER" names the data file
// through the definitions and runs the key check; files are still checked
// one by one when the words name files.
TEST(RebuildTest, CheckTakesTheDefinitionsArguments) {
  ModuleFixture module(small_module());
  add_people(module);
  module.close_all();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(kit_check_command({module.directory(), "QXPR", "01", "1"}, KitStreams{out, err}),
            kKitExitOk);
  std::string text;
  std::rewind(out);
  for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
  EXPECT_EQ(text, "QXPR0101.DAT: 3 records in use: keys sound\n");
  std::fclose(out);
  std::fclose(err);
}
