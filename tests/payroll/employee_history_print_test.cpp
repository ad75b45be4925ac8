// Employee History's print: the way back through its dialog. Backing out
// of the sequence goes back to the report choice, out of the names to the
// ranges at their last field; what is typed after going back decides the
// entries printed.
#include <gtest/gtest.h>

#include <string>

#include "employee_history_fixture.h"
#include "temp_dir.h"

namespace {

const std::string kUp = xterm_keys::kUp;

// Entries for employee E1, then back out to the menu.
const std::string kAddEntries = "A\rE1\r" "01/02/95\rHired\rY\r" "06/01/95\rRaise\rY\r" + kUp + kUp;

TEST(EmployeeHistoryPrint, BackingOutGoesToTheStepBefore) {
  struct Case {
    const char* name;
    std::string dialog;  // from the menu's Print to the file name asked
    bool hired;          // the entries printed
    bool raise;
  };
  const Case cases[] = {
      {"straight through", "P\r1\r" "\r" "\r\r\r\r" "\r\r", true, true},
      // Up at the sequence: the report is chosen again.
      {"from the sequence to the report", "P\r1\r" + kUp + "1\r" "\r" "\r\r\r\r" "\r\r", true,
       true},
      // Up at the names: the ranges again, at their last field; the last
      // date now leaves the second entry out.
      {"from the names to the ranges",
       "P\r1\r" "\r" "\r\r\r\r" + kUp + "05/01/95\r" "\r\r", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmployeeHistoryFixture fx;
    fx.add_employee("E100", "Baker, Ann");
    const std::string out = fx.payroll.directory() + "hist.txt";
    fx.vt().type(kAddEntries + c.dialog + "F\r" + out + "\r" + "Q\r");
    EXPECT_EQ(fx.run(), fx.module_menu());
    const std::string printed = file_contents(fx.payroll.directory() + "HIST.TXT");
    EXPECT_NE(printed.find("Page"), std::string::npos);
    EXPECT_EQ(printed.find("Hired") != std::string::npos, c.hired);
    EXPECT_EQ(printed.find("Raise") != std::string::npos, c.raise);
  }
}

}  // namespace
