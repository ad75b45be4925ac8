// The operator's choice of a report from the report formats file
// (forms/report_formats_file.h).
#pragma once

#include <cstdint>

// Lets the operator choose one of the current program's reports: screen 2
// lists them (a repeat group of lines, fields 1 number and 2 title), screen
// 3 field 1 takes the number typed; R shows the next page. *page_cursor is
// -1 on the first call and keeps the list's place for the next. Returns 0
// with the report number set, or 45 when the operator backed out (report
// number 0).
int16_t choose_report(int16_t* page_cursor);
