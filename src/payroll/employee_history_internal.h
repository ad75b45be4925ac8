// What the parts of Employee History share: the program's state for one run
// and the chain helpers. The menu, the look-up and the dialogs live in
// employee_history.cpp; the upkeep of the linked chain and the entry list
// in employee_history_chain.cpp; the print in employee_history_print.cpp.
#pragma once

#include <cstdint>

#include "datafiles/definitions.h"
#include "forms/screen_formats.h"
#include "payroll/employee_history.h"
#include "payroll/program_files.h"

constexpr int kPageLines = 8;
// The menu's items: items[0] is its (empty) title entry, the last item
// names the switch of the confirmation.
constexpr int kMenuItemCount = 6;
// Room for the longest key value of an index (key fields and record number).
constexpr int kHistoryKeyRoom = 256;
constexpr int kHistoryTextSize = kFieldTextSize;

struct EmployeeHistoryState {
  ProgramFiles files;
  int16_t position = 0;
  const char* menu_items[kMenuItemCount + 1] = {"",       "Add",   "Change",       "Delete",
                                                "View",   "Print", "Turn Sure Off"};

  int32_t employee = 0;       // the selected employee's record number
  int16_t lookup_key = 1;     // 1 or 2
  uint8_t last_key[2][kHistoryKeyRoom] = {};
  int16_t last_key_length[2] = {};
  alignas(8) char entry[kHistoryTextSize] = {};
  alignas(8) char shown_key[2][kHistoryTextSize] = {};

  int32_t page[kPageLines] = {};
  bool sure = false;
  alignas(8) char line_answer[kHistoryTextSize] = {};
  alignas(8) double date = 0.0;
  alignas(8) char description[kHistoryTextSize] = {};
  double default_date = 0.0;

  // Print parameters.
  alignas(8) double sequence = 1.0;
  alignas(8) char first_number[kHistoryTextSize] = {};
  alignas(8) char last_number[kHistoryTextSize] = {};
  alignas(8) char first_name[kHistoryTextSize] = {};
  alignas(8) char last_name[kHistoryTextSize] = {};
  alignas(8) double first_date = 0.0;
  alignas(8) double last_date = 0.0;
  alignas(8) double page_number = 0.0;
  alignas(8) char working_date[kHistoryTextSize] = {};
  alignas(8) char company_code[kHistoryTextSize] = {};
  alignas(8) char company_name[kHistoryTextSize] = {};

  // The entry taken out of the chain by the Change in progress: the page
  // table may still name it, and a deleted record has no fields to read.
  int32_t changed = 0;
  int32_t changed_date = 0;
  int32_t changed_previous = 0;
};

EmployeeHistoryState& employee_history_state();

// The handle of a file of the program (-1 when it is not open); the
// employee file and the history file.
int16_t history_handle(int16_t file_number);
inline int16_t employee_file() { return history_handle(kHistoryEmployeeFile); }
inline int16_t history_file() { return history_handle(kHistoryFile); }

// 32-bit fields of the current record buffer of a file.
int32_t fetch_long(uint16_t field, int16_t handle);
void store_long(uint16_t field, int32_t value, int16_t handle);

// Reads a history record ('G'); 0 or the code.
int16_t read_history(int32_t record);
// The date and the previous entry of a history record, as the chain saw
// them before a Change took it out.
int32_t entry_date(int32_t record);
int32_t entry_previous(int32_t record);

// Takes record out of its employee's chain and deletes it; *first and
// *last are the employee's first and last entry, updated. The caller
// writes them to the employee.
int16_t unlink_entry(int32_t record, int32_t* first, int32_t* last);
// Adds a history entry of the selected employee (date, description and
// owner) at the place its date gives it in the chain and links it in;
// *first and *last are updated, *added receives the new record number.
int16_t insert_entry(int32_t day, const char* description, int32_t* first, int32_t* last,
                     int32_t* added);

// Print: the parameters bound to screens 9 to 11 once per run, and the
// dialog with the report.
void bind_print_parameters();
void print_history();

// The entry list (screen 8).
void show_next_page();
void place_list(int32_t record);
