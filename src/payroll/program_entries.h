// Entry routines of the four programs of this executable, as the program
// table calls them: no arguments, a 16-bit result that the dispatcher
// passes on to the dispatch point.
#pragma once

#include <cstdint>

int16_t employee_history_entry();   // QXPR22
int16_t tax_returns_entry();        // QXPR25
int16_t w2_1099_entry();            // QXPR26
int16_t system_defaults_entry();    // QXPR50
