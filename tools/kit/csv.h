// Comma-separated values as spreadsheets write and read them: values
// separated by commas, rows ended by CR LF, a value in double quotes when it
// holds a comma, a quote, a line break or a leading or trailing space, and a
// quote inside quotes doubled ("say ""yes"""). The reader takes the same and
// rows ended by a bare LF as well; a byte-order mark in front of the first
// row (spreadsheets write one before UTF-8 text) is passed over.
//
//   std::string text = csv_row({"employee_number", "employee_name"});
//   text += csv_row({"1001", "HOLLANDER,MARTIN J"});  // 1001,"HOLLANDER,MARTIN J"\r\n
//
//   std::vector<CsvRow> rows;
//   CsvFault fault;
//   if (!read_csv(text, &rows, &fault)) ... "row 3: ..." from fault.row, fault.what
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One row: its values, and its number counted from 1 for the first row as a
// spreadsheet numbers them (a value that holds a line break does not start
// a new row).
struct CsvRow {
  int number = 0;
  std::vector<std::string> values;
};

struct CsvFault {
  int row = 0;
  std::string what;
};

// The value as one CSV field: as it is, or in quotes when it must be.
std::string csv_value(std::string_view value);

// The values as one row, ended by CR LF.
std::string csv_row(const std::vector<std::string>& values);

// Splits text into rows. An empty line is a row with one empty value. The
// last row needs no line end. Returns false with the first fault (a quote
// inside an unquoted value, text after a closing quote, a quoted value that
// is never closed) in *fault; rows then holds the rows before it.
bool read_csv(std::string_view text, std::vector<CsvRow>* rows, CsvFault* fault);
