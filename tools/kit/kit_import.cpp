/*
 * Turns a CSV into records of one data file: it parses the text, binds the columns to fields,
 * checks the rows and only then writes through the record service, which gets each record from the
 * buffer of the open data file. Two paths part after the columns are bound, one rewriting the
 * control record in place and the other adding data records, if asked after deleting the old ones.
 * Faults of the CSV gather in a list so that many can be told at once, while other failures set
 * one error text; the exit code tells which. The data path holds the files alone when rows give
 * record numbers or replace the old ones, and then copies them to memory before the first write.
 * Otherwise it shares them with the stations and remembers what it added. A write that fails part
 * way is undone from those copies or that list.
 */
#include "kit_import.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>

#include "csv.h"
#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "kit_command_line.h"
#include "kit_field_text.h"
#include "kit_open_file.h"

namespace {

// Strips blanks only, not tabs or line ends: "  12 " gives "12", and a text of nothing but blanks
// gives "". The early return is needed because npos would make substr throw.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A row without any values counts as blank too, since all_of is true for an empty range.
bool all_blank(const std::vector<std::string>& values) {
  return std::all_of(values.begin(), values.end(),
                     [](const std::string& value) { return trimmed(value).empty(); });
}

std::string plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A column of the CSV: the field it fills, or the record number.
struct Column {
  size_t position = 0;  // 0-based place in the row
  std::string name;
  // A null field is what marks the record column from read_columns on; until then it is null for
  // every column.
  const DictionaryField* field = nullptr;  // nullptr: the record column
};

// A row converted into the record it becomes.
struct StagedRow {
  // The row's number in the CSV, kept because blank rows are left out and an index into the rows
  // would name the wrong one in messages.
  int row = 0;
  int32_t record = 0;  // the record it goes to; 0: wherever the file has room
  // The whole record as it stood in the record buffer. The buffer is used again for the next row,
  // so each row needs its own copy.
  std::vector<uint8_t> image;
};

// The bytes of records first to last of an open file, to put it back.
struct FileCopy {
  // Borrowed, not owned: the file must still be open under this handle when put_back runs.
  int16_t handle = -1;
  uint16_t length = 0;
  std::vector<std::vector<uint8_t>> records;
};

// Reads record 0 as well, so a capacity of 100 gives 101 records. Key indexes are copied the same
// way, with the node length as length and the capacity from their own header. It stops at the
// first failure and leaves the copy incomplete, so the caller must not go on to write.
int16_t copy_file(int16_t handle, uint16_t length, int32_t capacity, FileCopy* copy) {
  copy->handle = handle;
  copy->length = length;
  copy->records.assign(static_cast<size_t>(capacity) + 1, std::vector<uint8_t>(length));
  for (int32_t r = 0; r <= capacity; ++r) {
    const int16_t result = sys_read(copy->records[r].data(), r, length, handle);
    if (result != 0) return result;
  }
  return 0;
}

// Goes on after a failed write, so that as much as possible is restored, and returns the first
// failure code. Record 0 goes back with the rest, which restores the counts in the header.
int16_t put_back(const FileCopy& copy) {
  int16_t first_failure = 0;
  for (size_t r = 0; r < copy.records.size(); ++r) {
    const int16_t result =
        sys_write(copy.records[r].data(), static_cast<int32_t>(r), copy.length, copy.handle);
    if (result != 0 && first_failure == 0) first_failure = result;
  }
  return first_failure;
}

// Serves one import: rows_, staged_ and added_ only grow, so an object must not run twice. The
// request, the result and the error text belong to the caller and must outlive it. buffer_ and
// header_ are set by open, and nothing that needs them may run earlier.
class Importer {
 public:
  Importer(const KitTableRequest& request, KitImport* import, std::string* error)
      : request_(request), import_(import), error_(error) {}

  int run(const std::string& csv, bool replace);

 private:
  bool read_rows(const std::string& csv);
  void read_columns();
  // Only notes the fault and does not stop anything: the caller goes on to the next cell or row,
  // and a later test of the list ends the import.
  void fault(int row, const std::string& column, const std::string& what) {
    import_->faults.push_back("row " + std::to_string(row) + ", column " + column + ": " + what);
  }
  void file_fault(const std::string& what) { import_->faults.push_back(what); }
  bool open(uint8_t open_mode);
  bool check_indexes(int64_t keys_after);
  void stage_rows(const std::set<int32_t>& live, const std::map<std::string, int32_t>& keys);
  std::string primary_key(const uint8_t* record) const;
  std::string primary_key_text() const;
  std::string primary_key_columns() const;
  bool add_at(int32_t record, const StagedRow& row);
  bool add_anywhere(const StagedRow& row, bool look_up_key);
  int16_t set_next_free_to_first_free();
  int import_data(bool replace);
  int import_control();
  std::string undo(const std::vector<FileCopy>& copies);
  int failed_write(const std::string& what, const std::vector<FileCopy>& copies);

  const KitTableRequest& request_;
  KitImport* import_;
  std::string* error_;
  std::string name_;  // "QXPR0101.DAT"
  Dictionary dictionary_;
  const DictionaryFile* source_ = nullptr;
  int record_type_ = kDataRecordType;
  std::vector<CsvRow> rows_;  // the rows after the first that hold a value
  // Counts unnamed columns too, since it is the width that each row is measured against.
  size_t width_ = 0;          // the columns the first row names
  // First every column of the first row; after read_columns only those bound to a field or to the
  // record number.
  std::vector<Column> columns_;
  std::vector<const DictionaryField*> key_fields_;  // the primary key's, in key order
  KitKeyFiles files_;
  // The record buffer tied to files_.data. Storing a field's text, record_io and the key functions
  // all work on it, so its content lasts only until the next of these calls that fills it.
  uint8_t* buffer_ = nullptr;
  // The header as it was at opening. Adds and deletes change the one in the file, so code that
  // writes a header reads it again first and takes only the capacity from here.
  RecordHeader header_;
  std::vector<StagedRow> staged_;
  // In the order of adding, which undo follows backwards.
  std::vector<int32_t> added_;  // records added so far
};

// Returns false when no columns can be told from the text, as nothing after that could be checked.
// On success rows_ holds the rows that have a value, and columns_ the trimmed names with their
// places, not yet bound to fields.
bool Importer::read_rows(const std::string& csv) {
  std::vector<CsvRow> rows;
  CsvFault csv_fault;
  if (!read_csv(csv, &rows, &csv_fault)) {
    file_fault("row " + std::to_string(csv_fault.row) + ": " + csv_fault.what);
    return false;
  }
  if (rows.empty() || all_blank(rows[0].values)) {
    file_fault("row 1: the first row must name the columns");
    return false;
  }
  width_ = rows[0].values.size();
  for (size_t i = 1; i < rows.size(); ++i) {
    // A row with only blanks, such as a last line of separators, is dropped here and so is neither
    // a record nor a fault.
    if (!all_blank(rows[i].values)) rows_.push_back(rows[i]);
  }
  const std::vector<std::string>& names = rows[0].values;
  for (size_t i = 0; i < names.size(); ++i) {
    Column column;
    column.position = i;
    column.name = trimmed(names[i]);
    columns_.push_back(column);
  }
  return true;
}

// Binds each named column to its field; a column without a name must be
// empty in every row.
void Importer::read_columns() {
  // Only the fields that may be imported for this record type are listed here; a name found
  // elsewhere in the source gets a more exact message further down.
  std::map<std::string, const DictionaryField*> by_name;
  for (const DictionaryField* field : kit_table_fields(*source_, record_type_, true)) {
    by_name[kit_column_name(*field)] = field;
  }
  std::map<std::string, size_t> seen;
  std::vector<Column> bound;
  for (const Column& column : columns_) {
    // Places are 0-based inside and 1-based in messages. A column without a name is reported by
    // this number instead.
    const std::string number = std::to_string(column.position + 1);
    if (column.name.empty()) {
      for (const CsvRow& row : rows_) {
        if (column.position < row.values.size() && !trimmed(row.values[column.position]).empty()) {
          fault(row.number, number, "a value under a column that the first row does not name");
          // One fault for each unnamed column is enough; without the break a long CSV would repeat
          // it for row after row.
          break;
        }
      }
      continue;
    }
    // emplace leaves the earlier entry alone when the name is known, so the message can give both
    // places: a name at positions 1 and 4 is told as "columns 2 and 5".
    const auto [earlier, fresh] = seen.emplace(column.name, column.position);
    if (!fresh) {
      fault(1, column.name,
            "named twice (columns " + std::to_string(earlier->second + 1) + " and " + number + ")");
      continue;
    }
    if (column.name == kRecordColumn) {
      if (record_type_ == kControlRecordType) {
        fault(1, column.name, "the control record is record 0 and takes no record number");
        continue;
      }
      // Bound with its field left null, which the later steps read as the record number.
      bound.push_back(column);
      continue;
    }
    const auto found = by_name.find(column.name);
    if (found != by_name.end()) {
      Column with_field = column;
      with_field.field = found->second;
      bound.push_back(with_field);
      continue;
    }
    // The name is not one to import here. The search now covers all fields of the source, of both
    // record types, just to say why the column is refused.
    const DictionaryField* other = nullptr;
    for (const DictionaryField& field : source_->fields) {
      if (kit_column_name(field) == column.name) other = &field;
    }
    if (other == nullptr) {
      // The order of these cases matters: a count of the record header is also a field of the
      // control record, and it must be caught first, or the message would advise --control for a
      // field that the file keeps itself.
      fault(1, column.name, name_ + " has no field of that name");
    } else if (other->record_type == kControlRecordType && other->offset < record_header::kSize) {
      fault(1, column.name, "a count of the record header, which the file keeps itself");
    } else if (other->record_type == kControlRecordType) {
      fault(1, column.name, "a field of the control record (import it with --control)");
    } else {
      fault(1, column.name, "a field of the data records, not of the control record");
    }
  }
  columns_ = bound;

  // Short rows are faults because the later steps index a row by column position without a test of
  // their own. Extra cells are allowed while they are blank: with 3 named columns, a row of 5
  // cells whose last holds a value is told as "a value in column 5, after the 3 columns".
  for (const CsvRow& row : rows_) {
    if (row.values.size() < width_) {
      import_->faults.push_back("row " + std::to_string(row.number) + ": " +
                                plural(static_cast<int64_t>(row.values.size()), "value", "values") +
                                " where the first row names " +
                                plural(static_cast<int64_t>(width_), "column", "columns"));
      continue;
    }
    for (size_t i = width_; i < row.values.size(); ++i) {
      if (!trimmed(row.values[i]).empty()) {
        import_->faults.push_back("row " + std::to_string(row.number) + ": a value in column " +
                                  std::to_string(i + 1) + ", after the " +
                                  plural(static_cast<int64_t>(width_), "column", "columns") +
                                  " the first row names");
        break;
      }
    }
  }
}

// Leaves the files open with buffer_ and header_ set. A false return always comes with a text in
// *error_, never with an entry in the fault list, because the trouble lies with the files and not
// with the CSV.
bool Importer::open(uint8_t open_mode) {
  std::string why;
  if (!files_.open(request_.file, open_mode, &why)) {
    *error_ = why;
    // Refused alone but opened shared: a station has the files open.
    std::string ignored;
    // This second opening is a probe only. It is closed at once, since going on with shared files
    // would break the promise that the caller holds them alone.
    if (open_mode == kOpenExclusive && files_.open(request_.file, kOpenShared, &ignored)) {
      files_.close();
      *error_ = name_ + " or one of its key indexes is in use at a station; " +
                (record_type_ == kControlRecordType
                     ? std::string("the control record is rewritten")
                     : std::string("an import that gives record numbers or replaces the records "
                                   "is made")) +
                " with the files held alone: try again when no station uses them";
    }
    return false;
  }
  std::vector<std::string> differences;
  // Fields are stored at the offsets that the source gives, so a file built from other definitions
  // would get its values in the wrong places. This has to be settled before any cell is stored.
  if (!kit_definitions_agree(*source_, files_.data, &differences)) {
    *error_ = request_.file.directory + request_.file.module + request_.file.company +
              "FR.DAT does not describe " + name_ + " as its source " +
              kit_table_source_path(request_) + " does:";
    for (const std::string& line : differences) *error_ += "\n  " + line;
    *error_ += "\nbuild the installation from that source again, or name the source it was "
               "built from with --source DIR";
    return false;
  }
  buffer_ = hand_record_buffer(files_.data);
  uint8_t bytes[record_header::kSize];
  const int16_t result = sys_read(bytes, 0, record_header::kSize, files_.data);
  if (buffer_ == nullptr || result != 0) {
    *error_ = name_ + ": its header cannot be read: " + kit_code_text(result);
    return false;
  }
  header_ = decode_record_header(bytes);
  return true;
}

// Every key index must be sound and must be able to take the keys it will
// hold, so that no add can fail half way for want of room.
bool Importer::check_indexes(int64_t keys_after) {
  // keys_after is the number of records the file will hold, not the number added. An index that
  // cannot be read or is marked damaged ends the import with an error; one that is too small is a
  // fault, and the loop goes on to list the others. A true return can therefore still leave new
  // faults.
  for (const KitKeyIndex& index : files_.indexes) {
    const std::string index_name = kit_file_name(request_.file, index.file_number);
    uint8_t bytes[index_header::kSize];
    const int16_t result = sys_read(bytes, 0, index_header::kSize, index.handle);
    if (result != 0) {
      *error_ = index_name + ": its header cannot be read: " + kit_code_text(result);
      return false;
    }
    const IndexHeader header = decode_index_header(bytes);
    if (header.damage_mark == kIndexDamaged) {
      *error_ = index_name + " is marked damaged; rebuild it first (qxkit rebuild " +
                request_.file.directory + " " + request_.file.module + " " + request_.file.company +
                " " + std::to_string(request_.file.file_number) + ")";
      return false;
    }
    const int32_t nodes = index_nodes_needed(header.max_keys, keys_after);
    if (nodes > header.capacity) {
      file_fault(index_name + ": the keys of " + plural(keys_after, "record", "records") +
                 " may need " + std::to_string(nodes) + " nodes of the key index, which has " +
                 std::to_string(header.capacity));
    }
    const int16_t height = index_height_needed(header.max_keys, keys_after);
    if (height > header.max_height) {
      file_fault(index_name + ": the keys of " + plural(keys_after, "record", "records") +
                 " may need a tree " + std::to_string(height) + " levels high, not " +
                 std::to_string(header.max_height));
    }
  }
  return true;
}

// Joins the raw bytes of the key fields in key order, not their text, so two cells written
// differently but stored alike count as the same key. Without key fields the result is empty and
// would match for every record, so callers test key_fields_ first.
std::string Importer::primary_key(const uint8_t* record) const {
  std::string key;
  for (const DictionaryField* field : key_fields_) {
    key.append(reinterpret_cast<const char*>(record) + field->offset, field->length);
  }
  return key;
}

// The primary key of the record buffer as the export writes its fields.
std::string Importer::primary_key_text() const {
  std::string text;
  for (const DictionaryField* field : key_fields_) {
    if (!text.empty()) text += " ";
    text += kit_field_text(*field, files_.data);
  }
  // A key of blanks would leave a hole in the message, so the names of its columns are given
  // instead.
  if (trimmed(text).empty()) return "a blank " + primary_key_columns();
  return text;
}

std::string Importer::primary_key_columns() const {
  std::string text;
  for (const DictionaryField* field : key_fields_) {
    if (!text.empty()) text += "+";
    text += kit_column_name(*field);
  }
  return text;
}

// Builds the record image of each row in the shared buffer and keeps the sound ones in staged_.
// live and keys tell what the file holds already; for a replacement the caller passes both empty,
// as those records will be gone. Since rows with faults are missing from staged_, it may be
// written only when the fault list is empty.
void Importer::stage_rows(const std::set<int32_t>& live,
                          const std::map<std::string, int32_t>& keys) {
  std::map<int32_t, int> rows_by_record;
  std::map<std::string, int> rows_by_key;
  const size_t length = files_.record_length;
  for (const CsvRow& row : rows_) {
    if (row.values.size() < width_) continue;  // already a fault
    // Each row starts from a cleared buffer; otherwise a field without a column in the CSV would
    // keep the value of the row before.
    std::memset(buffer_, 0, length);
    clear_fields(kDataRecordType, files_.data);
    StagedRow staged;
    staged.row = row.number;
    bool sound = true;
    for (const Column& column : columns_) {
      const std::string& cell = row.values[column.position];
      if (column.field != nullptr) {
        std::string what;
        if (!kit_store_field_text(*column.field, cell, files_.data, &what)) {
          fault(row.number, column.name, what);
          // The row is given up only after its last column, so that all its bad cells are listed
          // together.
          sound = false;
        }
        continue;
      }
      const std::string text = trimmed(cell);
      // A blank record number leaves 0, and the row goes wherever there is room. Rows with and
      // without a number may stand in one CSV.
      if (text.empty()) continue;
      // At most 10 digits are taken, so stoll cannot overflow. "12a", "-3" and longer numbers
      // become 0, which the range test below refuses along with a true 0. That test must also come
      // before the cast to 32 bits.
      const bool digits = text.size() <= 10 && std::all_of(text.begin(), text.end(), [](char c) {
                            return c >= '0' && c <= '9';
                          });
      const int64_t number = digits ? std::stoll(text) : 0;
      if (number < 1 || number > header_.capacity) {
        fault(row.number, column.name,
              text + " is not a record number of " + name_ + " (1 to " +
                  std::to_string(header_.capacity) + ")");
        sound = false;
        continue;
      }
      staged.record = static_cast<int32_t>(number);
      // The first row to name a record keeps it: if rows 2, 5 and 9 all give record 7, rows 5 and
      // 9 are both told that row 2 has it.
      const auto [earlier, fresh] = rows_by_record.emplace(staged.record, row.number);
      if (!fresh) {
        fault(row.number, column.name,
              "record " + text + " is also given in row " + std::to_string(earlier->second));
        sound = false;
      } else if (live.count(staged.record) != 0) {
        fault(row.number, column.name,
              "record " + text + " of " + name_ +
                  " holds data already (leave the record number out to add the row where there "
                  "is room, or replace the records with --replace)");
        sound = false;
      }
    }
    // The key is not checked for such a row: a cell that could not be stored may be part of it,
    // and the comparison would then report a clash that is not there.
    if (!sound) continue;
    if (!key_fields_.empty()) {
      // Must follow the storing of all cells, since the key is taken from the buffer. The messages
      // below also read the buffer, so they must be made before the next row clears it.
      const std::string key = primary_key(buffer_);
      const auto [earlier, fresh] = rows_by_key.emplace(key, row.number);
      if (!fresh) {
        fault(row.number, primary_key_columns(),
              primary_key_text() + " is also the key of row " + std::to_string(earlier->second));
        continue;
      }
      const auto held = keys.find(key);
      if (held != keys.end()) {
        fault(row.number, primary_key_columns(),
              primary_key_text() + " is already the key of record " +
                  std::to_string(held->second) + " of " + name_);
        continue;
      }
    }
    staged.image.assign(buffer_, buffer_ + length);
    staged_.push_back(std::move(staged));
  }
}

// Puts the row at the record it names: with the file held alone, the
// free-record search of the add is started at that record, which is free.
bool Importer::add_at(int32_t record, const StagedRow& row) {
  uint8_t bytes[record_header::kSize];
  int16_t result = lock_record(0, files_.data);
  if (result == 0) {
    // The header is read again under the lock, so that only next_free changes and the counts left
    // by the adds before this one stay as they are.
    result = sys_read(bytes, 0, record_header::kSize, files_.data);
    if (result == 0) {
      RecordHeader header = decode_record_header(bytes);
      header.next_free = record;
      encode_record_header(header, bytes);
      result = sys_write(bytes, 0, record_header::kSize, files_.data);
    }
    // Released after a failed read or write too; only a lock that was not obtained skips this.
    unlock_record(0, files_.data);
  }
  if (result != 0) {
    *error_ = name_ + ": its header cannot be written: " + kit_code_text(result);
    return false;
  }
  std::memcpy(buffer_, row.image.data(), row.image.size());
  int32_t added = 0;
  result = record_io(kDataRecordType, &added, files_.data, kModeAdd);
  if (result != 0) {
    *error_ = "row " + std::to_string(row.row) + " cannot be added: " + kit_code_text(result);
    return false;
  }
  // Noted before the place is compared, because the record is in the file even if it went to the
  // wrong one.
  added_.push_back(added);
  if (added != record) {
    *error_ = "row " + std::to_string(row.row) + " went to record " + std::to_string(added) +
              ", not to record " + std::to_string(record);
    return false;
  }
  return true;
}

// Returns false for two different reasons: a key that was taken meanwhile adds a fault, while a
// failed add sets *error_. The caller tells them apart by whether the fault list is still empty.
bool Importer::add_anywhere(const StagedRow& row, bool look_up_key) {
  std::memcpy(buffer_, row.image.data(), row.image.size());
  if (look_up_key && !key_fields_.empty()) {
    // A station may have added the same key since the rows were checked.
    const std::string fields = primary_key(buffer_);
    for (const KitKeyIndex& index : files_.indexes) {
      if (index.kind != kPrimaryKey) continue;
      // Zeroed first, so that any bytes of the index's key beyond the primary key's fields are
      // defined when the whole key length is handed over.
      uint8_t key[kMaxKeyLength] = {};
      std::memcpy(key, fields.data(), std::min(fields.size(), sizeof key));
      const int32_t found = find_key(std::span<uint8_t>(key, static_cast<size_t>(index.key_length)),
                                     static_cast<int16_t>(fields.size()), kFindAtOrAfter,
                                     index.handle);
      if (found >= 1) {
        fault(row.row, primary_key_columns(),
              primary_key_text() + " was added meanwhile at a station, as record " +
                  std::to_string(found));
        return false;
      }
    }
  }
  int32_t added = 0;
  const int16_t result = record_io(kDataRecordType, &added, files_.data, kModeAdd);
  if (result != 0) {
    *error_ = "row " + std::to_string(row.row) + " cannot be added: " + kit_code_text(result);
    return false;
  }
  added_.push_back(added);
  return true;
}

// After rows were put at their records the search for a free record starts
// at the first free one again, as the file's own adds and deletes leave it.
int16_t Importer::set_next_free_to_first_free() {
  // Stands when no record is free. With capacity 5 and records 1, 2 and 4 in use the result is 3;
  // with all five in use it is 6.
  int32_t first_free = header_.capacity + 1;
  for (int32_t r = 1; r <= header_.capacity; ++r) {
    const int16_t result = record_in_use(r, files_.data);
    if (result == 0) {
      first_free = r;
      break;
    }
    // Being in use is the expected answer and the loop goes on; any other code is a real failure,
    // and the header is then left as it is.
    if (result != record_status::kRecordInUse) return result;
  }
  uint8_t bytes[record_header::kSize];
  int16_t result = lock_record(0, files_.data);
  if (result != 0) return result;
  result = sys_read(bytes, 0, record_header::kSize, files_.data);
  if (result == 0) {
    RecordHeader header = decode_record_header(bytes);
    header.next_free = first_free;
    encode_record_header(header, bytes);
    result = sys_write(bytes, 0, record_header::kSize, files_.data);
  }
  unlock_record(0, files_.data);
  return result;
}

// A write failed part way. Held alone, the files are put back as they
// were; shared, the records this import added are deleted again. Returns
// what became of them.
std::string Importer::undo(const std::vector<FileCopy>& copies) {
  // Cleared first, so that the result no longer counts records whose adding or deleting is being
  // taken back.
  import_->added = 0;
  import_->removed = 0;
  // Copies exist exactly when the files are held alone. Writing whole files back while stations
  // share them would wipe out what the stations wrote since, so in that case only this import's
  // own records are deleted.
  if (!copies.empty()) {
    int16_t result = 0;
    for (const FileCopy& copy : copies) {
      const int16_t put = put_back(copy);
      if (result == 0) result = put;
    }
    return result == 0 ? "the files were put back as they were"
                       : "the files could not all be put back (" + kit_code_text(result) +
                             "): check them with qxkit check";
  }
  int16_t result = 0;
  // Later records go first, and a failed delete does not stop the rest; the first failure code is
  // the one reported.
  for (auto r = added_.rbegin(); r != added_.rend(); ++r) {
    int32_t record = *r;
    const int16_t deleted = record_io(kDataRecordType, &record, files_.data, kModeDelete);
    if (result == 0) result = deleted;
  }
  if (added_.empty()) return "nothing was added";
  if (result == 0) {
    return "the " + plural(static_cast<int64_t>(added_.size()), "record", "records") +
           " added before it were deleted again";
  }
  return "the records added before it could not all be deleted again (" + kit_code_text(result) +
         "): check the file with qxkit check";
}

// what may be *error_ itself, as some callers pass it. That works because undo leaves *error_
// alone and the joined text is complete before it is assigned.
int Importer::failed_write(const std::string& what, const std::vector<FileCopy>& copies) {
  const std::string outcome = undo(copies);
  *error_ = what + "; " + outcome;
  return kKitExitUsage;
}

int Importer::import_data(bool replace) {
  // Decided before the files are opened, since it sets how they are opened. One filled cell in the
  // record column is enough, even if it later proves to be no number; a record column that is
  // blank in all rows leaves the files shared.
  const bool placed = std::any_of(rows_.begin(), rows_.end(), [&](const CsvRow& row) {
    return std::any_of(columns_.begin(), columns_.end(), [&](const Column& column) {
      return column.field == nullptr && column.position < row.values.size() &&
             !trimmed(row.values[column.position]).empty();
    });
  });
  const bool alone = placed || replace;
  if (!open(alone ? kOpenExclusive : kOpenShared)) return kKitExitUsage;

  // The primary key's fields, as its key index takes them.
  for (const DefinedKey& key : source_->keys) {
    if (key.kind != kPrimaryKey) continue;
    const DictionaryFile* index = dictionary_.file(key.index_file);
    if (index == nullptr) continue;
    // The index lists its fields by number in key order, and the data record's field of the same
    // number gives the offset and length to read. This must be done before the walk over the live
    // records, which builds keys from key_fields_.
    for (const DictionaryField& key_field : index->fields) {
      const DictionaryField* field =
          dictionary_.field(source_->number, kDataRecordType, key_field.number);
      if (field != nullptr) key_fields_.push_back(field);
    }
    break;
  }

  // What the file holds: its records and their primary keys.
  std::set<int32_t> live;
  std::map<std::string, int32_t> keys;
  if (!files_.for_each_live_record(
          name_,
          [&](int32_t r) {
            live.insert(r);
            // Relies on the walk having put record r in buffer_. If two records should have the
            // same key, emplace keeps the first.
            if (!key_fields_.empty()) keys.emplace(primary_key(buffer_), r);
            return true;
          },
          error_)) {
    return kKitExitUsage;
  }
  // The old keys cannot clash with the new rows once their records are deleted. live itself is
  // kept, as it is the list of records to delete.
  if (replace) keys.clear();

  stage_rows(replace ? std::set<int32_t>{} : live, keys);
  // With replace the old records count for nothing. Otherwise, with capacity 100 and 97 live
  // records, there is room for 3, and a CSV of 4 rows is a fault even if every row is sound.
  const int64_t held = replace ? 0 : static_cast<int64_t>(live.size());
  const int64_t room = header_.capacity - held;
  const int64_t rows = static_cast<int64_t>(rows_.size());
  if (rows > room) {
    file_fault(name_ + " has room for " + plural(room, "more record", "more records") +
               ", not for the " + plural(rows, "row", "rows") + " of the CSV");
  }
  if (!check_indexes(held + rows)) return kKitExitUsage;
  // The last stop before writing: up to here the files have only been read. The tests above go on
  // after a fault so that bad rows, missing room and small indexes are listed in one run.
  if (!import_->faults.empty()) return kKitExitFault;

  std::vector<FileCopy> copies;
  if (alone) {
    // Place 0 is the data file and place i + 1 the key index i. All are copied before the first
    // delete or add, since each of those may change the indexes as well.
    copies.resize(1 + files_.indexes.size());
    int16_t result = copy_file(files_.data, files_.record_length, header_.capacity, &copies[0]);
    for (size_t i = 0; i < files_.indexes.size() && result == 0; ++i) {
      const KitKeyIndex& index = files_.indexes[i];
      uint8_t bytes[index_header::kSize];
      result = sys_read(bytes, 0, index_header::kSize, index.handle);
      if (result == 0) {
        result = copy_file(index.handle, index.node_length, decode_index_header(bytes).capacity,
                           &copies[i + 1]);
      }
    }
    if (result != 0) {
      *error_ = name_ + " and its key indexes cannot be read: " + kit_code_text(result);
      return kKitExitUsage;
    }
  }

  if (replace) {
    for (int32_t r : live) {
      // record_io takes the record number by pointer, and the elements of a set cannot be changed,
      // so it gets a copy.
      int32_t record = r;
      const int16_t result = record_io(kDataRecordType, &record, files_.data, kModeDelete);
      if (result != 0) {
        return failed_write("record " + std::to_string(r) + " cannot be deleted: " +
                                kit_code_text(result),
                            copies);
      }
      ++import_->removed;
    }
  }
  // Rows with a record number go in before the others; a row without one could otherwise take a
  // free record that a later row names. The pointers stay valid because staged_ is not changed any
  // more.
  std::vector<const StagedRow*> at_records;
  for (const StagedRow& row : staged_) {
    if (row.record != 0) at_records.push_back(&row);
  }
  std::sort(at_records.begin(), at_records.end(),
            [](const StagedRow* a, const StagedRow* b) { return a->record < b->record; });
  for (const StagedRow* row : at_records) {
    if (!add_at(row->record, *row)) return failed_write(*error_, copies);
  }
  for (const StagedRow& row : staged_) {
    if (row.record != 0) continue;
    // The key is looked up again only when the files are shared. Held alone, nobody can have added
    // a key since stage_rows checked them.
    if (!add_anywhere(row, !alone)) {
      if (import_->faults.empty()) return failed_write(*error_, copies);
      // A key taken meanwhile: a fault of the row, found late.
      const std::string outcome = undo(copies);
      // Compares with the exact words that undo returns, so a change of that text has to be made
      // in both places.
      if (outcome != "nothing was added") import_->faults.push_back(outcome);
      return kKitExitFault;
    }
  }
  if (!at_records.empty()) {
    const int16_t result = set_next_free_to_first_free();
    if (result != 0) {
      return failed_write(name_ + ": its header cannot be written: " + kit_code_text(result),
                          copies);
    }
  }
  import_->added = static_cast<int32_t>(added_.size());
  return kKitExitOk;
}

// Works on the record as it is in the file: it is read first and the cells are stored over it, so
// a field without a column in the CSV keeps its value.
int Importer::import_control() {
  if (rows_.size() != 1) {
    file_fault("the control record is one row under the row of names; the CSV holds " +
               plural(static_cast<int64_t>(rows_.size()), "row", "rows"));
    return kKitExitFault;
  }
  if (!open(kOpenExclusive)) return kKitExitUsage;
  int32_t zero = 0;
  int16_t result = record_io(kControlRecordType, &zero, files_.data, kModeGet);
  if (result != 0) {
    *error_ = name_ + ": the control record cannot be read: " + kit_code_text(result);
    return kKitExitUsage;
  }
  // Taken before any cell is stored, so that the old record can be written again if the put fails.
  const std::vector<uint8_t> before(buffer_, buffer_ + files_.record_length);
  const CsvRow& row = rows_[0];
  if (row.values.size() < width_) return kKitExitFault;  // already a fault
  for (const Column& column : columns_) {
    std::string what;
    // The field cannot be null here, because read_columns refuses the record column for a control
    // record.
    if (!kit_store_field_text(*column.field, row.values[column.position], files_.data, &what)) {
      fault(row.number, column.name, what);
    }
  }
  if (!import_->faults.empty()) return kKitExitFault;
  result = record_io(kControlRecordType, &zero, files_.data, kModePut);
  if (result != 0) {
    std::memcpy(buffer_, before.data(), before.size());
    const int16_t again = record_io(kControlRecordType, &zero, files_.data, kModePut);
    *error_ = name_ + ": the control record cannot be written: " + kit_code_text(result) +
              (again == 0 ? "; it was put back as it was"
                          : "; it could not be put back: check the file with qxkit check");
    return kKitExitUsage;
  }
  import_->added = 1;
  return kKitExitOk;
}

// The source has to be loaded before the columns can be bound, and the CSV's form is checked
// before any file of the table is opened. Of the two failing codes, kKitExitFault goes with the
// fault list and kKitExitUsage with *error_.
int Importer::run(const std::string& csv, bool replace) {
  name_ = kit_file_name(request_.file, request_.file.file_number);
  record_type_ = request_.control ? kControlRecordType : kDataRecordType;
  if (!kit_load_table_source(request_, &dictionary_, &source_, error_)) return kKitExitUsage;
  if (request_.control && kit_table_fields(*source_, kControlRecordType, true).empty()) {
    *error_ = name_ + " keeps nothing in its control record but the record header";
    return kKitExitUsage;
  }
  if (!read_rows(csv)) return kKitExitFault;
  read_columns();
  if (!import_->faults.empty()) return kKitExitFault;
  return request_.control ? import_control() : import_data(replace);
}

}  // namespace

// Clears what an earlier call left in *import and *error, which matters because the importer takes
// a filled fault list as a reason to stop.
int kit_import(const KitTableRequest& request, const std::string& csv, bool replace,
               KitImport* import, std::string* error) {
  *import = KitImport{};
  error->clear();
  Importer importer(request, import, error);
  return importer.run(csv, replace);
}

int kit_import_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "import",
      "qxkit import AUSER-DIR MODULE COMPANY FILE-NUMBER FILE.csv [--replace] [--control]\n"
      "                    [--source DIR]",
      "adds the rows of a CSV as export writes it, keeping every key index. Every row\n"
      "is checked first; on a fault nothing is written and each fault is listed as\n"
      "\"row R, column C: what\" (exit 1). Rows with a record number go to that record,\n"
      "and --replace deletes the file's records first: both hold the files alone.");
  std::vector<std::string> words;
  KitTableRequest request;
  bool replace = false;
  line.words(&words);
  line.app().add_flag("--replace", replace, "deletes the file's records first");
  add_table_options(&line, &request);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  std::string error;
  bool usable = kit_table_request(words, &request, &error);
  // Tested only when the request itself was understood, so that the first error is the one shown.
  // It also guarantees that words[4] exists below.
  if (usable && words.size() != 5) {
    error = "give AUSER-DIR MODULE COMPANY FILE-NUMBER FILE.csv";
    usable = false;
  }
  if (usable && request.control && replace) {
    error = "--replace empties a file of its data records; the control record is rewritten "
            "without it";
    usable = false;
  }
  if (!usable) {
    std::fprintf(streams.err, "qxkit import: %s\n", error.c_str());
    return kKitExitUsage;
  }
  const std::string& path = words[4];
  // Binary mode hands the bytes to the CSV reader as they are, without any change of line ends.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(streams.err, "qxkit import: %s cannot be read\n", path.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  KitImport import;
  exit_code = kit_import(request, text.str(), replace, &import, &error);
  const std::string name = kit_file_name(request.file, request.file.file_number);
  // Printed whatever the exit code: an import that ends with an error, such as a damaged key
  // index, may have found faults in the rows before it.
  for (const std::string& fault : import.faults) std::fprintf(streams.err, "%s\n", fault.c_str());
  if (exit_code == kKitExitFault) {
    std::fprintf(streams.err, "qxkit import: %s unchanged: %s in %s\n", name.c_str(),
                 plural(static_cast<int64_t>(import.faults.size()), "fault", "faults").c_str(),
                 path.c_str());
    return exit_code;
  }
  if (exit_code != kKitExitOk) {
    std::fprintf(streams.err, "qxkit import: %s\n", error.c_str());
    return exit_code;
  }
  if (request.control) {
    std::fprintf(streams.out, "%s: control record written from %s\n", name.c_str(), path.c_str());
  } else {
    std::string report = name + ": " + plural(import.added, "record", "records") + " added from " + path;
    // A CSV with only the row of names is accepted too: with --replace the file is then emptied,
    // and the report gives 0 records added after the deleted ones.
    if (replace) {
      report += ", after the " + plural(import.removed, "record", "records") + " it held were deleted";
    }
    std::fprintf(streams.out, "%s\n", report.c_str());
  }
  return kKitExitOk;
}
