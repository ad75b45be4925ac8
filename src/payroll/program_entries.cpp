// Entry routines of the resident programs, as the program table calls
// them: each hands over to its program's own entry routine.
#include "payroll/program_entries.h"

#include "payroll/employee_history.h"
#include "payroll/system_defaults.h"
#include "payroll/tax_returns.h"
#include "payroll/w2_1099.h"

int16_t employee_history_entry() { return run_employee_history(); }

int16_t tax_returns_entry() { return run_tax_returns(); }

int16_t w2_1099_entry() { return run_w2_1099(); }

int16_t system_defaults_entry() { return run_system_defaults(); }
