// The file fields that screens and reports show, checked against the
// module's data dictionary (mmmmccFR.toml) when the build has it: the file
// and the field exist, the value type suits the field's storage type, and
// a text's place is no wider than the text the field holds.
#pragma once

#include <memory>
#include <string>

#include "definitions_source.h"
#include "source_compilers.h"

// The dictionary of module among the build's sources (its first company's
// definitions source), or null when the build has none or it has problems
// of its own (which its own compiler reports).
std::unique_ptr<Dictionary> module_dictionary(const BuildTarget& target, const std::string& module);

// Whether a place of width columns showing the value type can show field
// number of record type record_type of file file_number; false with the
// reason in a clerk's words.
bool file_field_fits(const Dictionary& dictionary, int file_number, int record_type, int number,
                     char type, int width, std::string* why);
