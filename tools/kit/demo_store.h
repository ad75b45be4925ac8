// Filling an installation's files with the demo company through the
// system's own routines: open_files through the module's definitions,
// store_field into the record buffers and record_io to add and rewrite the
// records, so that every key index is kept as the programs keep it.
//
// The installation must be built (qxkit build) and AUSER must name it while
// these run (KitUserDirectory). Every function returns true, or false with
// the reason in *error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/definitions.h"
#include "demo_company.h"
#include "demo_pay.h"
#include "demo_records.h"

// The data files of one module and the key indexes their keys name, open
// through the module's definitions.
class DemoFiles {
 public:
  DemoFiles() = default;
  ~DemoFiles() { close(); }
  DemoFiles(const DemoFiles&) = delete;
  DemoFiles& operator=(const DemoFiles&) = delete;

  bool open(const std::string& module, const std::string& company,
            const std::vector<int>& data_files, std::string* error);
  void close();
  int16_t handle(int file_number) const;
  // "QXPR0101.DAT"
  std::string name(int file_number) const;

 private:
  std::string module_;
  std::string company_;
  std::vector<int> numbers_;
  std::vector<int16_t> handles_;
  std::vector<FileListEntry> data_list_;
  std::vector<FileListEntry> index_list_;
};

// A record buffer of an open file, filled with store_field. The first field
// that cannot be stored (not in the definitions, of another kind, too long
// for its field) is kept in *error; later ones are passed over.
class SystemRecord : public DemoRecord {
 public:
  SystemRecord(int16_t handle, int16_t record_type, const std::string& file_name,
               std::string* error)
      : handle_(handle), record_type_(record_type), file_name_(file_name), error_(error) {}
  void text(uint16_t field, const std::string& value) override;
  void number(uint16_t field, double value) override;

 private:
  bool fail(uint16_t field, const std::string& what);

  int16_t handle_;
  int16_t record_type_;
  std::string file_name_;
  std::string* error_;
};

// Record operations that report what failed.
bool demo_add(const DemoFiles& files, int file_number, int32_t* record, std::string* error);
bool demo_get(const DemoFiles& files, int file_number, int16_t record_type, int32_t record,
              std::string* error);
bool demo_put(const DemoFiles& files, int file_number, int16_t record_type, int32_t record,
              std::string* error);

// The demo's employees with their earnings, deduction and history chains,
// and their pay checks in the check register; their figures are added to
// totals.
bool store_demo_employees(const DemoCompany& office, const DemoCalendar& calendar,
                          DemoTotals* totals, std::string* error);

// The rest of the company: the payroll defaults (last_check is the last
// pay check's number), the code files with their totals, the departments,
// compensation classes and jobs, the general-ledger accounts and the
// receivables salespeople (numbered 1, 2, ... in the order of the source,
// which is how employees name them).
bool store_demo_company(const DemoCompany& office, const DemoTotals& totals, int32_t last_check,
                        std::string* error);
