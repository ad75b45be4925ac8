/*
 * Leads from the words of a command line to the source definition of one data file, and compares
 * that definition with the layout of the file once it is open. A request is filled from the
 * options and the four words, its path is built from it, and the dictionary loaded from that path
 * supplies the file and its fields. The file and field pointers handed out point into the
 * dictionary, which therefore has to outlive them. The comparison also needs an open handle,
 * because the other side is read from the open-file table.
 */
#include "kit_named_fields.h"

#include <map>
#include <utility>

#include "datafiles/record_file.h"
#include "kit_command_line.h"
#include "kit_open_file.h"

namespace {

const char* record_name(int record_type) {
  return record_type == kControlRecordType ? "control record" : "data record";
}

std::string key_kind_name(char kind) {
  if (kind == kPrimaryKey) return ", primary key";
  if (kind == kSecondaryKey) return ", secondary key";
  return "";
}

// Serves both as the value compared and as the text shown, for example "type T, 8 bytes at offset
// 10, secondary key". Two layouts agree exactly when their texts are equal, so anything that is to
// be compared must appear here.
std::string layout_text(char storage_type, int length, int offset, char key_kind) {
  return "type " + std::string(1, storage_type) + ", " + std::to_string(length) +
         (length == 1 ? " byte" : " bytes") + " at offset " + std::to_string(offset) +
         key_kind_name(key_kind);
}

// The key kind a field entry of open_files says: a field with an old-value
// copy belongs to a key, 'P' to the primary one.
char entry_key_kind(const FieldEntry& entry) {
  // For a secondary key it makes no difference whether the field is marked changed or unchanged at
  // the moment; both mean that it belongs to a key.
  if (entry.changed == kChangedPrimary) return kPrimaryKey;
  if (entry.changed == kChangedNo || entry.changed == kChangedYes) return kSecondaryKey;
  return 'X';
}

std::string key_text(const KeyTableEntry& key) {
  // 0 and 0xFF both mark an unused slot, the same test kit_definitions_agree makes for the entry
  // of the open file.
  if (key.index_file == 0 || key.index_file == 0xFF) return "no key";
  return "index file " + std::to_string(key.index_file) + ", kind '" + std::string(1, key.kind) +
         "'";
}

}  // namespace

// The options write through references to the members of *request, so the request must stay in
// place until line has been parsed. The directory set here remains when --source is not given.
void add_table_options(KitCommandLine* line, KitTableRequest* request) {
  request->source_directory = QX_DATA_DIR;
  line->app()
      .add_option("--source", request->source_directory,
                  "the directory of the module's source mmmmccFR.toml,\n"
                  "by default the kit's data directory")
      ->type_name("DIR");
  line->app().add_flag("--control", request->control, "the control record instead of the records");
}

bool kit_table_request(const std::vector<std::string>& words, KitTableRequest* request,
                       std::string* error) {
  // Words after the fourth are not looked at here.
  if (words.size() < 4) {
    *error = "give AUSER-DIR MODULE COMPANY FILE-NUMBER";
    return false;
  }
  const std::vector<std::string> named(words.begin(), words.begin() + 4);
  return kit_data_file_from_args(named, &request->file, error);
}

// For module QXPR and company 01 the name is QXPR01FR.toml. It is appended directly to what
// kit_directory returns, so that text has to end in a separator.
std::string kit_table_source_path(const KitTableRequest& request) {
  return kit_directory(request.source_directory) + request.file.module + request.file.company +
         "FR.toml";
}

bool kit_load_table_source(const KitTableRequest& request, Dictionary* dictionary,
                           const DictionaryFile** file, std::string* error) {
  const std::string path = kit_table_source_path(request);
  SourceProblems problems;
  if (!load_dictionary(path, dictionary, &problems)) {
    std::string lines;
    // Lists every problem of the source on a line of its own, so that they can be corrected in one
    // go.
    for (const SourceProblem& problem : problems.all()) {
      lines += "\n  " + SourceProblems::line_of(problem);
    }
    *error = "the source of the definitions, " + path +
             ", cannot be read (give its directory with --source DIR):" + lines;
    return false;
  }
  const std::string name = kit_file_name(request.file, request.file.file_number);
  *file = dictionary->file(request.file.file_number);
  if (*file == nullptr) {
    *error = name + " is not defined in " + path;
    return false;
  }
  // *file is already set when an index or a clashing field name is refused, so callers must go by
  // the return value and not by the pointer.
  if ((*file)->is_index) {
    *error = name + " is a key index; its keys come from the records of its data file";
    return false;
  }
  // A field with this name would give the CSV two columns called "record". The fields of both
  // record types are checked, whichever the request is for.
  for (const DictionaryField& field : (*file)->fields) {
    if (field.name == kRecordColumn) {
      *error = path + ": a field of " + name + " is named \"" + kRecordColumn +
               "\", the column of the record number";
      return false;
    }
  }
  return true;
}

// Gathers all differences instead of stopping at the first; only a handle without an open file
// ends it at once. Key slots are compared by position, fields by record type and number, so the
// order of the fields does not matter.
bool kit_definitions_agree(const DictionaryFile& source, int16_t handle,
                           std::vector<std::string>* differences) {
  differences->clear();
  const OpenFileEntry* entry = open_file_entry(handle);
  if (entry == nullptr) {
    differences->push_back("the file is not open");
    return false;
  }
  if (entry->record_length != source.records.record_length) {
    differences->push_back("the record length is " + std::to_string(source.records.record_length) +
                           " in the source and " + std::to_string(entry->record_length) +
                           " in the definitions file");
  }
  for (int k = 0; k < kKeyTableSize; ++k) {
    KeyTableEntry wanted;
    // Slots past the source's last key keep the defaults of KeyTableEntry, so an extra key in the
    // definitions file is still noticed.
    if (static_cast<size_t>(k) < source.keys.size()) {
      wanted.index_file = source.keys[k].index_file;
      wanted.kind = source.keys[k].kind;
    }
    const KeyTableEntry& found = entry->keys[k];
    const bool wanted_none = wanted.index_file == 0;
    const bool found_none = found.index_file == 0 || found.index_file == 0xFF;
    // The first slot unused on both sides ends the comparison; slots after it are not looked at.
    if (wanted_none && found_none) break;
    if (wanted_none != found_none || wanted.index_file != found.index_file ||
        wanted.kind != found.kind) {
      differences->push_back("key " + std::to_string(k) + " is " + key_text(wanted) +
                             " in the source and " + key_text(found) + " in the definitions file");
    }
  }

  // Record type and number together form the key, since the control record and the data record may
  // use the same field number.
  std::map<std::pair<int, int>, const DictionaryField*> by_number;
  for (const DictionaryField& field : source.fields) {
    by_number[{field.record_type, field.number}] = &field;
  }
  const uint8_t* buffer = hand_record_buffer(handle);
  std::map<std::pair<int, int>, bool> seen;
  for (const FieldEntry* e = field_list(*entry); e != nullptr && !is_end_entry(*e); ++e) {
    const std::pair<int, int> id{e->record_type, e->field_number};
    const std::string what =
        "field " + std::to_string(e->field_number) + " of the " + record_name(e->record_type);
    const auto found = by_number.find(id);
    if (found == by_number.end()) {
      differences->push_back(what + " is in the definitions file but not in the source");
      continue;
    }
    // Marked before the layouts are compared, so a field that differs is not also reported as
    // absent from the definitions file.
    seen[id] = true;
    const DictionaryField& field = *found->second;
    // The entry holds an address, not an offset, so the offset is its distance from the start of
    // the buffer: bytes at buffer + 10 give 10. Without a buffer or an address it becomes -1.
    const int offset = buffer != nullptr && field_bytes(*e) != nullptr
                           ? static_cast<int>(field_bytes(*e) - buffer)
                           : -1;
    const std::string in_source =
        layout_text(field.storage_type, field.length, field.offset,
                    field.key_kind == kPrimaryKey || field.key_kind == kSecondaryKey
                        ? field.key_kind
                        : 'X');
    const std::string in_file = layout_text(e->storage_type, e->length, offset, entry_key_kind(*e));
    if (in_source != in_file) {
      differences->push_back(what + " (" + field.name + ") is " + in_source + " in the source, " +
                             in_file + " in the definitions file");
    }
  }
  // The loop above sees only fields of the definitions file; this one finds those that the source
  // alone has.
  for (const DictionaryField& field : source.fields) {
    if (seen.count({field.record_type, field.number}) == 0) {
      differences->push_back("field " + std::to_string(field.number) + " (" + field.name +
                             ") of the " + record_name(field.record_type) +
                             " is in the source but not in the definitions file");
    }
  }
  return differences->empty();
}

// Keeps the order of file.fields and returns pointers into it, so they are valid only as long as
// the dictionary behind file.
std::vector<const DictionaryField*> kit_table_fields(const DictionaryFile& file, int record_type,
                                                     bool all_fields) {
  std::vector<const DictionaryField*> fields;
  for (const DictionaryField& field : file.fields) {
    if (field.record_type != record_type) continue;
    if (record_type == kControlRecordType && field.offset < record_header::kSize) continue;
    if (field.name.empty() && !all_fields) continue;
    fields.push_back(&field);
  }
  return fields;
}

std::string kit_column_name(const DictionaryField& field) {
  return field.name.empty() ? std::to_string(field.number) : field.name;
}
