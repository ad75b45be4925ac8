// W-2's/1099's through the virtual terminal: the program runs from the
// dispatcher on a payroll installation of its own, prints its forms to
// printer 1 (a file) and marks the employees it printed.
#include "payroll/w2_1099.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "payroll_records.h"
#include "w2_1099_fixture.h"

namespace {

// Keys: the menu choice, report 1, screen 4 (sequence, inactive only,
// reprint, turn names), screen 20, state and local numbers 0, screen 9,
// screen 27, printer 1, alignment correct, then Quit.
std::string run_keys(const std::string& menu, const std::string& screen4,
                     const std::string& screen9 = "\r\r") {
  std::string keys = menu + "\r1\r" + screen4;
  if (menu == "W") keys += "\r\r\r" + screen9 + "\r";
  keys += "P\r1\rY\r";
  return keys;
}

// A form's place with the spaces after its text taken off.
std::string trimmed(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

constexpr int kEmployeeFile = 1;

// The employee's name on a form, and box 10 (the W-2's wages).
std::string name_on(const PrintedForm& form) {
  return trimmed(form.field(w2_field::kEmployeeName, kEmployeeFile));
}
std::string wages_on(const PrintedForm& form) { return trimmed(form.field(10)); }

// The names on the forms printed (the alignment patterns left out).
std::vector<std::string> names_printed(const std::vector<PrintedForm>& forms) {
  std::vector<std::string> names;
  for (const PrintedForm& form : forms) {
    if (!form.is_pattern()) names.push_back(name_on(form));
  }
  return names;
}

TEST(TurnName, LastCommaFirstBecomesFirstSpaceLast) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"turned", "SMITH,JOHN          ", 20, "JOHN SMITH          "},
      {"spaces after the comma are kept", "SMITH, JOHN         ", 20, " JOHN SMITH         "},
      {"no comma", "JOHN SMITH          ", 20, "JOHN SMITH          "},
      {"space before the comma", "SMITH ,JOHN         ", 20, "SMITH ,JOHN         "},
      {"comma beyond the width", "ABCDE,F", 5, "ABCDE,F"},
      {"width below 3", "A,B", 2, "A,B"},
      {"full width", "LONGNAME,FIRSTNAME", 18, "FIRSTNAME LONGNAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    turn_name(text.data(), c.width);
    EXPECT_EQ(text, c.expected);
  }
}

// One W-2 with every kind of figure: wages from two earnings codes, one of
// them flagged, withholding (type 1), FICA (type 2), and a deduction whose
// code lists exempt earnings; the wage base caps fields 13 and 14.
TEST(W2Forms, FiguresOfOneEmployeeAndTheGrandTotal) {
  W2Fixture w2;
  w2.set_defaults("12-3456789", "STATE ID 1");
  w2.add_deduction_code({' ', {}, 0, 0, 1});  // 1: federal withholding
  w2.add_deduction_code({' ', {}, 0, 0, 2});  // 2: FICA, exempts earnings code 2
  w2.add_earnings_code({'Y', {}, 0, 0, 0});   // 1: flagged
  w2.add_earnings_code({' ', {2}, 0, 0, 0});  // 2: exempt from FICA
  const int32_t smith = w2.add_employee(
      {"E1", "SMITH,JOHN", 'A', {{1, 30000.0}, {2, 2000.0}}, {{1, 4000.0}, {2, 1800.0}}, 'Y'});
  const int32_t contractor = w2.add_employee({"E2", "JONES,ANN", 'C', {{1, 500.0}}, {}});

  w2.vt().type(run_keys("W", "\r\r\rY\r", "\r25000\r") + "Q\r");
  w2.run();

  const std::vector<PrintedForm> forms = w2.forms(kFormW2);
  // The employee's form and the grand total; no subtotal.
  ASSERT_EQ(forms.size(), 2u);
  const PrintedForm& form = forms[0];
  // The name turned.
  EXPECT_EQ(name_on(form), "JOHN SMITH");
  EXPECT_EQ(wages_on(form), "    32000.00");
  EXPECT_EQ(trimmed(form.field(9)), "     4000.00");
  EXPECT_EQ(trimmed(form.field(12)), "");
  // 13: wages - (flagged + exempt) = 0 here; 14: flagged capped at 25000.
  EXPECT_EQ(trimmed(form.field(13)), "        0.00");
  EXPECT_EQ(trimmed(form.field(14)), "    25000.00");
  EXPECT_EQ(trimmed(form.field(11)), "     1800.00");
  EXPECT_EQ(form.field(50), "X");  // the employee's pension plan mark
  EXPECT_EQ(trimmed(form.field(7)), "12-3456789");
  EXPECT_EQ(name_on(forms[1]), "Grand Total");
  EXPECT_EQ(wages_on(forms[1]), "    32000.00");
  EXPECT_EQ(forms[1].field(12), "X");

  EXPECT_EQ(w2.printed_mark(smith), "Y");
  // The name was turned for the form only.
  EXPECT_EQ(w2.employee_name(smith), "SMITH,JOHN               ");
  EXPECT_EQ(w2.printed_mark(contractor), " ");
}

// State and local figures: earnings and deductions by their tax codes, a
// state deduction of type 4 in field 16, a benefit-list-1 deduction with
// bits 0 and 1 in field 15 and out of the wages; an employee without state
// or local items is left out (and not marked) when only those are asked.
// One alignment pattern goes before the forms.
TEST(W2Forms, StateAndLocalFiguresAndTheBenefitList) {
  W2Fixture w2;
  w2.set_defaults("12-3456789", "STATE ID 1");
  w2.set_benefit_list1(4, 0x03);
  w2.add_earnings_code({' ', {}, 5, 7, 0});  // 1: state 5, local 7
  w2.add_earnings_code({' ', {}, 0, 0, 0});  // 2: neither
  w2.add_deduction_code({' ', {}, 5, 0, 0});  // 1: state tax
  w2.add_deduction_code({' ', {}, 0, 7, 0});  // 2: local tax
  w2.add_deduction_code({' ', {}, 5, 0, 4});  // 3: state disability
  w2.add_deduction_code({' ', {}, 0, 0, 3});  // 4: the benefit
  const int32_t local = w2.add_employee(
      {"E1", "LOCAL,LEE", 'A', {{1, 1000.0}, {2, 500.0}},
       {{1, 30.0}, {2, 10.0}, {3, 20.0}, {4, 100.0}}});
  const int32_t other = w2.add_employee({"E2", "OTHER,OLA", 'A', {{2, 800.0}}, {}});
  // Screen 27 is not asked: benefit list 1 has an entry with bit 0.
  w2.vt().type("W\r1\r\r\r\r\r\r5\rST\r7\rLC\rN\r\rP\r1\rN\rY\rQ\r");
  w2.run();

  const std::vector<PrintedForm> forms = w2.forms(kFormW2);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_TRUE(forms[0].is_pattern());
  const PrintedForm& form = forms[1];
  EXPECT_EQ(name_on(form), "LOCAL,LEE");
  EXPECT_EQ(wages_on(form), "     1400.00");
  EXPECT_EQ(trimmed(form.field(13)), "        0.00");  // wage base 0
  EXPECT_EQ(trimmed(form.field(16)), "    20.00");
  EXPECT_EQ(trimmed(form.field(56)), "STATE");
  EXPECT_EQ(trimmed(form.field(15)), "    100.00");
  EXPECT_EQ(trimmed(form.field(55)), "401K");
  EXPECT_EQ(trimmed(form.field(50)), "");
  EXPECT_EQ(form.field(51), "X");
  EXPECT_EQ(trimmed(form.field(17)), "    30.00");
  EXPECT_EQ(trimmed(form.field(18)), "  1000.00");
  EXPECT_EQ(trimmed(form.field(8)), "STATE ID 1");
  EXPECT_EQ(trimmed(form.field(19)), "ST");
  EXPECT_EQ(trimmed(form.field(20)), "    10.00");
  EXPECT_EQ(trimmed(form.field(21)), "  1000.00");
  EXPECT_EQ(trimmed(form.field(22)), "LC");
  EXPECT_EQ(name_on(forms[2]), "Grand Total");
  EXPECT_EQ(wages_on(forms[2]), "     1400.00");

  EXPECT_EQ(w2.printed_mark(local), "Y");
  EXPECT_EQ(w2.printed_mark(other), " ");
}

// Backing out of the dialog: at the report choice the run ends with
// nothing printed; at the output question the dialog goes back to the
// last screen asked (screen 27, at its last field) and on again.
TEST(W2Forms, BackingOutOfTheDialog) {
  const std::string up = xterm_keys::kUp;
  struct Case {
    const char* name;
    std::string keys;
    size_t forms;  // forms printed
  };
  const Case cases[] = {
      {"at the report choice", "W\r" + up, 0},
      {"at screen 4 and then at the report choice", "W\r1\r" + up + up, 0},
      {"at the output question", "W\r1\r\r\r\r\r\r\r\r\r\r\r" + up + "\rP\r1\rY\r", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W2Fixture w2;
    w2.set_defaults("", "");
    w2.add_earnings_code({' ', {}, 0, 0, 0});
    const int32_t record = w2.add_employee({"E1", "ACTIVE,AL", 'A', {{1, 100.0}}, {}});
    w2.vt().type(c.keys + "Q\r");
    w2.run();
    EXPECT_EQ(w2.forms(kFormW2).size(), c.forms);
    EXPECT_EQ(w2.printed_mark(record), c.forms > 0 ? "Y" : " ");
  }
}

// The number of alignment patterns is no status: after 9 or 45 patterns
// (a message number, the back-out code) a Y prints the forms.
TEST(W2Forms, AnyNumberOfAlignmentPatternsThenTheForms) {
  for (const int patterns : {9, 45}) {
    SCOPED_TRACE(patterns);
    W2Fixture w2;
    w2.set_defaults("", "");
    w2.add_earnings_code({' ', {}, 0, 0, 0});
    const int32_t record = w2.add_employee({"E1", "ACTIVE,AL", 'A', {{1, 100.0}}, {}});
    std::string keys = run_keys("W", "\r\r\r\r");
    keys.resize(keys.size() - 2);  // the alignment answer
    for (int i = 0; i < patterns; ++i) keys += "N\r";
    w2.vt().type(keys + "Y\rQ\r");
    w2.run();
    const std::vector<PrintedForm> forms = w2.forms(kFormW2);
    const auto is_pattern = [](const PrintedForm& form) { return form.is_pattern(); };
    EXPECT_EQ(std::count_if(forms.begin(), forms.end(), is_pattern), patterns);
    // The form and the grand total, after the patterns.
    EXPECT_EQ(names_printed(forms), (std::vector<std::string>{"ACTIVE,AL", "Grand Total"}));
    EXPECT_EQ(w2.printed_mark(record), "Y");
  }
}

// The labels option: deductions of type 4 go to field 15 (first code list,
// "SUI") and field 16 (second list, "SDI"); a code out of range and a
// repeated code are refused and asked again.
TEST(W2Forms, LabelsWithTheirCodeLists) {
  W2Fixture w2;
  w2.set_defaults("", "");
  w2.add_earnings_code({' ', {}, 0, 0, 0});
  for (int i = 0; i < 3; ++i) w2.add_deduction_code({' ', {}, 0, 0, 4});
  w2.add_employee({"E1", "LABEL,LU", 'A', {{1, 100.0}}, {{1, 40.0}, {2, 25.0}, {3, 99.0}}});
  w2.vt().type("W\r1\r\r\r\r\r\r\r\r\r\rY\r" "999\r1\r1\rQ\r" "2\rQ\r" "P\r1\rY\rQ\r");
  w2.run();
  const std::vector<PrintedForm> forms = w2.forms(kFormW2);
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(trimmed(forms[0].field(16)), "    25.00");
  EXPECT_EQ(trimmed(forms[0].field(56)), "SDI");
  EXPECT_EQ(trimmed(forms[0].field(15)), "     40.00");
  EXPECT_EQ(trimmed(forms[0].field(55)), "SUI");
  const std::string shown = w2.vt().output();
  EXPECT_NE(shown.find("Message 62"), std::string::npos);
  EXPECT_NE(shown.find("Message 177"), std::string::npos);
}

// The allocation of receipts (receivables link on, 8 percent): the base is
// 8% of all receipts; an employee whose supplementary amount reaches 8% of
// its own receipts gets none, the other its share of the base less its
// supplementary amount. The allocation is printed in field 6 and stored
// in employee fields 108 to 110.
TEST(W2Forms, AllocationFromTheReceivables) {
  W2Fixture w2;
  w2.set_defaults("", "");
  w2.link_receivables({1000.0, 3000.0});
  w2.add_earnings_code({' ', {}, 0, 0, 0});
  W2Employee a{"E1", "ALLOC,A", 'A', {{1, 100.0}}, {}};
  a.receivables = 1;
  a.supplementary = 20.0;
  W2Employee b{"E2", "ALLOC,B", 'A', {{1, 100.0}}, {}};
  b.receivables = 2;
  b.supplementary = 300.0;
  const int32_t first = w2.add_employee(a);
  const int32_t second = w2.add_employee(b);
  w2.vt().type("W\r1\r\r\r\r\r\r\r\r\r\r\r\rP\r1\rY\rQ\r");
  w2.run();
  const std::vector<PrintedForm> forms = w2.forms(kFormW2);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(trimmed(forms[0].field(6)), "       60.00");
  EXPECT_EQ(trimmed(forms[1].field(6)), "");
  for (uint16_t f : w2_field::kAllocationFields) {
    EXPECT_EQ(w2.employee_number(first, f), 60.0);
    EXPECT_EQ(w2.employee_number(second, f), 0.0);
  }
}

// An employee that another station holds is left out without a message
// and is not marked; the others are printed.
TEST(W2Forms, AnEmployeeHeldElsewhereIsSkipped) {
  W2Fixture w2;
  w2.set_defaults("", "");
  w2.add_earnings_code({' ', {}, 0, 0, 0});
  const int32_t held = w2.add_employee({"E1", "HELD,HAL", 'A', {{1, 100.0}}, {}});
  const int32_t free = w2.add_employee({"E2", "FREE,FAY", 'A', {{1, 200.0}}, {}});
  // The other station: its own open of the employee file and the region
  // lock of the record (record number x record length).
  const int fd = open(w2.payroll().module().data_path(kEmployeeFile).c_str(), O_RDWR);
  const off_t length = dictionary_record_length("QXPR", kEmployeeFile);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(held) * length;
  lock.l_len = length;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  w2.vt().type(run_keys("W", "\r\r\r\r") + "Q\r");
  w2.run();
  close(fd);
  const std::vector<std::string> expected = {"FREE,FAY", "Grand Total"};
  EXPECT_EQ(names_printed(w2.forms(kFormW2)), expected);
  EXPECT_EQ(w2.printed_mark(held), " ");
  EXPECT_EQ(w2.printed_mark(free), "Y");
}

TEST(W2Forms, A1099RunTakesOnlyContractors) {
  W2Fixture w2;
  w2.set_defaults("12-3456789", "");
  w2.add_deduction_code({' ', {}, 0, 0, 1});
  w2.add_earnings_code({' ', {}, 0, 0, 0});
  const int32_t employee = w2.add_employee({"E1", "SMITH,JOHN", 'A', {{1, 100.0}}, {}});
  const int32_t contractor =
      w2.add_employee({"E2", "JONES,ANN", 'C', {{1, 500.0}}, {{1, 50.0}}});
  w2.vt().type(run_keys("1", "\r\r\r\r") + "Q\r");
  w2.run();
  const std::vector<PrintedForm> forms = w2.forms(kForm1099);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(name_on(forms[0]), "JONES,ANN");
  EXPECT_EQ(trimmed(forms[0].field(7)), "      500.00");
  EXPECT_EQ(trimmed(forms[0].field(8)), "       50.00");
  EXPECT_EQ(trimmed(forms[0].field(6)), "12-3456789");
  EXPECT_EQ(w2.printed_mark(employee), " ");
  EXPECT_EQ(w2.printed_mark(contractor), "Y");
}

// With the reprint answer N a second run prints nobody; inactive-only
// leaves out the active employee.
TEST(W2Forms, SelectionByStatusAndPrintedMark) {
  W2Fixture w2;
  w2.set_defaults("", "");
  w2.add_earnings_code({' ', {}, 0, 0, 0});
  w2.add_employee({"E1", "ACTIVE,AL", 'A', {{1, 100.0}}, {}});
  w2.add_employee({"E2", "INACTIVE,IDA", 'I', {{1, 200.0}}, {}});
  w2.vt().type(run_keys("W", "\r\rN\r\r") + run_keys("W", "\r\rN\r\r") +
               run_keys("W", "\rY\r\r\r") + "Q\r");
  w2.run();
  const std::vector<std::string> names = names_printed(w2.forms(kFormW2));
  // First run: both and the grand total; second run: nothing; third run
  // (reprints allowed): the inactive one and its total.
  const std::vector<std::string> expected = {"ACTIVE,AL", "INACTIVE,IDA", "Grand Total",
                                             "INACTIVE,IDA", "Grand Total"};
  EXPECT_EQ(names, expected);
}

// The 42nd form of a run is a subtotal form; a run of exactly 41 forms
// prints no second subtotal at the end, only the grand total.
TEST(W2Forms, SubtotalAfterEvery41Forms) {
  for (int count : {41, 42}) {
    SCOPED_TRACE(count);
    W2Fixture w2;
    w2.set_defaults("", "");
    w2.add_earnings_code({' ', {}, 0, 0, 0});
    for (int i = 0; i < count; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "E%03d", i);
      w2.add_employee({number, std::string("NAME") + number, 'A', {{1, 10.0}}, {}});
    }
    w2.vt().type(run_keys("W", "\r\r\r\r") + "Q\r");
    w2.run();
    std::vector<std::string> totals;
    for (const PrintedForm& form : w2.forms(kFormW2)) {
      const std::string name = name_on(form);
      if (name.rfind("NAME", 0) != 0) totals.push_back(name + wages_on(form));
    }
    std::vector<std::string> expected;
    if (count == 41) {
      // The subtotal after the 41st form; none more at the end.
      expected = {"Subtotal      410.00", "Grand Total      410.00"};
    } else {
      expected = {"Subtotal      410.00", "Subtotal       10.00", "Grand Total      420.00"};
    }
    EXPECT_EQ(totals, expected);
  }
}

}  // namespace
