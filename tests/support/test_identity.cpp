/*
 * Resets the shared program identity and fills in the values given.
 */
#include "test_identity.h"

#include <cstdint>
#include <cstdio>

#include "system/process_context.h"

void set_test_identity(const char* module, const char* company, const char* version, int number) {
  ProgramIdentity& id = program_identity();
  // Starting afresh drops what an earlier call set, so a null company leaves the default code.
  id = ProgramIdentity{};
  std::snprintf(id.module_code, sizeof id.module_code, "%s", module);
  if (company != nullptr) std::snprintf(id.company_code, sizeof id.company_code, "%s", company);
  std::snprintf(id.version, sizeof id.version, "%s", version);
  id.program_number = static_cast<uint8_t>(number);
}
