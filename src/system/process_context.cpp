#include "system/process_context.h"

namespace {
ProgramIdentity g_program_identity;
CompanyRecordArea g_company_record;
}  // namespace

ProgramIdentity& program_identity() { return g_program_identity; }

CompanyRecordArea& company_record_area() { return g_company_record; }

const char* company_text(int offset) {
  // A record read from disk need not hold its terminators; the last byte
  // belongs to no text, so keeping it zero ends every text in the record.
  g_company_record.record[kCompanyRecordSize - 1] = 0;
  return reinterpret_cast<const char*>(g_company_record.record + offset);
}
