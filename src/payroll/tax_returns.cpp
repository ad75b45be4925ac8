// Tax Returns: the entry routine. The program comes up with its main
// screen, opens its files, reads the payroll defaults and binds the
// dialog's variables; then its menu offers one choice, Report, which runs
// the report dialog (tax_returns_dialog.cpp).
#include "payroll/tax_returns.h"

#include "forms/menus.h"
#include "payroll/program_files.h"

namespace {


// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "Report"};
constexpr int16_t kMenuItemCount = 1;
constexpr int16_t kChooseReport = 1;

}  // namespace

int16_t run_tax_returns() {
  using namespace tax_returns;
  state() = TaxReturnsState{};
  begin_program(kTaxReturnsIdentity);
  paint_screen(screen::kMain);
  open_program_files();
  read_payroll_defaults();
  bind_dialog();

  for (;;) {
    state().position = 0;
    if (menu_select(kMenuItems, kMenuItemCount, kQuitToModuleMenu) == kChooseReport) {
      report_dialog();
    }
  }
}
