// UTAPPLTB.toml: the application table UTAPPLTB.DAT, the company each
// station works with in each module.
//
//   [[modules]]
//   module = "QXPR"
//   company = "01"                 # every station
//   stations = { 5 = "02" }        # station 5 (terminal number 4) works with 02
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "application_table_writer.h"
#include "source_compilers.h"

namespace {

// The cast matters: isupper is undefined for a negative char, which a byte above 127 can be where
// char is signed.
bool is_module_code(const std::string& text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isupper(static_cast<unsigned char>(c)) != 0;
         });
}

// Two letters or digits, as the programs accept a company code.
bool is_company_code(const std::string& text) {
  // Lower case is refused: "0A" passes and "0a" does not.
  return text.size() == 2 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isupper(static_cast<unsigned char>(c)) != 0 ||
                  std::isdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// *code may hold the refused text after a false return, so callers must go by the result.
bool read_company(SourceReader& source, const toml::table& table, std::string_view key,
                  const std::string& where, std::string* code) {
  if (!source.text(table, key, where, 2, code)) return false;
  if (is_company_code(*code)) return true;
  source.problem(table.get(key), where, key,
                 "\"" + *code + "\" is not a company code: two capital letters or digits, such as \"01\"");
  return false;
}

}  // namespace

// Reads the whole source before writing anything. A bad entry clears ok and the loop goes on, so
// one run can report problems in several entries, and the table is written only if none failed.
bool compile_application_source(SourceReader& source, const BuildTarget& target) {
  const toml::array* modules = source.array(source.root(), "modules", "");
  // Done before the null test, so the root's keys are checked even when the modules are missing.
  source.check_keys(source.root(), "", {"modules"});
  if (modules == nullptr) return false;

  bool ok = true;
  std::vector<ApplicationModule> table;
  std::set<std::string> seen;
  for (size_t i = 0; i < modules->size(); ++i) {
    const std::string where = SourceReader::element("modules", i);
    const toml::table* entry = source.table_at(*modules, i, where);
    if (entry == nullptr) {
      ok = false;
      continue;
    }
    std::string module;
    bool entry_ok = source.text(*entry, "module", where, 4, &module);
    if (entry_ok && !is_module_code(module)) {
      source.problem(entry->get("module"), where, "module",
                     "\"" + module + "\" is not a module code: four capital letters, such as \"QXPR\"");
      entry_ok = false;
    }
    // Only well-formed codes reach the set. A module counts as seen even if its company is refused
    // later.
    if (entry_ok && !seen.insert(module).second) {
      source.problem(entry->get("module"), where, "module",
                     "the module " + module + " is listed twice");
      entry_ok = false;
    }
    std::string company;
    // The call stands left of && so that the company is read even after a bad module; the other
    // way round it would be skipped.
    entry_ok = read_company(source, *entry, "company", where, &company) && entry_ok;
    // Every terminal starts with the entry's company, and the stations below replace single
    // places. The row is built for a bad entry too, so its stations still get checked, and is
    // dropped afterwards.
    ApplicationModule row = ApplicationModule::all_terminals(module, company);

    const std::string stations_where = SourceReader::join(where, "stations");
    const toml::table* stations = source.table(*entry, "stations", where, false);
    if (stations != nullptr) {
      for (const auto& [key, node] : *stations) {
        const std::string name(key.str());
        // Two digits at most keep stoi from failing. Other names become 0, which the range test
        // refuses.
        const bool number = !name.empty() && name.size() <= 2 &&
                            std::all_of(name.begin(), name.end(), [](char c) {
                              return std::isdigit(static_cast<unsigned char>(c)) != 0;
                            });
        const int station = number ? std::stoi(name) : 0;
        if (station < 1 || station > kApplicationTerminals) {
          source.problem(&node, stations_where, name, "the stations are numbered 1 to 32");
          entry_ok = false;
          continue;
        }
        std::string code;
        if (!read_company(source, *stations, name, stations_where, &code)) {
          entry_ok = false;
          continue;
        }
        // Stations count from 1 and terminals from 0: station 5 sets companies[4].
        row.companies[static_cast<size_t>(station - 1)] = code;
      }
    }
    source.check_keys(*entry, where, {"module", "company", "stations"});
    if (!entry_ok) {
      ok = false;
      continue;
    }
    table.push_back(row);
  }
  if (!ok) return false;

  std::string error;
  if (write_application_table(target.output, table, &error) != 0) {
    source.problem_at(nullptr, "", "UTAPPLTB.DAT cannot be written: " + error);
    return false;
  }
  return true;
}
