/*
 * Builds a company file as one image of three 216-byte records and writes it under a name made
 * from the module and company codes. The first record holds the texts, the second the program
 * bytes and the third the authorization codes. The image starts as zeros, which the text copies
 * rely on for their ending NUL.
 */
#include "company_file_writer.h"

#include <algorithm>
#include <cstring>

#include "record_image.h"
#include "system/bytes.h"

namespace {

constexpr size_t kRecordLength = 216;

void put_text(uint8_t* record, size_t offset, const std::string& text, size_t width) {
  std::memcpy(record + offset, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

void CompanyFile::all_programs_from(uint8_t path_index) { program_bytes.fill(path_index); }

std::vector<uint8_t> company_file_image(const CompanyFile& company) {
  std::vector<uint8_t> image(3 * kRecordLength, 0);
  uint8_t* record = image.data();
  put_text(record, company_record::kCode, company.code, 3);
  put_text(record, company_record::kName, company.name, 31);
  for (int i = 0; i < kCompanyAddressLines; ++i) {
    put_text(record,
             company_record::kAddress + static_cast<size_t>(i * company_record::kAddressWidth),
             company.address[static_cast<size_t>(i)], company_record::kAddressWidth);
  }
  put_text(record, company_record::kModuleTitle, company.module_title, 27);

  // This copies a whole record, so program_bytes must hold at least 216 bytes.
  std::memcpy(image.data() + kRecordLength, company.program_bytes.data(), kRecordLength);

  uint8_t* codes = image.data() + 2 * kRecordLength;
  // Code n lands at byte 432 + 2n of the image, high byte first, and the record has room for 108.
  for (int n = 0; n < kAuthorizationCodes; ++n) put_be16(codes + 2 * n, company.authorization[static_cast<size_t>(n)]);
  return image;
}

int write_company_file(const std::string& directory, const std::string& module,
                       const CompanyFile& company, std::string* error) {
  const std::string name = capital_file_name(module + company.code + "DS.DAT");
  return write_file_bytes(directory + name, company_file_image(company), error);
}
