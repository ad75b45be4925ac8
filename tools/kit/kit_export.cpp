/*
 * Turns the records of one data file into CSV text and sends that text to a file or to the output.
 * The command parses its words into a request; kit_export then loads the module's definitions,
 * opens the file, compares the two and reads record after record into the file's record buffer,
 * from which record_row takes the field texts. The whole CSV is gathered in memory before any of
 * it is written, so a failed read leaves no half-written export. Refusals come back as an exit
 * code with the reason in a string.
 */
#include "kit_export.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "csv.h"
#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "kit_command_line.h"
#include "kit_field_text.h"

namespace {

// Names stand in the order in which record_row writes its values; with_record must be true exactly
// when the rows get a record number, or names and values shift by one column.
std::vector<std::string> header_row(const std::vector<const DictionaryField*>& fields,
                                    bool with_record) {
  std::vector<std::string> names;
  if (with_record) names.push_back(kRecordColumn);
  for (const DictionaryField* field : fields) names.push_back(kit_column_name(*field));
  return names;
}

// Formats what the record buffer of handle holds at the moment, so the record must have been read
// before the call. A null record leaves out the number, as the control record's row does.
std::string record_row(const std::vector<const DictionaryField*>& fields, int16_t handle,
                       const int32_t* record) {
  std::vector<std::string> values;
  if (record != nullptr) values.push_back(std::to_string(*record));
  for (const DictionaryField* field : fields) values.push_back(kit_field_text(*field, handle));
  return csv_row(values);
}

// The data file alone, opened shared through the definitions file.
class ExportedFile {
 public:
  ~ExportedFile() {
    if (list_[0].file_number != 0) close_files(list_);
  }
  bool open(const KitDataFile& file, std::string* error) {
    KitUserDirectory user_directory(file.directory);
    // The entry is given the address of this object's own handle, so the object has to stay where
    // it is while the file is open.
    list_[0] = FileListEntry{static_cast<int16_t>(-file.file_number), 0, kOpenShared, &handle};
    const int16_t result = open_files(file.module.c_str(), file.company.c_str(), list_);
    if (result != 0) {
      *error = kit_file_name(file, file.file_number) + " cannot be opened through " + file.module +
               file.company + "FR.DAT in " + file.directory +
               (result > 0 ? ": " + kit_code_text(result) : "");
      return false;
    }
    return true;
  }
  int16_t handle = -1;

 private:
  FileListEntry list_[2] = {};
};

}  // namespace

int kit_export(const KitTableRequest& request, std::string* csv, int32_t* records,
               std::string* error) {
  csv->clear();
  *records = 0;
  Dictionary dictionary;
  const DictionaryFile* source = nullptr;
  if (!kit_load_table_source(request, &dictionary, &source, error)) return kKitExitUsage;
  const std::string name = kit_file_name(request.file, request.file.file_number);

  ExportedFile file;
  if (!file.open(request.file, error)) return kKitExitUsage;
  std::vector<std::string> differences;
  // Values are fetched by field number, so a source that differs from the file's definitions would
  // put wrong names over them; the comparison therefore comes before any record is read.
  if (!kit_definitions_agree(*source, file.handle, &differences)) {
    *error = request.file.directory + request.file.module + request.file.company +
             "FR.DAT does not describe " + name + " as its source " +
             kit_table_source_path(request) + " does:";
    for (const std::string& line : differences) *error += "\n  " + line;
    *error += "\nbuild the installation from that source again, or name the source it was "
              "built from with --source DIR";
    return kKitExitUsage;
  }

  if (request.control) {
    const std::vector<const DictionaryField*> fields =
        kit_table_fields(*source, kControlRecordType, request.all_fields);
    if (fields.empty()) {
      *error = name + " keeps nothing in its control record but the record header";
      return kKitExitUsage;
    }
    int32_t zero = 0;
    const int16_t result = record_io(kControlRecordType, &zero, file.handle, kModeGet);
    if (result != 0) {
      *error = name + ": the control record cannot be read: " + kit_code_text(result);
      return kKitExitUsage;
    }
    *csv = csv_row(header_row(fields, false)) + record_row(fields, file.handle, nullptr);
    *records = 1;
    return kKitExitOk;
  }

  const std::vector<const DictionaryField*> fields =
      kit_table_fields(*source, kDataRecordType, request.all_fields);
  *csv = csv_row(header_row(fields, true));
  // The capacity is taken once, here; records that a station adds beyond it during the export are
  // not visited.
  uint8_t header_bytes[record_header::kSize];
  int16_t result = sys_read(header_bytes, 0, record_header::kSize, file.handle);
  if (result != 0) {
    *error = name + ": its header cannot be read: " + kit_code_text(result);
    return kKitExitUsage;
  }
  const RecordHeader header = decode_record_header(header_bytes);
  for (int32_t r = 1; r <= header.capacity; ++r) {
    result = record_in_use(r, file.handle);
    // Free records give no row. With a capacity of 5 and records 2 and 4 free, the rows carry the
    // numbers 1, 3 and 5.
    if (result == 0) continue;
    // record_io takes a pointer it may write through, so it gets a copy; the loop and the record
    // column keep r.
    int32_t number = r;
    if (result == record_status::kRecordInUse) {
      // As a program reads it: waiting while a station changes it.
      result = record_io(kDataRecordType, &number, file.handle, kModeGet);
    }
    // Holds the status from record_in_use when that was neither free nor in use, and otherwise the
    // result of the read. *csv still has the rows gathered so far, so a caller must look at the
    // exit code first.
    if (result != 0) {
      *error = name + ": record " + std::to_string(r) + " cannot be read: " + kit_code_text(result);
      return kKitExitUsage;
    }
    *csv += record_row(fields, file.handle, &r);
    ++*records;
  }
  return kKitExitOk;
}

int kit_export_command(const KitArgs& args, const KitStreams& streams) {
  KitCommandLine line(
      "export",
      "qxkit export AUSER-DIR MODULE COMPANY FILE-NUMBER [--out FILE.csv] [--all-fields]\n"
      "                    [--control] [--source DIR]",
      "writes the live records of the data file as CSV: a first row of column names\n"
      "(\"record\", the record number, then the fields' names from the module's\n"
      "source DIR/mmmmccFR.toml), one row per record; amounts with at most 4 decimals,\n"
      "dates YYYY-MM-DD, texts in UTF-8.");
  std::vector<std::string> words;
  KitTableRequest request;
  std::string path;
  line.words(&words);
  CLI::Option* out_option =
      line.app().add_option("--out", path, "the CSV file to write, else the output");
  out_option->type_name("FILE.csv");
  line.app().add_flag("--all-fields", request.all_fields,
                      "also the fields without a name, named by their number");
  add_table_options(&line, &request);
  int exit_code = kKitExitOk;
  if (!line.parse(args, streams, &exit_code)) return exit_code;
  std::string error;
  bool usable = kit_table_request(words, &request, &error);
  if (usable && words.size() != 4) {
    error = "give AUSER-DIR MODULE COMPANY FILE-NUMBER and nothing more";
    usable = false;
  }
  if (!usable) {
    std::fprintf(streams.err, "qxkit export: %s\n", error.c_str());
    return kKitExitUsage;
  }
  kit_prepare_process();
  std::string csv;
  int32_t records = 0;
  exit_code = kit_export(request, &csv, &records, &error);
  if (exit_code != kKitExitOk) {
    std::fprintf(streams.err, "qxkit export: %s\n", error.c_str());
    return exit_code;
  }
  const std::string name = kit_file_name(request.file, request.file.file_number);
  if (out_option->count() == 0) {
    std::fwrite(csv.data(), 1, csv.size(), streams.out);
    return kKitExitOk;
  }
  // Opened after the export has succeeded, so a refused request leaves an existing file of that
  // name as it was. Binary mode keeps the line ends as they are in the text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(csv.data(), static_cast<std::streamsize>(csv.size()));
  // Closing flushes the stream, so a write that fails late, as on a full disk, still shows in the
  // test below.
  out.close();
  if (!out) {
    std::fprintf(streams.err, "qxkit export: %s cannot be written\n", path.c_str());
    return kKitExitUsage;
  }
  std::fprintf(streams.out, "%s: %ld %s written to %s\n", name.c_str(), static_cast<long>(records),
               request.control ? "control record" : records == 1 ? "record" : "records",
               path.c_str());
  return kKitExitOk;
}
