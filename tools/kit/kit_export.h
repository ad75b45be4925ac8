// qxkit export: the live records of a data file as CSV that a spreadsheet
// opens with named columns, read through the module's definitions as a
// program reads them (kit_named_fields.h says which columns, and
// kit_field_text.h how each value is written). The file is opened shared
// and each record read as a program reads it, waiting while a station
// holds it locked, so stations may go on working.
#pragma once

#include <cstdint>
#include <string>

#include "kit_named_fields.h"
#include "kit_setup.h"

// The CSV of the request's file: a row of column names, then one row per
// live record in record order (or the control record's row). Returns
// kKitExitOk with the text in *csv and the records written in *records, or
// kKitExitUsage with the reason in *error.
int kit_export(const KitTableRequest& request, std::string* csv, int32_t* records,
               std::string* error);

// qxkit export AUSER-DIR MODULE COMPANY FILE-NUMBER [--out FILE.csv]
//              [--all-fields] [--control] [--source DIR]
int kit_export_command(const KitArgs& args, const KitStreams& streams);
