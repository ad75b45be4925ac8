// System Defaults: the entry routine and the menu. The program comes up
// with its form, opens its files exclusively and applies the decimals of
// class 1 to the screens; its menu offers Decimals
// (system_defaults_decimals.cpp), Change (system_defaults_change.cpp) and
// Benefits (benefit_lists.cpp).
#include "payroll/system_defaults.h"

#include "forms/header.h"
#include "forms/menus.h"
#include "payroll/program_files.h"
#include "payroll/system_defaults_internal.h"

namespace {


// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "Decimals", "Change", "Benefits"};
constexpr int16_t kMenuItemCount = 3;
constexpr int16_t kChooseDecimals = 1;
constexpr int16_t kChooseChange = 2;
constexpr int16_t kChooseBenefits = 3;

}  // namespace

int16_t run_system_defaults() {
  SystemDefaultsState& s = system_defaults_state();
  s = SystemDefaultsState{};
  begin_program(kSystemDefaultsIdentity);
  paint_screen(defaults_screen::kDefaults);
  open_program_files();

  read_defaults();
  load_decimals(true, false);
  apply_decimals(s.decimals);

  for (;;) {
    s.position = 0;
    switch (menu_select(kMenuItems, kMenuItemCount, kQuitToModuleMenu)) {
      case kChooseDecimals:
        enter_decimals();
        break;
      case kChooseChange:
        change_defaults();
        break;
      case kChooseBenefits:
        edit_benefits();
        break;
      default:
        break;
    }
  }
}
