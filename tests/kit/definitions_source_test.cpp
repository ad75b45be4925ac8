// The definitions sources (mmmmccFR.toml) and the path table source: the
// real data dictionary compiles into files the system's own loader opens
// with every field where the source puts it, and the mistakes a person
// makes in a source are reported at their line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/path_table.h"
#include "datafiles/record_file.h"
#include "definitions_source.h"
#include "kit_build.h"
#include "kit_file_layout.h"
#include "kit_test_files.h"
#include "module_fixture.h"
#include "source_compilers.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The three definitions stems are listed again in the test that opens every file. A dictionary
// added only here is compiled and its problems are reported, but no test opens its files until its
// stem stands there too.
constexpr const char* kSources[] = {"UTPATHTB.toml", "QXPR01FR.toml", "QXGL01FR.toml",
                                    "QXAR01FR.toml"};

// Builds the real path table and definitions sources (no others) into
// installation; the build's problems, one to a line.
std::string build_real_sources(const TempDir& dir, const std::string& installation) {
  // The closing slash is needed, because the copy below appends each source's name straight to
  // this text.
  const std::string sources = dir.file("src/");
  fs::create_directories(sources);
  for (const char* name : kSources) {
    // BuildingTwiceGivesTheSameBytes calls this function twice on one TempDir, so the second call
    // finds the sources already copied. Without overwrite_existing, copy_file would throw there.
    fs::copy_file(std::string(QX_DATA_DIR) + "/" + name, sources + name,
                  fs::copy_options::overwrite_existing);
  }
  kit_prepare_process();
  SourceProblems problems;
  // The result of the build is told only through problems: callers compare the returned text with
  // "", so a failed comparison prints the complaints themselves.
  build_installation(sources, installation, &problems);
  std::string lines;
  for (const SourceProblem& problem : problems.all()) lines += SourceProblems::line_of(problem) + "\n";
  return lines;
}

// Reads a source directly from the data directory, apart from any build, so that a test can hold
// the compiled files against what the source says. It returns a value, which rules out ASSERT
// here: after a failed load the caller still gets a dictionary, perhaps an empty one, and has to
// check it before relying on it.
Dictionary real_dictionary(const char* stem) {
  Dictionary dictionary;
  SourceProblems problems;
  EXPECT_TRUE(load_dictionary(std::string(QX_DATA_DIR) + "/" + stem + ".toml", &dictionary,
                              &problems));
  // One failure for each problem, so that the test log names them all and not just the fact that
  // loading failed.
  for (const SourceProblem& problem : problems.all()) ADD_FAILURE() << SourceProblems::line_of(problem);
  return dictionary;
}

// The loader's view of a field: where its bytes are in the record buffer.
int buffer_offset(int16_t record_type, uint16_t number, int16_t handle) {
  // The entry asked for as number 0 gives the address the record type starts from; a field's
  // offset is the distance of its bytes from there. A field whose bytes begin 14 after that
  // address gives 14.
  const FieldEntry* first = find_field_entry(record_type, 0, handle);
  const FieldEntry* entry = find_field_entry(record_type, number, handle);
  // A missing entry gives -1, so that the caller's comparison fails instead of a null pointer
  // being followed.
  if (first == nullptr || entry == nullptr) return -1;
  return static_cast<int>(field_bytes(*entry) - field_bytes(*first));
}

// Opens every file of the dictionary through open_files (optional
// entries, so a failure is returned rather than leaving the program) and
// checks that the loader gives each field the source's storage type,
// length and offset.
void expect_loader_agrees(const Dictionary& dictionary) {
  // Sized once and not grown afterwards: the list below keeps pointers to these elements, and a
  // reallocation would leave them dangling. The starting value -1 lets a file that received no
  // handle be recognised.
  std::vector<int16_t> handles(dictionary.files.size(), -1);
  std::vector<FileListEntry> list;
  for (size_t i = 0; i < dictionary.files.size(); ++i) {
    // The minus sign is what makes an entry optional: file 2 is listed as -2. The employee test
    // below lists its files with plain numbers instead.
    list.push_back(FileListEntry{static_cast<int16_t>(-dictionary.files[i].number), 1,
                                 kOpenShared, &handles[i]});
  }
  // open_files and close_files receive only a pointer to the first entry, so this zeroed entry has
  // to mark the end of the list.
  list.push_back(FileListEntry{});
  // A failed ASSERT leaves only this helper. The test that called it carries on with its size
  // checks and the next dictionary.
  ASSERT_EQ(open_files(dictionary.module.c_str(), dictionary.company.c_str(), list.data()), 0)
      << dictionary.module;
  for (size_t i = 0; i < dictionary.files.size(); ++i) {
    const DictionaryFile& file = dictionary.files[i];
    // Since the entries are optional, the handle is checked for each file as well as the result of
    // open_files, before it is used to look up fields.
    ASSERT_GE(handles[i], 0) << dictionary.file_name(file.number);
    for (const DictionaryField& field : file.fields) {
      const std::string where = dictionary.file_name(file.number) + " field " +
                                std::to_string(field.number) + " (" + field.name + ")";
      // A field is identified by record type and number together; the number alone does not say
      // whether the control or the data record is meant.
      const FieldEntry* entry = find_field_entry(field.record_type, field.number, handles[i]);
      ASSERT_NE(entry, nullptr) << where;
      EXPECT_EQ(entry->storage_type, field.storage_type) << where;
      EXPECT_EQ(entry->length, field.length) << where;
      // Offsets are compared for data files only. For the fields of a key index, storage type and
      // length are what is checked.
      if (!file.is_index) {
        EXPECT_EQ(buffer_offset(field.record_type, field.number, handles[i]), field.offset) << where;
      }
    }
  }
  close_files(list.data());
}

// Takes the same sources along two ways: compiled into files that open_files loads, and read into
// a Dictionary by real_dictionary. The loader's fields and the sizes of the files must both agree
// with the Dictionary.
TEST(DefinitionsSource, TheRealSourcesCompileAndTheSystemOpensEveryFile) {
  ModuleFixture module;  // station, heap, open-file table and message file
  TempDir dir;
  const std::string installation = dir.file("inst/");
  ASSERT_EQ(build_real_sources(dir, installation), "");
  // The system finds its installation through AUSER, so this must come after the build and before
  // the first open_files. The last argument, 1, replaces a value that is already set.
  setenv("AUSER", installation.c_str(), 1);

  for (const char* stem : {"QXPR01FR", "QXGL01FR", "QXAR01FR"}) {
    const Dictionary dictionary = real_dictionary(stem);
    // real_dictionary returns even when loading failed, and with no files the loops below would
    // check nothing and pass.
    ASSERT_FALSE(dictionary.files.empty()) << stem;
    expect_loader_agrees(dictionary);
    // Every file is there at its capacity, empty.
    for (const DictionaryFile& file : dictionary.files) {
      // The test expects the files of all three dictionaries in data/, whatever path index their
      // sources give them.
      const std::string path = installation + "data/" + dictionary.file_name(file.number);
      const uint16_t length = file.is_index ? file.nodes.node_length : file.records.record_length;
      const int32_t capacity = file.is_index ? file.nodes.capacity : file.records.capacity;
      // A file is one record, or node, longer than its capacity: 20 records of 48 bytes make 21 x
      // 48 = 1008 bytes. The cast makes the multiplication 64 bits wide, so a large capacity does
      // not overflow it.
      EXPECT_EQ(kit_file_size(path), static_cast<int64_t>(capacity + 1) * length) << path;
    }
  }
}

// Follows one record from the source to the indexes: the dictionary supplies the field numbers,
// the system stores and adds the record, and then each of the three key indexes has to lead back
// to its record number.
TEST(DefinitionsSource, AnEmployeeAddedThroughTheDictionaryIsFoundByEachKey) {
  ModuleFixture module;
  TempDir dir;
  const std::string installation = dir.file("inst/");
  ASSERT_EQ(build_real_sources(dir, installation), "");
  setenv("AUSER", installation.c_str(), 1);
  const Dictionary payroll = real_dictionary("QXPR01FR");
  // The fields are looked up by name, so renumbering them in the source does not disturb this
  // test; renaming one stops it at the null checks below, before the pointers are used.
  const DictionaryField* number = payroll.field_named(1, "employee_number");
  const DictionaryField* name = payroll.field_named(1, "employee_name");
  const DictionaryField* department = payroll.field_named(1, "department");
  ASSERT_NE(number, nullptr);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(department, nullptr);

  int16_t employees = -1;
  int16_t by_number = -1;
  int16_t by_name = -1;
  int16_t by_department = -1;
  // File 1 is the employee file and 2 to 4 are its key indexes, and these numbers must match the
  // payroll source. They are positive, hence not optional: a file that cannot be opened ends the
  // program here instead of giving a result to compare.
  FileListEntry list[] = {{1, 0, kOpenShared, &employees},
                          {2, 0, kOpenShared, &by_number},
                          {3, 0, kOpenShared, &by_name},
                          {4, 0, kOpenShared, &by_department},
                          {0, 0, 0, nullptr}};
  ASSERT_EQ(open_files("QXPR", "01", list), 0);
  // Clearing comes before the three stores, since afterwards it would undo them. The fields this
  // test does not store then start out cleared.
  clear_fields(kDataRecordType, employees);
  ASSERT_EQ(store_field(kDataRecordType, number->number, "A00017", employees), 0);
  ASSERT_EQ(store_field(kDataRecordType, name->number, "PARKER,ANNE", employees), 0);
  ASSERT_EQ(store_field(kDataRecordType, department->number, "SHOP", employees), 0);
  // Passed by address: after the add it holds the number of the new record, which is the answer
  // expected from every index below.
  int32_t record = 0;
  ASSERT_EQ(record_io(kDataRecordType, &record, employees, kModeAdd), 0);

  struct Case {
    int16_t index;
    std::string prefix;
  };
  // The department key is made of two fields, department and then name. The name can follow SHOP
  // directly because those four letters fill the department's part of the key; a shorter code
  // would have to be padded before the name.
  const Case cases[] = {{by_number, "A00017"},
                        {by_name, "PARKER,ANNE"},
                        {by_department, "SHOPPARKER,ANNE"}};
  for (const Case& c : cases) {
    // The buffer is larger than the text searched for, and find_key is told how many bytes count:
    // 6, 11 and 15 for the three cases. That is why the name need not be padded to its full width.
    std::vector<uint8_t> key(80, 0);
    std::copy(c.prefix.begin(), c.prefix.end(), key.begin());
    EXPECT_EQ(find_key(key, static_cast<int16_t>(c.prefix.size()), 0, c.index), record)
        << c.prefix;
  }
  close_files(list);
}

// Anything that differs from run to run, such as a time of day or leftover memory written to a
// file, would show up here as unequal bytes.
TEST(DefinitionsSource, BuildingTwiceGivesTheSameBytes) {
  TempDir dir;
  ASSERT_EQ(build_real_sources(dir, dir.file("one/")), "");
  ASSERT_EQ(build_real_sources(dir, dir.file("two/")), "");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.file("one"))) {
    // The walk also yields directories, which have no contents to compare.
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), dir.file("one")).string();
    if (relative == "UTPATHTB.DAT") continue;  // names its own installation directory
    EXPECT_EQ(file_contents(entry.path().string()), file_contents(dir.file("two/") + relative)) << relative;
    ++files;
  }
  // Guards against a walk that finds next to nothing: without a count, a build that wrote no files
  // would pass because nothing was compared.
  EXPECT_GT(files, 3u);
}

// A small definitions source whose lines the cases below change one at a
// time. Line numbers are those of this text.
constexpr const char* kSmallSource =
    "work_files_path = 1\n"                                                          // 1
    "[files.parts]\n"                                                                // 2
    "number = 1\n"                                                                   // 3
    "path = 1\n"                                                                     // 4
    "record_length = 48\n"                                                           // 5
    "capacity = 20\n"                                                                // 6
    "old_value_size = 6\n"                                                           // 7
    "keys = [\n"                                                                     // 8
    "  { index = 2, kind = \"P\", fields = [\"part_number\"] },\n"                   // 9
    "]\n"                                                                            // 10
    "control = [\n"                                                                  // 11
    "  { number = 1, name = \"next_free\", type = \"L\", offset = 0, length = 4 },\n"  // 12
    "  { number = 2, name = \"in_use\", type = \"L\", offset = 4, length = 4 },\n"     // 13
    "  { number = 3, name = \"highest\", type = \"L\", offset = 8, length = 4 },\n"    // 14
    "]\n"                                                                            // 15
    "fields = [\n"                                                                   // 16
    "  { number = 10, name = \"part_number\", type = \"T\", offset = 0, length = 6, key = \"P\" },\n"  // 17
    "  { number = 11, name = \"price\", type = \"D\", offset = 6, length = 8 },\n"     // 18
    "  { number = 12, name = \"bin\", type = \"I\", offset = 14, length = 2 },\n"      // 19
    "  { number = 13, name = \"label\", type = \"T\", offset = 16, length = 20 },\n"   // 20
    "]\n"                                                                            // 21
    "[indexes.parts_by_number]\n"                                                    // 22
    "number = 2\n"                                                                   // 23
    "path = 1\n"                                                                     // 24
    "key_length = 10\n"                                                              // 25
    "max_keys = 4\n"                                                                 // 26
    "node_length = 62\n"                                                             // 27
    "max_height = 8\n"                                                               // 28
    "capacity = 20\n";                                                               // 29

// Changes the first occurrence only, so a case has to give enough text to reach the place it
// means. "number = 2" alone would hit the second control field, which is why the case for the
// index's number starts at its section heading. Text that is not found fails the test and comes
// back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT does not stop the function, and replace at npos would throw.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The problems of a definitions source, one to a line.
std::string problems_of(const std::string& text, const std::vector<std::string>& directories = {"data/"}) {
  // Works in two steps that share one list of problems. Text that does not load as a document is
  // not read as definitions, so only the problems of loading come back. The default directories
  // hold a single entry, which makes path index 1 the only valid one.
  SourceProblems problems;
  SourceDocument document;
  if (document.load_text(text, "QXPR01FR.toml", &problems)) {
    SourceReader source(document, &problems);
    Dictionary dictionary;
    const bool ok = read_definitions_source(source, &directories, &dictionary);
    // The two ways of telling failure must agree: the reader returns true exactly when the list of
    // problems is empty. This holds for every text the cases below try.
    EXPECT_EQ(ok, problems.empty());
  }
  std::string lines;
  for (const SourceProblem& problem : problems.all()) lines += SourceProblems::line_of(problem) + "\n";
  return lines;
}

// The mistake cases are edits of this text, so it has to be clean itself; otherwise a problem
// found there could not be put down to the edit.
TEST(DefinitionsSource, TheSmallSourceHasNoProblem) {
  EXPECT_EQ(problems_of(kSmallSource), "");
  SourceProblems problems;
  SourceDocument document;
  ASSERT_TRUE(document.load_text(kSmallSource, "QXPR01FR.toml", &problems));
  SourceReader source(document, &problems);
  Dictionary dictionary;
  // Null directories mean there is no path table to check against, and the source must still be
  // accepted.
  ASSERT_TRUE(read_definitions_source(source, nullptr, &dictionary));
  const DictionaryField* label = dictionary.field(1, kDataRecordType, 13);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->name, "label");
  EXPECT_EQ(label->offset, 16);
  // Field 13 belongs to the data record. Asking for it in the control record must give null and
  // not the data field.
  EXPECT_EQ(dictionary.field(1, kControlRecordType, 13), nullptr);
  // The key index lists the key's field as its own record type 1.
  const DictionaryField* key_field = dictionary.field(2, kControlRecordType, 10);
  ASSERT_NE(key_field, nullptr);
  EXPECT_EQ(key_field->length, 6);
  // The index's own section does not name a data file. The link comes from the keys of
  // files.parts, whose entry says index = 2.
  EXPECT_EQ(dictionary.file(2)->data_file, 1);
}

TEST(DefinitionsSource, AMistakeIsReportedAtItsLine) {
  struct Case {
    const char* name;
    const char* from;
    // Every replacement keeps the line breaks of the text it replaces, so the lines expected in
    // the problems stay those counted beside kSmallSource.
    const char* to;
    const char* problem;
  };
  // The expected figures follow from the small source. price starts at 6 and is 8 long, so bin is
  // due at 14. A label of 40 bytes at 16 would end at 56, past the 48-byte record. The part
  // number's 6 bytes plus 4 give the key length 10, and each key takes 10 + 4 = 14 bytes in a
  // node, so four keys need 6 + 56 = 62. Whoever changes a length in the source has to work these
  // out again.
  const Case cases[] = {
      {"an offset with a gap", "type = \"I\", offset = 14", "type = \"I\", offset = 15",
       "QXPR01FR.toml:19: files.parts.fields[3]: field 12: offset 15 should be 14, where the "
       "field before it ends"},
      {"a field past the record", "type = \"T\", offset = 16, length = 20",
       "type = \"T\", offset = 16, length = 40",
       "QXPR01FR.toml:20: files.parts.fields[4]: field 13: length 40 does not fit the 48-byte "
       "record at offset 16"},
      {"a length that is not its type's", "type = \"D\", offset = 6, length = 8",
       "type = \"D\", offset = 6, length = 4",
       "QXPR01FR.toml:18: files.parts.fields[2]: field 11: a field of type D is 8 bytes long, "
       "not 4"},
      {"an unknown storage type", "type = \"D\", offset = 6", "type = \"Q\", offset = 6",
       "QXPR01FR.toml:18: files.parts.fields[2].type: \"Q\" is not one of"},
      {"a field number twice", "{ number = 12, name = \"bin\"", "{ number = 11, name = \"bin\"",
       "QXPR01FR.toml:19: files.parts.fields[3]: field 11: the data record has this field number "
       "twice (also at line 18)"},
      {"a name twice", "name = \"bin\"", "name = \"price\"",
       "QXPR01FR.toml:19: files.parts.fields[3].name: \"price\" already names the field at line 18"},
      {"a key of an unknown field", "fields = [\"part_number\"]", "fields = [\"part_no\"]",
       "QXPR01FR.toml:9: files.parts.keys[1].fields: the data record has no field named "
       "\"part_no\""},
      {"a key of an unknown index", "{ index = 2, kind", "{ index = 7, kind",
       "QXPR01FR.toml:9: files.parts.keys[1].index: key index 7 is not defined"},
      {"an index no key uses", "{ index = 2, kind", "{ index = 7, kind",
       "QXPR01FR.toml:22: indexes.parts_by_number: no file's key uses key index 2"},
      {"a key length that is not the fields'", "key_length = 10", "key_length = 11",
       "QXPR01FR.toml:25: indexes.parts_by_number.key_length: the key's fields are 6 bytes, so "
       "the key length is 6 + 4 = 10, not 11"},
      {"a node too short", "node_length = 62", "node_length = 60",
       "QXPR01FR.toml:27: indexes.parts_by_number.node_length: a node of 4 keys of 10 bytes "
       "needs 6 + 4 x 14 = 62 bytes, not 60"},
      {"an index too small for its file", "capacity = 20\nold_value_size", "capacity = 200\nold_value_size",
       "QXPR01FR.toml:29: indexes.parts_by_number.capacity: 20 nodes may not hold the keys of "
       "the 200 records of files.parts: give it"},
      {"a key field not marked", "length = 6, key = \"P\" }", "length = 6 }",
       "QXPR01FR.toml:17: files.parts.fields[1]: field 10: it is part of a primary key: write "
       "key = \"P\""},
      {"a mark on no key's field", "offset = 14, length = 2 }", "offset = 14, length = 2, key = \"S\" }",
       "QXPR01FR.toml:19: files.parts.fields[3]: field 12: it is part of no key"},
      {"a wrong old-value size", "old_value_size = 6", "old_value_size = 8",
       "QXPR01FR.toml:7: files.parts.old_value_size: the key fields are 6 bytes long together, "
       "so old_value_size is 6, not 8"},
      {"a text over the record header",
       "{ number = 2, name = \"in_use\", type = \"L\", offset = 4, length = 4 }",
       "{ number = 2, name = \"in_use\", type = \"T\", offset = 4, length = 4 }",
       "QXPR01FR.toml:13: files.parts.control[2]: field 2: the first 16 bytes of the control "
       "record are the record header"},
      {"a path index without a directory", "number = 1\npath = 1", "number = 1\npath = 2",
       "QXPR01FR.toml:4: files.parts.path: path index 2 has no directory in the path table, "
       "which gives path indexes 1 to 1"},
      {"a file number used twice", "[indexes.parts_by_number]\nnumber = 2",
       "[indexes.parts_by_number]\nnumber = 1",
       "QXPR01FR.toml:23: indexes.parts_by_number.number: file number 1 is also the number of "
       "files.parts"},
      {"a file number above 99", "[files.parts]\nnumber = 1", "[files.parts]\nnumber = 100",
       "QXPR01FR.toml:3: files.parts.number: 100 is outside 1 to 99"},
      {"a name that is no plain name", "name = \"label\"", "name = \"Label Text\"",
       "QXPR01FR.toml:20: files.parts.fields[4].name: \"Label Text\" is not a plain name"},
      {"a typing mistake in a key", "max_height = 8", "max_hieght = 8",
       "QXPR01FR.toml:28: indexes.parts_by_number.max_hieght: this key is not known here"},
  };
  for (const Case& c : cases) {
    // The edit is made on a fresh copy of the text, so the cases do not add up and their order
    // does not matter.
    const std::string problems = problems_of(replaced(kSmallSource, c.from, c.to));
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << "\n" << problems;
  }
}

TEST(DefinitionsSource, MoreThanSevenKeysAreRefused) {
  std::string keys;
  // Eight keys is the smallest number over the limit of seven. They all name the same index and an
  // unmarked field, which may bring further problems; the search below picks out only the one
  // about the count.
  for (int i = 0; i < 8; ++i) keys += "  { index = 2, kind = \"S\", fields = [\"label\"] },\n";
  const std::string text =
      replaced(kSmallSource, "  { index = 2, kind = \"P\", fields = [\"part_number\"] },\n", keys);
  EXPECT_NE(problems_of(text).find("QXPR01FR.toml:8: files.parts.keys: a file has at most 7 keys, not 8"),
            std::string::npos)
      << problems_of(text);
}

// A key index given the nodes and height index_nodes_needed and
// index_height_needed promise holds that many keys however they come.
TEST(DefinitionsSource, TheNodesAnIndexIsPromisedAreEnough) {
  kit_prepare_process();
  TempDir dir;
  struct Case {
    int16_t max_keys;
    int records;
  };
  // From a single record to several hundred, and from nodes of four keys, where the tree grows
  // tallest, to nodes of 36, where it stays flat.
  const Case cases[] = {{4, 1}, {4, 300}, {6, 257}, {12, 500}, {36, 500}};
  for (const Case& c : cases) {
    for (const char* order : {"ascending", "descending", "shuffled"}) {
      std::vector<uint32_t> values;
      for (int i = 1; i <= c.records; ++i) values.push_back(static_cast<uint32_t>(i));
      if (std::string(order) == "descending") std::reverse(values.begin(), values.end());
      // The fixed seed gives the same shuffle on every run, so a failure in this order can be
      // repeated.
      if (std::string(order) == "shuffled") std::shuffle(values.begin(), values.end(), std::mt19937(7));
      IndexFileShape shape;
      shape.key_length = kNumberKeyLength;
      shape.max_keys = c.max_keys;
      shape.node_length = number_node_length(c.max_keys);
      // Height and capacity are set to exactly what the two functions answer, with nothing to
      // spare; a promise one node or one level too small would show as a refused insert.
      shape.max_height = index_height_needed(c.max_keys, c.records);
      shape.capacity = index_nodes_needed(c.max_keys, c.records);
      const std::string path = dir.file("INDEX.DAT");
      // Each order of each case writes its index to the same path and so starts from an empty
      // tree, which relies on the file having been closed at the end of the round before.
      ASSERT_EQ(write_index_file(path, shape, true), 0);
      int16_t handle = -1;
      ASSERT_EQ(open_number_index(path, shape.node_length, &handle), 0);
      int failed = 0;
      // Failures are counted instead of asserted one by one, so a bad case gives one message with
      // its shape and order and not hundreds.
      for (uint32_t value : values) failed += insert_key(number_key(value), handle) != 0 ? 1 : 0;
      // Taking every other key out and putting it back churns the nodes.
      for (size_t i = 0; i < values.size(); i += 2) {
        std::vector<uint8_t> key = number_key(values[i]);
        failed += delete_key(key, handle) != 0 ? 1 : 0;
      }
      // The same positions as in the removal, so the tree ends with its full set of keys again.
      // The positions count in insertion order: ascending, they are the odd values, and shuffled,
      // they are scattered over the tree.
      for (size_t i = 0; i < values.size(); i += 2) {
        failed += insert_key(number_key(values[i]), handle) != 0 ? 1 : 0;
      }
      close_file_by_hand(handle);
      EXPECT_EQ(failed, 0) << c.max_keys << " keys to a node, " << c.records << " records, "
                           << order;
    }
  }
}

// Raising the capacity of a data file must also enlarge the indexes its keys use, or the file
// could take records whose keys no longer fit.
TEST(DefinitionsSource, ACapacityCarriesOverToTheKeyIndexes) {
  Dictionary payroll = real_dictionary("QXPR01FR");
  ASSERT_TRUE(set_dictionary_capacity(&payroll, 1, 100000));
  EXPECT_EQ(payroll.file(1)->records.capacity, 100000);
  for (int index : {2, 3, 4}) {
    const IndexFileShape& shape = payroll.file(index)->nodes;
    EXPECT_EQ(shape.capacity, index_nodes_needed(shape.max_keys, 100000)) << index;
    // The height is compared only from below, because the source may already allow a taller tree
    // than 100000 records need. The capacity above has to match exactly.
    EXPECT_GE(shape.max_height, index_height_needed(shape.max_keys, 100000)) << index;
  }
  EXPECT_FALSE(set_dictionary_capacity(&payroll, 2, 10));  // a key index is no data file
  // A number that belongs to no file is refused with the same answer as a key index.
  EXPECT_FALSE(set_dictionary_capacity(&payroll, 77, 10));
}

// The path table source.
std::string path_problems(const std::string& text, const std::string& installation,
                          const std::string& output) {
  SourceProblems problems;
  SourceDocument document;
  if (document.load_text(text, "UTPATHTB.toml", &problems)) {
    SourceReader source(document, &problems);
    BuildTarget target;
    // The table is written to output, while its directories are made absolute under installation.
    // Keeping the two apart lets the tests use a path such as /srv/pay/ and still write only into
    // their temporary directory.
    target.output = output;
    target.installation = installation;
    compile_path_source(source, target);
  }
  std::string lines;
  for (const SourceProblem& problem : problems.all()) lines += SourceProblems::line_of(problem) + "\n";
  return lines;
}

// Reads the table back through find_path, the system's own lookup, so the compiled record layout
// is tested along with the text in it.
TEST(PathSource, DirectoriesBecomeAbsoluteInThePathTable) {
  ModuleFixture module;
  TempDir dir;
  const std::string text =
      "directories = [\n"
      "  { index = 1, directory = \"data/\" },\n"
      "  { index = 2, directory = \"archive\" },\n"
      "]\n";
  ASSERT_EQ(path_problems(text, "/srv/pay/", dir.path()), "");
  // Points to where the table was written, not to /srv/pay/: find_path has to find the file first,
  // and the installation's name matters only inside it.
  setenv("AUSER", dir.path().c_str(), 1);
  char directory[kPathRecordLength] = {};
  ASSERT_EQ(find_path(1, directory), 0);
  EXPECT_STREQ(directory, "/srv/pay/data/");
  ASSERT_EQ(find_path(2, directory), 0);
  // The source gives "archive" without a slash and the table must hold it with one, so that a file
  // name can be appended directly.
  EXPECT_STREQ(directory, "/srv/pay/archive/");
  // The source lists two directories, so 3 is the first index past the end of the table.
  EXPECT_EQ(find_path(3, directory), kPathNotInTable);
}

TEST(PathSource, AMistakeIsReportedAtItsLine) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    std::string installation;
    const char* problem;
  };
  // One slash, 50 letters and another slash make 52 characters; with "data/" the directory comes
  // to 57, over the 51 a record holds. The same source is short enough under /srv/, which is why
  // the problem speaks of this installation.
  const std::string deep = "/" + std::string(50, 'x') + "/";
  // The case that is too long must stay first: the check after the loop takes its text as
  // cases[0]. An empty list has no entry to point at, so its problem is reported at the line of
  // directories itself.
  const Case cases[] = {
      {"too long in this installation", "directories = [\n  { index = 1, directory = \"data/\" },\n]\n",
       deep,
       "UTPATHTB.toml:2: directories[1].directory: in this installation the directory is "},
      {"absolute", "directories = [\n  { index = 1, directory = \"/data/\" },\n]\n", "/srv/",
       "UTPATHTB.toml:2: directories[1].directory: write the directory relative to the "
       "installation"},
      {"outside", "directories = [\n  { index = 1, directory = \"../data/\" },\n]\n", "/srv/",
       "UTPATHTB.toml:2: directories[1].directory: \"../data/\" leads out of the installation"},
      {"out of order",
       "directories = [\n  { index = 1, directory = \"a/\" },\n  { index = 3, directory = \"b/\" },\n]\n",
       "/srv/", "UTPATHTB.toml:3: directories[2].index: path index 3 stands where path index 2 is due"},
      {"none", "directories = []\n", "/srv/", "UTPATHTB.toml:1: directories: path index 1 needs a directory"},
  };
  for (const Case& c : cases) {
    const std::string problems = path_problems(c.text, c.installation, dir.path());
    EXPECT_NE(problems.find(c.problem), std::string::npos) << c.name << "\n" << problems;
  }
  // The long directory's problem says how long it is and what fits.
  const std::string problems = path_problems(cases[0].text, deep, dir.path());
  EXPECT_NE(problems.find("57 characters long; a path table record holds 51"), std::string::npos)
      << problems;
}

}  // namespace
