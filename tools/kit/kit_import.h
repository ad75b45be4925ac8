// qxkit import: rows of a CSV added to a data file through the module's
// definitions and the same store_field and record_io adds the programs
// make, so every key index is kept. The first row names the columns as
// qxkit export writes them (kit_named_fields.h); a column left out is
// blank in the new records (for the control record: keeps its value), and
// rows without any value are passed over.
//
// All or nothing: every row is converted and checked before anything is
// written, and one bad row stops the import with one line per fault, "row
// 17, column hire_date: 2026-02-30 is not a date". A value that does not
// fit its field, a primary key that the file or another row already has,
// a record number that is taken or given twice, more rows than the file
// has room for: each is a fault.
//
// Locks: rows without a record number are added as a program adds them,
// with the file opened shared and record 0 locked for each add, so
// stations may go on working; each row's primary key is looked up again
// just before its add. Rows that give a record number are put at that
// record, and --replace first deletes every record of the file: both need
// the file to itself and open it (and its key indexes) exclusively, as
// programs that rewrite a whole file do; should a write then fail, the
// files are put back byte for byte. The control record (--control) is
// rewritten with the file held exclusively, as System Defaults does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit_named_fields.h"
#include "kit_setup.h"

struct KitImport {
  int32_t added = 0;
  int32_t removed = 0;              // records deleted by --replace
  std::vector<std::string> faults;  // the refused rows' faults
};

// Imports csv (the text of a CSV file) into the request's file. Returns
// kKitExitOk; kKitExitFault with the faults in import->faults and nothing
// written; or kKitExitUsage with the reason in *error (the files cannot be
// opened or do not agree with the source, a write failed).
int kit_import(const KitTableRequest& request, const std::string& csv, bool replace,
               KitImport* import, std::string* error);

// qxkit import AUSER-DIR MODULE COMPANY FILE-NUMBER FILE.csv [--replace]
//              [--control] [--source DIR]
int kit_import_command(const KitArgs& args, const KitStreams& streams);
