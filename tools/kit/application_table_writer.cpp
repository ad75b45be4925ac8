/*
 * Builds the application table in memory, then writes it out as a single image. Each module gets a
 * zero-filled record of its own, into which its code and its company codes are copied at fixed
 * offsets. The finished records are joined into the image, and the file writer's result and error
 * text go straight back to the caller.
 */
#include "application_table_writer.h"

#include <algorithm>
#include <cstring>

#include "control/navigation.h"
#include "record_image.h"

namespace {

// Up to width - 1 characters and a NUL.
void put_text(RecordBytes& record, size_t offset, const std::string& text, size_t width) {
  // No NUL is copied: the record must be zeroed beforehand, and stopping at width - 1 keeps its
  // last zero. With width 5, "ABCDEF" is stored as "ABCD".
  std::memcpy(record.data() + offset, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

ApplicationModule ApplicationModule::all_terminals(const std::string& module,
                                                   const std::string& company) {
  ApplicationModule entry;
  entry.module = module;
  entry.companies.fill(company);
  return entry;
}

std::vector<uint8_t> application_table_image(const std::vector<ApplicationModule>& modules) {
  std::vector<RecordBytes> records;
  for (const ApplicationModule& entry : modules) {
    RecordBytes record(kApplicationRecordLength, 0);
    put_text(record, application_record::kModuleCode, entry.module, 5);
    for (int t = 0; t < kApplicationTerminals; ++t) {
      put_text(record,
               application_record::kCompanyCodes +
                   static_cast<size_t>(application_record::kCompanyWidth * t),
               entry.companies[static_cast<size_t>(t)], application_record::kCompanyWidth);
    }
    records.push_back(record);
  }
  return record_file_image(kApplicationRecordLength, records);
}

int write_application_table(const std::string& directory,
                            const std::vector<ApplicationModule>& modules, std::string* error) {
  return write_file_bytes(directory + kApplicationTableName, application_table_image(modules),
                          error);
}
