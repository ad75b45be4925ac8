// mmmmccDS.toml: a module's company file (QXPR01DS.toml becomes
// QXPR01DS.DAT): the company record, the program byte table and the
// authorization codes. The module and company codes come from the file's
// name.
//
//   [company]        name, address (up to four lines), module_title
//   [[programs]]     programs first..last available from path_index
//   [authorization]  clear, purge, delete, reprint, system_manager: the codes
//                    of the guarded functions; [authorization.programs] the
//                    code of each program that asks for one
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "company_file_writer.h"
#include "source_compilers.h"

namespace {

constexpr int kHighestProgram = 99;
constexpr size_t kNameLength = 30;
constexpr size_t kTitleLength = 26;

// number is an index into the company's authorization array, which also holds the codes of
// programs 1 to 99 at their own numbers. The functions start at 100 so that the two do not
// overlap; raising kHighestProgram would break that.
struct GuardedFunction {
  const char* key;
  int number;
};
constexpr GuardedFunction kFunctions[] = {
    {"clear", 100}, {"purge", 101}, {"delete", 102}, {"reprint", 103}, {"system_manager", 104}};

// Goes on after a problem so that the remaining keys are checked too. The company may be partly
// filled on a false return and must then not be written.
bool read_company_record(SourceReader& source, CompanyFile* company) {
  const toml::table* record = source.table(source.root(), "company", "");
  if (record == nullptr) return false;
  bool ok = source.text(*record, "name", "company", kNameLength, &company->name);
  // An empty name gives npos as well, so this refuses both empty and all-blank names.
  if (ok && company->name.find_first_not_of(' ') == std::string::npos) {
    source.problem(record->get("name"), "company", "name", "the company needs a name");
    ok = false;
  }
  ok = source.text(*record, "module_title", "company", kTitleLength, &company->module_title) && ok;
  const toml::array* address = source.array(*record, "address", "company", false);
  if (address != nullptr) {
    if (address->size() > kCompanyAddressLines) {
      source.problem(address, "company", "address",
                     "the address has " + std::to_string(address->size()) +
                         " lines; at most 4 are kept");
      ok = false;
    }
    // The second bound keeps the index inside company->address when too many lines were given: of
    // six lines the first four are still checked, after the count itself has been reported.
    for (size_t i = 0; i < address->size() && i < kCompanyAddressLines; ++i) {
      const toml::node* line = address->get(i);
      const std::string line_key = SourceReader::element("address", i);
      const auto* text = line->as_string();
      // The length limit applies to the converted bytes that go into the record, not to the text
      // as it stands in the source, so the conversion has to come first.
      std::string bytes;
      if (text == nullptr) {
        source.problem(line, "company", line_key, "each address line is a text in quotes");
        ok = false;
      } else if (!source_bytes(text->get(), &bytes)) {
        source.problem(line, "company", line_key,
                       "\"" + text->get() + "\" holds a character the stations cannot show");
        ok = false;
      } else if (bytes.size() > kNameLength) {
        source.problem(line, "company", line_key,
                       "\"" + text->get() + "\" is " + std::to_string(bytes.size()) +
                           " characters long; at most 30 fit");
        ok = false;
      } else {
        company->address[i] = bytes;
      }
    }
  }
  source.check_keys(*record, "company", {"name", "address", "module_title"});
  return ok;
}

// Spreads each entry's range over the program byte table, one byte per program: first 10, last 12,
// path_index 3 sets bytes 10, 11 and 12 to 3. A program may be given by one entry only.
bool read_programs(SourceReader& source, CompanyFile* company) {
  const toml::array* programs = source.array(source.root(), "programs", "");
  if (programs == nullptr) return false;
  bool ok = true;
  // For each program number, the entry that gave it, counted from 1 for use in the message.
  std::map<int, size_t> entry_of;
  for (size_t i = 0; i < programs->size(); ++i) {
    const std::string where = SourceReader::element("programs", i);
    const toml::table* entry = source.table_at(*programs, i, where);
    if (entry == nullptr) {
      ok = false;
      continue;
    }
    int64_t first = 0;
    int64_t last = 0;
    int64_t path_index = 0;
    bool entry_ok = source.integer(*entry, "first", where, 0, kHighestProgram, &first);
    // first is read before last because its value is passed into the reading of last.
    entry_ok = source.integer(*entry, "last", where, 0, kHighestProgram, &last, false, first) &&
               entry_ok;
    entry_ok = source.integer(*entry, "path_index", where, 1, 255, &path_index) && entry_ok;
    source.check_keys(*entry, where, {"first", "last", "path_index"});
    if (!entry_ok) {
      ok = false;
      continue;
    }
    // The order is tested only once both numbers have been read and lie in range.
    if (!source.range_in_order(*entry, where, "programs", first, last)) {
      ok = false;
      continue;
    }
    // The first clash ends the loop, so an overlap gives one message: with 1 to 10 followed by 8
    // to 12, only program 8 is named. Programs set before the clash stay in the table, but the
    // failed result keeps it from being written.
    for (int n = static_cast<int>(first); n <= last; ++n) {
      const auto earlier = entry_of.find(n);
      if (earlier != entry_of.end()) {
        source.problem_at(entry, where,
                          "program " + std::to_string(n) + " is already given by programs[" +
                              std::to_string(earlier->second) + "]");
        ok = false;
        break;
      }
      entry_of[n] = i + 1;
      // path_index was held to 1 to 255, so the cast to a byte loses nothing.
      company->program_bytes[static_cast<size_t>(n)] = static_cast<uint8_t>(path_index);
    }
  }
  return ok;
}

bool read_authorization(SourceReader& source, CompanyFile* company) {
  const toml::table* table = source.table(source.root(), "authorization", "", false);
  // Without the table this succeeds and leaves the codes as CompanyFile set them up.
  if (table == nullptr) return true;
  bool ok = true;
  for (const GuardedFunction& function : kFunctions) {
    // Declared inside the loop so that each function starts from 0 and cannot take over the code
    // of the one before.
    int64_t code = 0;
    ok = source.integer(*table, function.key, "authorization", 0, 65535, &code, false) && ok;
    company->authorization[static_cast<size_t>(function.number)] = static_cast<uint16_t>(code);
  }
  const std::string programs_where = SourceReader::join("authorization", "programs");
  const toml::table* programs = source.table(*table, "programs", "authorization", false);
  if (programs != nullptr) {
    for (const auto& [key, node] : *programs) {
      const std::string name(key.str());
      const bool digits = !name.empty() && name.size() <= 2 &&
                          std::all_of(name.begin(), name.end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c)) != 0;
                          });
      // Names that are not one or two digits become 0 and are refused with program 0. That
      // includes "100", which would otherwise land on the code of the clear function.
      const int number = digits ? std::stoi(name) : 0;
      if (number < 1 || number > kHighestProgram) {
        // Program 0 is the module menu, which never asks for a code.
        source.problem(&node, programs_where, name,
                       "codes are given to programs 1 to 99 (the module menu never asks for one)");
        ok = false;
        continue;
      }
      int64_t code = 0;
      if (!source.integer(*programs, name, programs_where, 0, 65535, &code)) {
        ok = false;
        continue;
      }
      // The limit of 65535 above makes the code fit the 16-bit element.
      company->authorization[static_cast<size_t>(number)] = static_cast<uint16_t>(code);
    }
  }
  source.check_keys(*table, "authorization",
                    {"clear", "purge", "delete", "reprint", "system_manager", "programs"});
  return ok;
}

}  // namespace

bool compile_company_source(SourceReader& source, const BuildTarget& target) {
  // The build gives this compiler only sources named mmmmccDS.
  const std::string& stem = source.document().stem();
  // The positions are fixed: QXPR01DS gives module QXPR and company 01. substr(4, 2) throws for a
  // stem shorter than four characters, so the naming rule above is a precondition.
  const std::string module = stem.substr(0, 4);
  CompanyFile company;
  company.code = stem.substr(4, 2);

  bool ok = read_company_record(source, &company);
  // Each reader stands left of &&, so all three run and report their problems even when an earlier
  // one has failed.
  ok = read_programs(source, &company) && ok;
  ok = read_authorization(source, &company) && ok;
  source.check_keys(source.root(), "", {"company", "programs", "authorization"});
  if (!ok) return false;

  std::string error;
  // Reached only when every section was accepted, so a source with problems leaves an existing
  // company file as it was.
  if (write_company_file(target.output, module, company, &error) != 0) {
    source.problem_at(nullptr, "", stem + ".DAT cannot be written: " + error);
    return false;
  }
  return true;
}
