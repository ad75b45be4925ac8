// The kit's writer of a module's company file "%4s%2sDS.DAT": three
// 216-byte records, without a record header.
//   record 0  the company record: code, name, four address lines, and the
//             title the header shows for the module
//   record 1  the program byte table: byte n for program number n, 0 not
//             available for the company, else the path table entry of the
//             program's directory
//   record 2  the authorization table: 108 big-endian 16-bit codes, code n
//             for program number n (0: none asked), 100 to 104 the
//             functions Clear, Purge, Delete, Reprint and System Manager
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kCompanyAddressLines = 4;
constexpr int kAuthorizationCodes = 108;
constexpr int kProgramBytes = 216;

struct CompanyFile {
  std::string code;          // two characters, e.g. "01"
  std::string name;          // up to 30 characters
  std::array<std::string, kCompanyAddressLines> address;  // up to 30 characters each
  std::string module_title;  // up to 26 characters
  std::array<uint8_t, kProgramBytes> program_bytes{};
  std::array<uint16_t, kAuthorizationCodes> authorization{};

  // Every program of the module available, all from path index 1.
  void all_programs_from(uint8_t path_index);
};

namespace company_record {
constexpr int kCode = 0;         // 3: two characters and NUL
constexpr int kName = 3;         // 31, NUL-terminated
constexpr int kAddress = 34;     // 4 x 31
constexpr int kAddressWidth = 31;
constexpr int kModuleTitle = 189;  // 27
}  // namespace company_record

std::vector<uint8_t> company_file_image(const CompanyFile& company);

// Writes "<MODULE><CODE>DS.DAT" into directory. Returns 0, or 1 with the
// reason in *error.
int write_company_file(const std::string& directory, const std::string& module,
                       const CompanyFile& company, std::string* error = nullptr);
