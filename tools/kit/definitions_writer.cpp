/*
 * Turns a description of a module's files into the fixed-length records of its definitions file
 * and writes them out in one go. write_definitions_file checks the description first,
 * definition_records then lays out a file record per file with its field records behind it, and
 * definitions_image passes the result to record_file_image for the bytes on disk. No state is kept
 * between calls. The check belongs to the write alone: definition_records and definitions_image
 * take the description as it comes.
 */
#include "definitions_writer.h"

#include <algorithm>

#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "record_image.h"
#include "system/bytes.h"

namespace {

constexpr uint8_t kWorkFileNumber = 0xFF;

bool is_key_field(const DefinedField& field) {
  return field.key_kind == kPrimaryKey || field.key_kind == kSecondaryKey;
}

// The number is passed separately because the work-file record carries 0xFF while its DefinedFile
// keeps number 0. Record type 0 places this record ahead of the file's field records, which have
// types 1 and 2.
RecordBytes make_file_record(const DefinedFile& file, uint8_t number) {
  RecordBytes record(kDefinitionRecordLength, 0);
  record[file_record::kFileNumber] = number;
  record[file_record::kRecordType] = 0;
  put_be16(record.data() + file_record::kRecordLength, file.record_length);
  put_be16(record.data() + file_record::kFieldCount, static_cast<uint16_t>(file.fields.size()));
  uint16_t old_value_size = 0;
  // Only a data file gets a sum: key fields of 4 and 25 bytes give 29. A key index stores 0
  // whatever key kinds its fields have.
  if (file.kind == kDataFileKind) {
    for (const DefinedField& field : file.fields) {
      if (is_key_field(field)) old_value_size = static_cast<uint16_t>(old_value_size + field.length);
    }
  }
  put_be16(record.data() + file_record::kOldValueSize, old_value_size);
  record[file_record::kPathIndex] = file.path_index;
  record[file_record::kFileKind] = static_cast<uint8_t>(file.kind);
  // Slots beyond the file's keys stay 0, and the bound on k keeps a longer list from running past
  // the table.
  for (size_t k = 0; k < file.keys.size() && k < kKeyTableSize; ++k) {
    record[file_record::kKeyTable + 2 * k] = file.keys[k].index_file;
    record[file_record::kKeyTable + 2 * k + 1] = static_cast<uint8_t>(file.keys[k].kind);
  }
  return record;
}

// The field records of one record type: 23 descriptors each, the first
// starting at the beginning of the record buffer, the others continuing.
void add_field_records(const DefinedFile& file, uint8_t record_type,
                       std::vector<RecordBytes>& records) {
  std::vector<DefinedField> fields;
  for (const DefinedField& field : file.fields) {
    if (field.record_type == record_type) fields.push_back(field);
  }
  // With 50 fields of one type this makes three records of 23, 23 and 4 descriptors, with
  // kContinues 0, 1 and 1; a type without fields gets no record. A descriptor carries no offset,
  // so the fields must arrive in record order.
  for (size_t first = 0; first < fields.size(); first += field_record_layout::kMaxDescriptors) {
    RecordBytes record(kDefinitionRecordLength, 0);
    record[field_record_layout::kFileNumber] = file.number;
    record[field_record_layout::kRecordType] = record_type;
    record[field_record_layout::kContinues] = first == 0 ? 0 : 1;
    const size_t count =
        std::min<size_t>(field_record_layout::kMaxDescriptors, fields.size() - first);
    for (size_t d = 0; d < count; ++d) {
      const DefinedField& field = fields[first + d];
      uint8_t* descriptor =
          record.data() + field_record_layout::kDescriptors + d * field_descriptor::kSize;
      put_be16(descriptor + field_descriptor::kFieldNumber, field.number);
      descriptor[field_descriptor::kKeyKind] = static_cast<uint8_t>(field.key_kind);
      descriptor[field_descriptor::kStorageType] = static_cast<uint8_t>(field.storage_type);
      descriptor[field_descriptor::kLength] = field.length;
    }
    put_be16(record.data() + field_record_layout::kDescriptorCount, static_cast<uint16_t>(count));
    records.push_back(record);
  }
}

bool check_description(const DefinitionsDescription& description, std::string* error) {
  for (const DefinedFile& file : description.files) {
    std::string problem;
    if (file.number < 1 || file.number > 99) problem = "file number outside 1 to 99";
    if (file.keys.size() > kKeyTableSize) problem = "more than seven keys";
    // add_field_records picks fields by types 1 and 2, so a field of another type would be counted
    // in the file record yet appear in no field record.
    for (const DefinedField& field : file.fields) {
      if (field.record_type != kControlRecordType && field.record_type != kDataRecordType) {
        problem = "a field of record type other than 1 or 2";
      }
    }
    if (!problem.empty()) {
      if (error != nullptr) *error = "file " + std::to_string(file.number) + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::vector<uint8_t>> definition_records(const DefinitionsDescription& description) {
  std::vector<DefinedFile> files = description.files;
  // The sort works on a copy, and each file then adds its records as types 0, 1, 2. That keeps the
  // first two bytes ascending without sorting the records themselves.
  std::stable_sort(files.begin(), files.end(),
                   [](const DefinedFile& a, const DefinedFile& b) { return a.number < b.number; });
  std::vector<RecordBytes> records;
  for (const DefinedFile& file : files) {
    records.push_back(make_file_record(file, file.number));
    add_field_records(file, kControlRecordType, records);
    add_field_records(file, kDataRecordType, records);
  }
  DefinedFile work_file;
  work_file.kind = 'W';
  work_file.path_index = description.work_file_path_index;
  records.push_back(make_file_record(work_file, kWorkFileNumber));
  return records;
}

std::vector<uint8_t> definitions_image(const DefinitionsDescription& description) {
  return record_file_image(kDefinitionRecordLength, definition_records(description));
}

int write_definitions_file(const std::string& directory, const std::string& module,
                           const std::string& company, const DefinitionsDescription& description,
                           std::string* error) {
  // Checking comes before any writing, so a refused description leaves an existing file as it was.
  // The directory is joined directly to the name and must end in '/'.
  if (!check_description(description, error)) return 1;
  const std::string name = capital_file_name(module + company + "FR.DAT");
  return write_file_bytes(directory + name, definitions_image(description), error);
}
