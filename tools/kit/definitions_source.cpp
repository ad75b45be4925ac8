/*
 * Turns a module's definitions source, a TOML document, into a Dictionary and creates the module's
 * files from it. Reading has two stages: the data files and indexes are first collected one by
 * one, then the checks that need several of them together match keys with indexes. Problems go to
 * the SourceReader and reading mostly carries on after them, so the dictionary may be filled even
 * when the result is false, and callers must look at that result first. The index size estimates
 * serve both these checks and later changes of capacity.
 */
#include "definitions_source.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "datafiles/record_header.h"
#include "kit_setup.h"

namespace {

constexpr const char kStorageTypes[] = "DFIJLTY";
constexpr const char kKeyKinds[] = "PS";
constexpr size_t kLongestName = 32;
constexpr int64_t kMostRecords = 50000000;  // a file of 64-byte records is then 3.2 GB
constexpr int kPathIndexes = 255;

// The bytes a field of a fixed-size storage type takes; 0 for the types
// whose length the definition chooses.
int fixed_length(char type) {
  // A result of 0 makes read_record_layout skip its length comparison, so such a field may have
  // whatever length from 1 to 255 read_field accepted.
  switch (type) {
    case kStoreDouble: return 8;
    case kStoreFixed: return 4;
    case kStoreShort: return 2;
    case kStoreDate: return 4;
    case kStoreLong: return 4;
    default: return 0;
  }
}

bool snake_case(const std::string& name) {
  if (name.empty() || name.size() > kLongestName) return false;
  if (name[0] < 'a' || name[0] > 'z') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A field as read, with where it was written.
struct ReadField {
  DictionaryField field;
  // Points into the parsed document, for the line numbers of later messages, so the document must
  // outlive the reader.
  const toml::table* table = nullptr;
  std::string where;
};

struct ReadKey {
  DefinedKey key;
  std::vector<std::string> field_names;
  const toml::table* table = nullptr;
  std::string where;
};

struct ReadFile {
  DictionaryFile file;
  const toml::table* table = nullptr;
  std::string where;
  std::vector<ReadField> fields;  // control, then data
  std::vector<ReadKey> keys;
  const toml::node* old_value_node = nullptr;
  int64_t old_value_size = -1;    // -1 when not given
};

// Serves one read call: read_data_file and read_index_file fill the two lists, the check methods
// compare them and add what follows from the comparison, and read copies the result out. The lists
// must not grow while the checks run, since check_keys_of works with a pointer into index_files_.
class DefinitionsReader {
 public:
  DefinitionsReader(SourceReader& source, const std::vector<std::string>* directories)
      : source_(source), directories_(directories) {}

  void read(Dictionary* dictionary);

 private:
  void read_data_file(const std::string& name, const toml::table& table);
  void read_index_file(const std::string& name, const toml::table& table);
  void read_record_layout(ReadFile& file, const toml::table& table, const char* key,
                          uint8_t record_type, bool required);
  bool read_field(const toml::table& table, const std::string& where, uint8_t record_type,
                  ReadField* read);
  void read_keys(ReadFile& file, const toml::table& table);
  void check_path(const toml::table& table, const std::string& where, const char* key,
                  int64_t path_index);
  void check_numbers();
  void check_keys_of(ReadFile& file);
  void check_key_kinds(ReadFile& file);
  void check_index(ReadFile& index, const ReadFile& data, const ReadKey& key);

  SourceReader& source_;
  const std::vector<std::string>* directories_;
  std::vector<ReadFile> data_files_;
  std::vector<ReadFile> index_files_;
};

void DefinitionsReader::check_path(const toml::table& table, const std::string& where,
                                   const char* key, int64_t path_index) {
  // Without a directory list, as when load_dictionary does the reading, the index cannot be judged
  // and passes. Index 1 is the first directory, so with three directories 1 to 3 pass and 4 is a
  // problem.
  if (directories_ == nullptr) return;
  if (path_index >= 1 && static_cast<size_t>(path_index) <= directories_->size()) return;
  std::string what = "path index " + std::to_string(path_index) + " has no directory in the ";
  if (directories_->empty()) {
    what += "path table (UTPATHTB.toml gives none)";
  } else {
    what += "path table, which gives path indexes 1 to " + std::to_string(directories_->size());
  }
  source_.problem(table.get(key), where, key, what);
}

bool DefinitionsReader::read_field(const toml::table& table, const std::string& where,
                                   uint8_t record_type, ReadField* read) {
  source_.check_keys(table, where, {"number", "name", "type", "offset", "length", "key"});
  int64_t number = 0;
  int64_t offset = 0;
  int64_t length = 0;
  DictionaryField& field = read->field;
  // Each call stands before && ok, so it runs even after an earlier failure and the other entries
  // of the field are still looked at; with the order turned round, reading would stop at the first
  // bad entry.
  bool ok = source_.integer(table, "number", where, 1, 65534, &number);
  ok = source_.text(table, "name", where, kLongestName, &field.name) && ok;
  ok = source_.letter(table, "type", where, kStorageTypes, &field.storage_type) && ok;
  ok = source_.integer(table, "offset", where, 0, 65535, &offset) && ok;
  ok = source_.integer(table, "length", where, 1, 255, &length) && ok;
  // A field without a key entry gets 'X', the mark for no key field that check_key_kinds expects.
  ok = source_.letter(table, "key", where, kKeyKinds, &field.key_kind, false, 'X') && ok;
  // The ranges asked for above fit these narrower types: 65534 and 65535 take 16 bits, 255 takes
  // 8. When an entry is refused, the false result makes read_record_layout drop the field.
  field.number = static_cast<uint16_t>(number);
  field.offset = static_cast<uint16_t>(offset);
  field.length = static_cast<uint8_t>(length);
  field.record_type = record_type;
  read->table = &table;
  read->where = where;
  if (table.get("name") != nullptr && !field.name.empty() && !snake_case(field.name)) {
    source_.problem(table.get("name"), where, "name",
                    "\"" + field.name +
                        "\" is not a plain name: small letters, digits and _, starting with a letter");
    ok = false;
  }
  return ok;
}

// Reads the fields of one record type in the order written and checks that they follow each other
// from byte 0; they may end short of the record length. A field that breaks a layout rule is still
// kept, so that keys naming it can be matched later, but one that read_field refused is left out.
void DefinitionsReader::read_record_layout(ReadFile& file, const toml::table& table,
                                           const char* key, uint8_t record_type, bool required) {
  const std::string where = SourceReader::join(file.where, key);
  const toml::array* fields = source_.array(table, key, file.where, required);
  if (fields == nullptr) return;
  const char* record = record_type == kControlRecordType ? "control record" : "data record";
  const int record_length = file.file.records.record_length;
  int next_offset = 0;
  std::map<uint16_t, int> numbers;  // number -> line
  for (size_t i = 0; i < fields->size(); ++i) {
    const toml::table* element = source_.table_at(*fields, i, where);
    if (element == nullptr) continue;
    ReadField read;
    const std::string at = SourceReader::element(where, i);
    if (!read_field(*element, at, record_type, &read)) continue;
    const DictionaryField& field = read.field;
    const std::string name = "field " + std::to_string(field.number) + ": ";
    const auto problem = [&](const std::string& what) { source_.problem_at(element, at, name + what); };

    const int fixed = fixed_length(field.storage_type);
    if (fixed != 0 && field.length != fixed) {
      problem(std::string("a field of type ") + field.storage_type + " is " +
              std::to_string(fixed) + " bytes long, not " + std::to_string(field.length));
    }
    if (field.offset != next_offset) {
      problem("offset " + std::to_string(field.offset) + " should be " +
              std::to_string(next_offset) +
              (i == 0 ? ": the first field starts the record"
                      : ", where the field before it ends (fields follow each other without gaps)"));
    }
    // The sum is formed as int, so offset 65535 with length 255 gives 65790 and does not wrap
    // round to a small number.
    if (field.offset + field.length > record_length) {
      problem("length " + std::to_string(field.length) + " does not fit the " +
              std::to_string(record_length) + "-byte record at offset " +
              std::to_string(field.offset));
    }
    // The map is new for each record type, so the control record and the data record may both have
    // a field 1. emplace keeps the first entry, whose line then goes into the message.
    const auto [seen, fresh] = numbers.emplace(field.number, source_line(element));
    if (!fresh) {
      problem(std::string("the ") + record + " has this field number twice (also at line " +
              std::to_string(seen->second) + ")");
    }
    if (record_type == kControlRecordType) {
      if (field.key_kind != 'X') problem("a field of the control record is never a key field");
      // Writing the control record writes back its first 16 bytes, the
      // record header: only the header's own numbers may lie there.
      if (field.offset < record_header::kSize &&
          (field.storage_type != kStoreLong || field.length != 4 || field.offset % 4 != 0)) {
        problem("the first 16 bytes of the control record are the record header: only its four "
                "numbers (type L, length 4) can lie there");
      }
    }
    // Goes on from the offset as written, not the expected one, so that a single wrong offset does
    // not make all later fields wrong too. Fields of 8 and 4 bytes at 0 and 8 make 12 the next
    // offset.
    next_offset = field.offset + field.length;
    file.fields.push_back(read);
  }
}

void DefinitionsReader::read_keys(ReadFile& file, const toml::table& table) {
  const std::string where = SourceReader::join(file.where, "keys");
  const toml::array* keys = source_.array(table, "keys", file.where, false);
  if (keys == nullptr) return;
  if (keys->size() > kKeyTableSize) {
    source_.problem(keys, file.where, "keys",
                    "a file has at most " + std::to_string(kKeyTableSize) + " keys, not " +
                        std::to_string(keys->size()));
  }
  for (size_t i = 0; i < keys->size(); ++i) {
    const toml::table* element = source_.table_at(*keys, i, where);
    if (element == nullptr) continue;
    const std::string at = SourceReader::element(where, i);
    source_.check_keys(*element, at, {"index", "kind", "fields"});
    ReadKey read;
    read.table = element;
    read.where = at;
    int64_t index = 0;
    bool ok = source_.integer(*element, "index", at, 1, 99, &index);
    ok = source_.letter(*element, "kind", at, kKeyKinds, &read.key.kind) && ok;
    read.key.index_file = static_cast<uint8_t>(index);
    const toml::array* names = source_.array(*element, "fields", at);
    if (names != nullptr) {
      if (names->empty()) {
        source_.problem(names, at, "fields", "a key is made of at least one field");
        ok = false;
      }
      for (size_t n = 0; n < names->size(); ++n) {
        const auto* name = names->get(n)->as_string();
        if (name == nullptr) {
          source_.problem(names->get(n), SourceReader::element(SourceReader::join(at, "fields"), n),
                          "", "the name of a field of the data record is needed here");
          ok = false;
          continue;
        }
        read.field_names.push_back(name->get());
      }
    } else {
      ok = false;
    }
    // A key is kept only when its index, its kind and its whole list of names were read;
    // check_keys_of and check_index rely on that and do not test for a half-read key.
    if (ok) file.keys.push_back(read);
  }
}

void DefinitionsReader::read_data_file(const std::string& name, const toml::table& table) {
  ReadFile file;
  file.table = &table;
  file.where = SourceReader::join("files", name);
  file.file.name = name;
  source_.check_keys(table, file.where,
                     {"number", "path", "record_length", "capacity", "old_value_size", "keys",
                      "control", "fields"});
  int64_t number = 0;
  int64_t path = 0;
  int64_t length = 0;
  int64_t capacity = 0;
  source_.integer(table, "number", file.where, 1, 99, &number);
  if (source_.integer(table, "path", file.where, 1, kPathIndexes, &path)) {
    check_path(table, file.where, "path", path);
  }
  const bool length_ok =
      source_.integer(table, "record_length", file.where, record_header::kSize, 65535, &length);
  source_.integer(table, "capacity", file.where, 0, kMostRecords, &capacity);
  // The upper bounds above fit these types: 99 and 255 fit a byte, 65535 fits 16 bits and 50000000
  // fits int32_t.
  file.file.number = static_cast<uint8_t>(number);
  file.file.path_index = static_cast<uint8_t>(path);
  file.file.records.record_length = static_cast<uint16_t>(length);
  file.file.records.capacity = static_cast<int32_t>(capacity);
  file.old_value_node = table.get("old_value_size");
  if (file.old_value_node != nullptr) {
    source_.integer(table, "old_value_size", file.where, 0, 65535, &file.old_value_size);
  }
  // The layouts are measured against the record length, so without a valid one they are not read:
  // fields would otherwise be reported as too long for a record whose length is unknown.
  if (length_ok) {
    read_record_layout(file, table, "control", kControlRecordType, false);
    read_record_layout(file, table, "fields", kDataRecordType, true);
  }
  read_keys(file, table);
  data_files_.push_back(std::move(file));
}

void DefinitionsReader::read_index_file(const std::string& name, const toml::table& table) {
  ReadFile file;
  file.table = &table;
  file.where = SourceReader::join("indexes", name);
  file.file.name = name;
  file.file.is_index = true;
  source_.check_keys(table, file.where,
                     {"number", "path", "key_length", "max_keys", "node_length", "max_height",
                      "capacity"});
  int64_t number = 0;
  int64_t path = 0;
  int64_t key_length = 0;
  int64_t max_keys = 0;
  int64_t node_length = 0;
  int64_t max_height = 0;
  int64_t capacity = 0;
  source_.integer(table, "number", file.where, 1, 99, &number);
  if (source_.integer(table, "path", file.where, 1, kPathIndexes, &path)) {
    check_path(table, file.where, "path", path);
  }
  // A key in the index is its field bytes and 4 more, so 5 is the shortest, with one byte of
  // field. Whether these sizes agree with each other and with the key is left to check_index,
  // which is given the key.
  source_.integer(table, "key_length", file.where, 5, kMaxKeyLength, &key_length);
  source_.integer(table, "max_keys", file.where, 4, 32766, &max_keys);
  source_.integer(table, "node_length", file.where, 6, 65535, &node_length);
  source_.integer(table, "max_height", file.where, 1, kMaxIndexHeight, &max_height);
  source_.integer(table, "capacity", file.where, 1, kMostRecords, &capacity);
  file.file.number = static_cast<uint8_t>(number);
  file.file.path_index = static_cast<uint8_t>(path);
  file.file.nodes.key_length = static_cast<int16_t>(key_length);
  file.file.nodes.max_keys = static_cast<int16_t>(max_keys);
  file.file.nodes.node_length = static_cast<uint16_t>(node_length);
  file.file.nodes.max_height = static_cast<int16_t>(max_height);
  file.file.nodes.capacity = static_cast<int32_t>(capacity);
  index_files_.push_back(std::move(file));
}

void DefinitionsReader::check_numbers() {
  // Data files and indexes share one range of numbers, because Dictionary::file and file_name go
  // by the number alone: two files with number 7 would get the same name on disk. Data files are
  // entered first, so a clash between a data file and an index is reported at the index.
  std::map<int, std::string> owners;
  const auto check = [&](const ReadFile& file) {
    // 0 lies outside the range 1 to 99 that a source may give, so it marks a file whose number
    // could not be read.
    if (file.file.number == 0) return;
    const auto [seen, fresh] = owners.emplace(file.file.number, file.where);
    if (!fresh) {
      source_.problem(file.table->get("number"), file.where, "number",
                      "file number " + std::to_string(file.file.number) + " is also the number of " +
                          seen->second);
    }
  };
  for (const ReadFile& file : data_files_) check(file);
  for (const ReadFile& file : index_files_) check(file);
}

// Each field's key kind follows from the keys: a field of the primary key
// is 'P' (its old value is the record's own, a primary key never moves), a
// field of a secondary key only is 'S', any other field is no key field.
void DefinitionsReader::check_key_kinds(ReadFile& file) {
  std::map<std::string, char> kinds;
  for (const ReadKey& key : file.keys) {
    for (const std::string& name : key.field_names) {
      // The [] operator makes a new entry 0, which the first key fills. After that only a primary
      // key overwrites it, so a field in both a primary and a secondary key ends as 'P', whichever
      // key comes first.
      char& kind = kinds[name];
      if (key.key.kind == kPrimaryKey || kind == 0) kind = key.key.kind;
    }
  }
  for (const ReadField& read : file.fields) {
    const DictionaryField& field = read.field;
    if (field.record_type != kDataRecordType) continue;
    const auto found = kinds.find(field.name);
    const char wanted = found == kinds.end() ? 'X' : found->second;
    if (field.key_kind == wanted) continue;
    const std::string name = "field " + std::to_string(field.number) + ": ";
    if (wanted == 'X') {
      source_.problem_at(read.table, read.where,
                         name + "it is part of no key: leave out key = \"" + field.key_kind + "\"");
    } else {
      source_.problem_at(read.table, read.where,
                         name + "it is part of a " +
                             (wanted == kPrimaryKey ? "primary" : "secondary") +
                             " key: write key = \"" + wanted + "\"");
    }
  }
}

// Gives each key the index whose number it names and marks that index as taken by setting its
// data_file. The mark also tells read which indexes no key uses, so this must have run for all
// data files before that test.
void DefinitionsReader::check_keys_of(ReadFile& file) {
  for (ReadKey& key : file.keys) {
    for (const std::string& name : key.field_names) {
      const auto found = std::find_if(file.fields.begin(), file.fields.end(), [&](const ReadField& f) {
        return f.field.record_type == kDataRecordType && f.field.name == name;
      });
      if (found == file.fields.end()) {
        source_.problem(key.table->get("fields"), key.where, "fields",
                        "the data record has no field named \"" + name + "\"");
      }
    }
    ReadFile* index = nullptr;
    for (ReadFile& candidate : index_files_) {
      // The search does not stop at a match: when two indexes share a number the last one is used,
      // and check_numbers has already reported the clash.
      if (candidate.file.number == key.key.index_file) index = &candidate;
    }
    if (index == nullptr) {
      source_.problem(key.table->get("index"), key.where, "index",
                      "key index " + std::to_string(key.key.index_file) +
                          " is not defined: an [indexes] table with number = " +
                          std::to_string(key.key.index_file) + " is needed");
      continue;
    }
    if (index->file.data_file != 0) {
      source_.problem(key.table->get("index"), key.where, "index",
                      "key index " + std::to_string(key.key.index_file) +
                          " already holds another key (of file " +
                          std::to_string(index->file.data_file) + ")");
      continue;
    }
    index->file.data_file = file.file.number;
    check_index(*index, file, key);
  }
}

// Fills the index's field list from the key and then tests the index's sizes. The first three
// tests return on a problem, since the later ones are computed from the numbers they check; too
// few nodes and too low a tree do not depend on each other and may both be reported.
void DefinitionsReader::check_index(ReadFile& index, const ReadFile& data, const ReadKey& key) {
  IndexFileShape& shape = index.file.nodes;
  int key_bytes = 0;
  bool complete = true;
  for (const std::string& name : key.field_names) {
    const auto found = std::find_if(data.fields.begin(), data.fields.end(), [&](const ReadField& f) {
      return f.field.record_type == kDataRecordType && f.field.name == name;
    });
    if (found == data.fields.end()) {
      complete = false;
      continue;
    }
    DictionaryField field = found->field;
    field.record_type = kControlRecordType;  // an index lists its key's fields as record type 1
    field.key_kind = 'X';
    // Offsets are counted anew within the key, in the order the key names its fields: a 6-byte and
    // a 4-byte field get 0 and 6, wherever they lie in the data record, and key_bytes ends at 10.
    field.offset = static_cast<uint16_t>(key_bytes);
    key_bytes += field.length;
    index.file.fields.push_back(field);
  }
  // check_keys_of has already reported the name that was not found, and with a field absent
  // key_bytes would be too small for the tests below.
  if (!complete) return;
  const toml::table& table = *index.table;
  if (shape.key_length != key_bytes + 4) {
    source_.problem(table.get("key_length"), index.where, "key_length",
                    "the key's fields are " + std::to_string(key_bytes) +
                        " bytes, so the key length is " + std::to_string(key_bytes) + " + 4 = " +
                        std::to_string(key_bytes + 4) + ", not " +
                        std::to_string(shape.key_length));
    return;
  }
  if (shape.max_keys % 2 != 0) {
    source_.problem(table.get("max_keys"), index.where, "max_keys",
                    "the maximum keys of a node must be even, not " +
                        std::to_string(shape.max_keys));
    return;
  }
  // By the formula in the message, 4 keys of 14 bytes (10 bytes of fields and 4) need 6 + 4 x 18 =
  // 78 bytes. Only a shorter node is a problem here; a longer one passes this test.
  const int needed_length = node_length_for(shape.max_keys, shape.key_length);
  if (shape.node_length < needed_length) {
    source_.problem(table.get("node_length"), index.where, "node_length",
                    "a node of " + std::to_string(shape.max_keys) + " keys of " +
                        std::to_string(shape.key_length) + " bytes needs 6 + " +
                        std::to_string(shape.max_keys) + " x " +
                        std::to_string(shape.key_length + 4) + " = " +
                        std::to_string(needed_length) + " bytes, not " +
                        std::to_string(shape.node_length));
    return;
  }
  const int64_t records = data.file.records.capacity;
  const int32_t nodes = index_nodes_needed(shape.max_keys, records);
  if (shape.capacity < nodes) {
    source_.problem(table.get("capacity"), index.where, "capacity",
                    plural(shape.capacity, "node", "nodes") + " may not hold the keys of the " +
                        plural(records, "record", "records") + " of " + data.where + ": give it " +
                        std::to_string(nodes) + " or more");
  }
  const int16_t height = index_height_needed(shape.max_keys, records);
  if (shape.max_height < height) {
    source_.problem(table.get("max_height"), index.where, "max_height",
                    "the keys of " + plural(records, "record", "records") + " may need a tree " +
                        std::to_string(height) + " levels high, not " +
                        std::to_string(shape.max_height));
  }
  const std::string shape_problem = index_file_shape_problem(shape);
  if (!shape_problem.empty()) source_.problem_at(&table, index.where, shape_problem);
}

void DefinitionsReader::read(Dictionary* dictionary) {
  const SourceDocument& document = source_.document();
  const toml::table& root = source_.root();
  *dictionary = Dictionary();
  const std::string& stem = document.stem();
  // The stem ABCD01FR gives module ABCD and company 01. With a stem of another form both stay
  // empty and reading goes on, so that problems in the tables are found as well.
  if (stem.size() != 8 || stem.compare(6, 2, "FR") != 0) {
    source_.problem_at(nullptr, "",
                       "a definitions source is named after its file, mmmmccFR.toml (module mmmm, "
                       "company cc)");
  } else {
    dictionary->module = stem.substr(0, 4);
    dictionary->company = stem.substr(4, 2);
  }

  source_.check_keys(root, "", {"work_files_path", "files", "indexes"});
  int64_t work_path = 0;
  if (source_.integer(root, "work_files_path", "", 1, kPathIndexes, &work_path)) {
    check_path(root, "", "work_files_path", work_path);
  }
  dictionary->work_files_path = static_cast<uint8_t>(work_path);

  const toml::table* files = source_.table(root, "files", "");
  if (files != nullptr) {
    for (const auto& [name, node] : *files) {
      const toml::table* table = node.as_table();
      if (table == nullptr) {
        source_.problem(&node, "files", name.str(), "a table [files." + std::string(name.str()) +
                                                        "] is needed here");
        continue;
      }
      read_data_file(std::string(name.str()), *table);
    }
  }
  const toml::table* indexes = source_.table(root, "indexes", "", false);
  if (indexes != nullptr) {
    for (const auto& [name, node] : *indexes) {
      const toml::table* table = node.as_table();
      if (table == nullptr) {
        source_.problem(&node, "indexes", name.str(),
                        "a table [indexes." + std::string(name.str()) + "] is needed here");
        continue;
      }
      read_index_file(std::string(name.str()), *table);
    }
  }

  check_numbers();
  for (ReadFile& file : data_files_) {
    check_key_kinds(file);
    check_keys_of(file);
    uint16_t old_value_size = 0;
    // Adds up the lengths of the fields marked 'P' or 'S', each counted once even when several
    // keys use it: 6 and 4 bytes give 10. This sum is what the dictionary gets; a size written in
    // the source is only compared with it.
    for (const ReadField& read : file.fields) {
      if (read.field.key_kind != 'X') {
        old_value_size = static_cast<uint16_t>(old_value_size + read.field.length);
      }
    }
    file.file.old_value_size = old_value_size;
    if (file.old_value_size >= 0 && file.old_value_size != old_value_size) {
      source_.problem(file.old_value_node, file.where, "old_value_size",
                      "the key fields are " + std::to_string(old_value_size) +
                          " bytes long together, so old_value_size is " +
                          std::to_string(old_value_size) + ", not " +
                          std::to_string(file.old_value_size));
    }
  }
  for (const ReadFile& index : index_files_) {
    // The keys of all data files have been matched by now, so a data_file still at 0 is taken to
    // mean that no key claimed the index. An index without a number is passed over, as no key
    // could have named it.
    if (index.file.data_file == 0 && index.file.number != 0) {
      source_.problem_at(index.table, index.where,
                         "no file's key uses key index " + std::to_string(index.file.number));
    }
  }

  // Names are unique within a file, over both record types: they name the
  // columns of an export.
  for (const ReadFile& file : data_files_) {
    // Dictionary::field_named looks through both record types and returns the first match, so a
    // name used twice would hide the second field from it.
    std::map<std::string, int> names;
    for (const ReadField& read : file.fields) {
      const auto [seen, fresh] = names.emplace(read.field.name, source_line(read.table));
      if (!fresh) {
        source_.problem(read.table->get("name"), read.where, "name",
                        "\"" + read.field.name + "\" already names the field at line " +
                            std::to_string(seen->second));
      }
    }
  }

  for (ReadFile& read : data_files_) {
    for (const ReadField& field : read.fields) read.file.fields.push_back(field.field);
    for (const ReadKey& key : read.keys) read.file.keys.push_back(key.key);
    dictionary->files.push_back(read.file);
  }
  for (const ReadFile& read : index_files_) dictionary->files.push_back(read.file);
  // The tables arrive in the order toml++ walks them, not by number. Sorting makes the order of
  // the files, and with it that of description, follow the file numbers.
  std::stable_sort(dictionary->files.begin(), dictionary->files.end(),
                   [](const DictionaryFile& a, const DictionaryFile& b) { return a.number < b.number; });
}

}  // namespace

// The pointer leads into files and holds only until that vector changes; an unknown number gives
// nullptr, which callers must expect.
const DictionaryFile* Dictionary::file(int number) const {
  for (const DictionaryFile& f : files) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

DictionaryFile* Dictionary::file(int number) {
  for (DictionaryFile& f : files) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// The record type is part of the search because field numbers are unique only within one record
// type.
const DictionaryField* Dictionary::field(int file_number, int record_type, int field_number) const {
  const DictionaryFile* f = file(file_number);
  if (f == nullptr) return nullptr;
  for (const DictionaryField& field : f->fields) {
    if (field.record_type == record_type && field.number == field_number) return &field;
  }
  return nullptr;
}

const DictionaryField* Dictionary::field_named(int file_number, const std::string& name) const {
  const DictionaryFile* f = file(file_number);
  if (f == nullptr) return nullptr;
  for (const DictionaryField& field : f->fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Passes on just a part of the dictionary: field names, offsets and capacities stay behind. An
// index gets the kind 'K', and its node length stands as the record length.
DefinitionsDescription Dictionary::description() const {
  DefinitionsDescription description;
  description.work_file_path_index = work_files_path;
  for (const DictionaryFile& f : files) {
    DefinedFile defined;
    defined.number = f.number;
    defined.kind = f.is_index ? 'K' : kDataFileKind;
    defined.path_index = f.path_index;
    defined.record_length = f.is_index ? f.nodes.node_length : f.records.record_length;
    defined.keys = f.keys;
    for (const DictionaryField& field : f.fields) {
      defined.fields.push_back(
          DefinedField{field.number, field.storage_type, field.length, field.key_kind, field.record_type});
    }
    description.files.push_back(defined);
  }
  return description;
}

std::string Dictionary::file_name(int number) const {
  char name[32];
  // The number takes at least two digits: module ABCD, company 01 and number 7 give ABCD0107.DAT.
  std::snprintf(name, sizeof name, "%s%s%02d.DAT", module.c_str(), company.c_str(), number);
  return name;
}

bool read_definitions_source(SourceReader& source, const std::vector<std::string>* directories,
                             Dictionary* dictionary) {
  // The problem list may already hold entries from earlier reading, so success means that this
  // call added none, not that the list is empty.
  const size_t before = source.problem_count();
  DefinitionsReader reader(source, directories);
  reader.read(dictionary);
  return source.problem_count() == before;
}

bool load_dictionary(const std::string& path, Dictionary* dictionary, SourceProblems* problems) {
  SourceDocument document;
  if (!document.load(path, problems)) return false;
  SourceReader source(document, problems);
  return read_definitions_source(source, nullptr, dictionary);
}

// Writes the definitions file first and then each data and index file with its own shape. It stops
// at the first failure, and what was written before that stays on disk.
int write_dictionary(const Dictionary& dictionary, const std::string& directory,
                     const std::vector<std::string>& directories, std::string* error) {
  if (write_definitions_file(directory, dictionary.module, dictionary.company,
                             dictionary.description(), error) != 0) {
    return 1;
  }
  for (const DictionaryFile& file : dictionary.files) {
    if (file.path_index < 1 || file.path_index > directories.size()) {
      if (error != nullptr) {
        *error = dictionary.file_name(file.number) + ": path index " +
                 std::to_string(file.path_index) + " has no directory";
      }
      return 1;
    }
    const std::string& path_directory = directories[file.path_index - 1];
    std::error_code failed;
    // An empty directory means the current one and needs no making, so failed stays clear.
    // create_directories reports no error for a directory that already exists.
    if (!path_directory.empty()) std::filesystem::create_directories(path_directory, failed);
    if (failed) {
      if (error != nullptr) {
        *error = path_directory + " cannot be made (" + failed.message() + ")";
      }
      return 1;
    }
    // The two parts are joined as they are, so the directory text must end in its separator.
    const std::string path = path_directory + dictionary.file_name(file.number);
    const int16_t code = file.is_index ? write_index_file(path, file.nodes, true)
                                       : write_record_file(path, file.records, true);
    if (code != 0) {
      if (error != nullptr) *error = path + " cannot be written (" + kit_status_text(code) + ")";
      return 1;
    }
  }
  return 0;
}

// Counts from the leaves up with each node at its fewest keys, which gives an upper estimate. For
// max_keys 4 that is 2 keys a node: 100 records need 50 leaves, then 17, 6, 2 and 1 nodes at 3
// children each, 76 in all. No records still give 1 node.
int32_t index_nodes_needed(int16_t max_keys, int64_t records) {
  const int64_t least = std::max<int64_t>(max_keys / 2, 1);
  int64_t level = std::max<int64_t>((records + least - 1) / least, 1);
  int64_t total = level;
  while (level > 1) {
    level = std::max<int64_t>((level + least) / (least + 1), 1);  // at least least + 1 children
    total += level;
  }
  return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// For max_keys 4, t is 3. With 100 records the loop compares 5, 17 and 53, which are reached, and
// 161, which is not, so the height is 4 unless kMaxIndexHeight is lower. No records give height 1.
int16_t index_height_needed(int16_t max_keys, int64_t records) {
  // A tree of height h holds at least 2 t^(h-1) - 1 keys, t = max_keys / 2 + 1.
  const int64_t t = max_keys / 2 + 1;
  int16_t height = 1;
  int64_t power = t;  // t^height
  while (2 * power - 1 <= records && height < kMaxIndexHeight) {
    ++height;
    // Leaves the loop before the next power would make 2 * power overflow int64_t.
    if (power > INT64_MAX / t / 2) break;
    power *= t;
  }
  return height;
}

// Resizes a data file together with the indexes of its keys, so that they stay large enough for
// it. The node capacity is set anew and may shrink, while max_height is only raised, so a greater
// height chosen in the source stays. An unknown number or the number of an index changes nothing
// and gives false.
bool set_dictionary_capacity(Dictionary* dictionary, int number, int32_t records) {
  DictionaryFile* data = dictionary->file(number);
  if (data == nullptr || data->is_index) return false;
  data->records.capacity = records;
  for (const DefinedKey& key : data->keys) {
    DictionaryFile* index = dictionary->file(key.index_file);
    if (index == nullptr || !index->is_index) continue;
    index->nodes.capacity = index_nodes_needed(index->nodes.max_keys, records);
    index->nodes.max_height =
        std::max(index->nodes.max_height, index_height_needed(index->nodes.max_keys, records));
  }
  return true;
}
