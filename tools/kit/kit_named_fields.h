// What qxkit export and import share: the data file named on the command
// line, the readable source of its module's definitions (which gives every
// field its column name), the check that the installation's compiled
// definitions file says the same as that source, and the columns of a CSV.
//
// A CSV of the data records has a first column "record", the record number
// (the chains of the payroll files and the code files name records by
// number), then one column per named field of the data record in record
// order. A CSV of the control record (--control) has one row and a column
// per named field of the control record after the record header, whose
// four counts belong to the file and not to its data.
#pragma once

#include <string>
#include <vector>

#include "definitions_source.h"
#include "kit_key_files.h"

class KitCommandLine;

constexpr char kRecordColumn[] = "record";

struct KitTableRequest {
  KitDataFile file;
  std::string source_directory;  // holds mmmmccFR.toml
  bool control = false;          // the control record instead of the data records
  bool all_fields = false;       // fields without a name too, named by their number
};

// Sets request->source_directory to the kit's own data directory and adds
// --source DIR and --control to line, read into *request as they are
// parsed.
void add_table_options(KitCommandLine* line, KitTableRequest* request);

// Reads AUSER-DIR MODULE COMPANY FILE-NUMBER from the first four words into
// request->file. Returns true, or false with the reason in *error.
bool kit_table_request(const std::vector<std::string>& words, KitTableRequest* request,
                       std::string* error);

// Loads the source "<source_directory>/<module><company>FR.toml" into
// *dictionary and finds the request's data file in it (*file points into
// *dictionary). Returns true, or false with the reason in *error.
bool kit_load_table_source(const KitTableRequest& request, Dictionary* dictionary,
                           const DictionaryFile** file, std::string* error);

// The path of the source the request reads.
std::string kit_table_source_path(const KitTableRequest& request);

// Compares the data file open at handle, as the compiled definitions file
// laid it out (record length, key table, every field's record type, storage
// type, length, place and key kind), with the source's description of it.
// Returns true when they agree; otherwise false with one line per
// difference in *differences.
bool kit_definitions_agree(const DictionaryFile& source, int16_t handle,
                           std::vector<std::string>* differences);

// The fields of the CSV: those of record_type (for the control record those
// after the record header) in record order, the unnamed ones only with
// all_fields.
std::vector<const DictionaryField*> kit_table_fields(const DictionaryFile& file, int record_type,
                                                     bool all_fields);

// A field's column: its name, or its number where it has none.
std::string kit_column_name(const DictionaryField& field);
