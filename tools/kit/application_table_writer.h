// The kit's writer of the application table "UTAPPLTB.DAT": one 128-byte
// record per module (from record 1): the module code, then for each
// terminal number t (0 to 31) the company code the station works with in
// that module, at 5 + 3t.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kApplicationTerminals = 32;

struct ApplicationModule {
  std::string module;  // four letters, e.g. "QXPR"
  // Company code per terminal number; an empty code is written as zeros.
  std::array<std::string, kApplicationTerminals> companies;

  // Every terminal works with company.
  static ApplicationModule all_terminals(const std::string& module, const std::string& company);
};

std::vector<uint8_t> application_table_image(const std::vector<ApplicationModule>& modules);

// Writes UTAPPLTB.DAT into directory. Returns 0, or 1 with the reason.
int write_application_table(const std::string& directory,
                            const std::vector<ApplicationModule>& modules,
                            std::string* error = nullptr);
