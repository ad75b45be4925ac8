// The payroll menu: the module menu of the payroll module (program 00,
// QXPR0002.OVR) as this installation has it. It runs as a program of its
// own under the dispatch point: the program initialisation reads the
// station, the station's company in the application table and the company
// record, and the frame shows them as every program's frame does. Below
// the header a framed list offers the installed programs (and the report
// types of Tax Returns); typing a program's number or first letter names
// it as the successor, Esc (or Q) leaves the system.
#pragma once

#include <cstdint>

// The title and version the menu's header shows.
inline constexpr char kPayrollMenuTitle[] = "Payroll Menu";
inline constexpr char kPayrollMenuVersion[] = "02.00";

// The prompt on row 22.
inline constexpr char kPayrollMenuPrompt[] = "Select- Program 1 to 4, Esc to leave:";

// The entry routine: never returns; it leaves through leave_program with
// the chosen program in next_program_name, or ends the process for Esc.
int16_t payroll_menu_entry();

// A line the menu shows on the message row when it is drawn (what the
// launcher was asked for and could not start), or "" for none. Kept until
// it is set again.
void set_payroll_menu_notice(const char* text);
