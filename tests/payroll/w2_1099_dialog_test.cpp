// W-2's/1099's: the way back through the form dialog. Backing out of a
// screen goes to the step before it, past the steps that were skipped on
// the way forward (a state or local text of code 0, the labels that
// benefit list 1 leaves out, the allocation without the receivables link);
// what is typed after going back shows on the form printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payroll/w2_1099.h"
#include "w2_1099_fixture.h"

namespace {

const std::string kUp = xterm_keys::kUp;

// Printer 1, the alignment answered, then Quit.
const std::string kPrint = "P\r1\rY\rQ\r";

// A form's place without the spaces around its text.
std::string stripped(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

struct BackCase {
  const char* name;
  std::string keys;
  bool benefit_list;     // benefit list 1 fills box 15: no labels step
  bool receivables;      // the receivables link: the allocation step
  int16_t form;
  uint16_t field;        // the form field that tells where the dialog went
  std::string expected;  // its text, the spaces around it left out
};

TEST(W2Dialog, BackingOutGoesToTheStepBefore) {
  const BackCase cases[] = {
      // Screens 4 (four fields) and 20, state code 1, state text AA; Up at
      // the local code goes back to the state text, typed again.
      {"from the local code to the state text",
       "W\r1\r" "\r\r\r\r" "\r" "1\r" "AA\r" + kUp + "BB\r" "0\r" "\r\r" "\r" + kPrint, false,
       false, kFormW2, w2_form::kStateText, "BB"},
      // State code 0 skips the state text: Up at the local code goes back
      // to the state code.
      {"from the local code past the state text",
       "W\r1\r" "\r\r\r\r" "\r" "0\r" + kUp + "1\r" "SS\r" "0\r" "\r\r" "\r" + kPrint, false,
       false, kFormW2, w2_form::kStateText, "SS"},
      // Local code 0 skips the local text: Up at the employees taken goes
      // back to the local code.
      {"from the employees taken past the local text",
       "W\r1\r" "\r\r\r\r" "\r" "0\r" "0\r" + kUp + "3\r" "LL\r" "\r\r" "\r" + kPrint, false,
       false, kFormW2, w2_form::kLocalText, "LL"},
      // Without the labels step, Up at the output question goes back to
      // the employees taken, at its last field: the wage base.
      {"from the output past the labels",
       "W\r1\r" "\r\r\r\r" "\r" "0\r" "0\r" "\r\r" + kUp + "500\r" + kPrint, true, false,
       kFormW2, w2_form::kSocialSecurityWages, "500.00"},
      // With the receivables link, Up at the allocation goes back to the
      // labels: asked Y, with one code in the SUI list.
      {"from the allocation to the labels",
       "W\r1\r" "\r\r\r\r" "\r" "0\r" "0\r" "\r\r" "\r" + kUp + "Y\r" "1\rQ\r" "Q\r" "\r" + kPrint,
       false, true, kFormW2, w2_form::kBox15Label, "SUI"},
      // The 1099 goes back from the output question to its selection, past
      // the allocation, at the selection's last field: the turned names.
      {"a 1099 from the output to the selection",
       "1\r1\r" "\r\r\r\r" "\r" + kUp + "Y\r" "\r" + kPrint, false, true, kForm1099,
       w2_field::kEmployeeName, "ANN JONES"},
  };
  for (const BackCase& c : cases) {
    SCOPED_TRACE(c.name);
    W2Fixture w2;
    w2.set_defaults("", "");
    if (c.receivables) w2.link_receivables({1000.0});
    w2.add_earnings_code({' ', {}, 0, 0, 0});
    w2.add_deduction_code({' ', {}, 0, 0, 4});  // 1: state unemployment
    if (c.benefit_list) w2.set_benefit_list1(2, benefit_flag::kDeferredPay);
    w2.add_deduction_code({' ', {}, 0, 0, 3});  // 2: the benefit
    const char status = c.form == kFormW2 ? 'A' : 'C';
    w2.add_employee({"E1", "JONES,ANN", status, {{1, 1000.0}}, {{1, 40.0}}});
    w2.vt().type(c.keys);
    w2.run();
    const std::vector<PrintedForm> forms = w2.forms(c.form);
    ASSERT_FALSE(forms.empty());
    const int file = c.field == w2_field::kEmployeeName ? w2_files::kEmployees : 0;
    EXPECT_EQ(stripped(forms[0].field(c.field, file)), c.expected);
  }
}

}  // namespace
