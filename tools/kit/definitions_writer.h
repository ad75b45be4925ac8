// The kit's writer of a module's definitions file "%4s%2sFR.DAT" from a
// readable description. For each file: its file record (file number, 0),
// then its field records, 23 field descriptors to a record, the control
// record's fields (record type 1) before the data record's (record type 2).
// The records are in ascending order of their first two bytes, as the
// binary search of the definitions loader needs; the work-file record comes
// last, with file number 0xFF so that it sorts last as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DefinedField {
  uint16_t number = 0;
  char storage_type = 'T';      // 'D', 'F', 'I', 'J', 'L', 'T' or raw
  uint8_t length = 0;           // 1 to 255
  char key_kind = 'X';          // 'P' primary-key field, 'S' secondary, other none
  uint8_t record_type = 2;      // 1 control record (or a key's field), 2 data record
};

struct DefinedKey {
  uint8_t index_file = 0;       // file number of the key's index
  char kind = 'P';              // 'P' primary, 'S' secondary, other: kept on request
};

struct DefinedFile {
  uint8_t number = 0;           // 1 to 99
  uint16_t record_length = 0;   // of a data file; the node length of an index
  char kind = 'M';              // 'M' data file; another letter for a key index
  uint8_t path_index = 1;       // path table entry of the file's directory
  std::vector<DefinedKey> keys;       // at most 7
  // In record order within each record type. The fields of an index are
  // the key's fields, record type 1, naming the data file's fields.
  std::vector<DefinedField> fields;
};

struct DefinitionsDescription {
  std::vector<DefinedFile> files;
  uint8_t work_file_path_index = 1;  // directory of the station work files
};

// The records 1 to n of the definitions file (148 bytes each), sorted, the
// work-file record last.
std::vector<std::vector<uint8_t>> definition_records(const DefinitionsDescription& description);

// The whole file image with its record header.
std::vector<uint8_t> definitions_image(const DefinitionsDescription& description);

// Writes "<MODULE><COMPANY>FR.DAT" into directory. Returns 0, or 1 with
// the reason in *error (also for a description that cannot be written: more
// than seven keys, a file number outside 1 to 99).
int write_definitions_file(const std::string& directory, const std::string& module,
                           const std::string& company, const DefinitionsDescription& description,
                           std::string* error = nullptr);
