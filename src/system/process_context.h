// The process context that every layer reads: the identity of the program
// now running and the current company's record. Control writes both (the
// entry routines fill the identity, program initialisation the company
// code and the record); the layers below only read them.
#pragma once

#include <cstdint>

// The identity of the program now running. Every entry routine fills the
// module code, version, title and program number first; program
// initialisation fills the company code.
struct ProgramIdentity {
  char module_code[5] = "";   // "" means no module is current
  char company_code[3] = "00";
  char version[6] = "";
  uint8_t program_number = 0;
  char title[24] = "";
};

ProgramIdentity& program_identity();

// The company record in memory: record 0 of the current company's file
// "%s%4s%2sDS.DAT", loaded by the program initialisation for every program
// and read by the screen header (the company name, the module's title) and
// by the programs that print the company's address.
constexpr int kCompanyRecordSize = 216;
// The length of every record of the company file.
constexpr uint16_t kCompanyRecordLength = kCompanyRecordSize;

// Byte offsets of the company record (record 0 of the company file).
namespace company_field {
constexpr int kCode = 0;           // 3: two characters and NUL
constexpr int kName = 3;           // 31, NUL-terminated
constexpr int kAddress = 34;       // four 31-byte address lines
constexpr int kAddressWidth = 31;
constexpr int kModuleTitle = 189;  // 27: the title the header shows for the module
}  // namespace company_field

struct CompanyRecordArea {
  uint8_t record[kCompanyRecordSize] = {};
};

CompanyRecordArea& company_record_area();

// A text field of the company record, always terminated inside the record.
const char* company_text(int offset);
