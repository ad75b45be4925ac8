// Checks of the file fields of screens and reports against the module's
// data dictionary.
#include "source_file_fields.h"

namespace {

// The storage types a value type of a screen or report field can show.
const char* storage_for(char type) {
  // Only membership counts in the returned set, not the order of its letters: a place of type J
  // accepts fields stored as J or L, and so does a place of type L.
  switch (type) {
    case 'D':
    case 'F':
      return "DF";
    case 'J':
      return "JL";
    case 'L':
      return "LJ";
    case 'I':
      return "I";
    case 'Y':
      return "Y";
    case 'T':
      return "T";
    default:
      // With an empty set the caller's search finds nothing, so a type not listed above is refused
      // for every field.
      return "";
  }
}

}  // namespace

std::unique_ptr<Dictionary> module_dictionary(const BuildTarget& target, const std::string& module) {
  if (target.documents == nullptr) return nullptr;
  for (const auto& [stem, document] : *target.documents) {
    // For module QXPR the stem QXPR01FR matches, whatever its fifth and sixth characters are. The
    // length test comes first because compare throws when its start lies past the end of a short
    // stem.
    if (stem.size() != 8 || stem.compare(0, 4, module) != 0 || stem.compare(6, 2, "FR") != 0) {
      continue;
    }
    // Its problems are its own compiler's to report.
    SourceProblems ignored;
    SourceReader reader(document, &ignored);
    auto dictionary = std::make_unique<Dictionary>();
    // The first matching source decides: if it cannot be read, the search ends with null and no
    // later match is tried.
    if (!read_definitions_source(reader, nullptr, dictionary.get())) return nullptr;
    return dictionary;
  }
  return nullptr;
}

bool file_field_fits(const Dictionary& dictionary, int file_number, int record_type, int number,
                     char type, int width, std::string* why) {
  const DictionaryFile* file = dictionary.file(file_number);
  if (file == nullptr || file->is_index) {
    *why = "the dictionary has no data file " + std::to_string(file_number);
    return false;
  }
  const DictionaryField* field = dictionary.field(file_number, record_type, number);
  if (field == nullptr) {
    *why = "file " + std::to_string(file_number) + " (" + file->name + ") has no field " +
           std::to_string(number) +
           (record_type == 1 ? " in its control record" : " in its data records");
    return false;
  }
  const std::string allowed = storage_for(type);
  // The test needs a field that was found, so it follows the null check above.
  if (allowed.find(field->storage_type) == std::string::npos) {
    *why = "field " + std::to_string(number) + " (" + field->name + ") is stored as type " +
           std::string(1, field->storage_type) + ", which a place of type " + std::string(1, type) +
           " cannot show";
    return false;
  }
  // Only texts are measured: for a field of length 20, a place 20 wide passes and one 21 wide is
  // refused.
  if (type == 'T' && width > field->length) {
    *why = "field " + std::to_string(number) + " (" + field->name + ") holds " +
           std::to_string(field->length) + " characters; its place is " + std::to_string(width) +
           " wide";
    return false;
  }
  return true;
}
