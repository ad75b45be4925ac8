// Tax Returns through the virtual terminal: the program runs from the
// dispatcher on a small payroll installation, the operator goes through
// the report dialog, and the return is printed into a file whose figures
// are read back.
#include "payroll/tax_returns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "station_fixture.h"
#include "tax_returns_fixture.h"

namespace {

using Periods = TaxRecords::Periods;

Periods year(double amount) { return Periods{0.0, 0.0, amount}; }
Periods quarter(double q, double y) { return Periods{0.0, q, y}; }

// The value of field n of the totals page of report type 1 (NaN when the
// report has no totals page).
double total(const std::string& text, int n) {
  double value = 0.0;
  if (!PrintedReturn(text, kType1Sections).total(static_cast<uint16_t>(n), &value)) {
    return std::nan("");
  }
  return value;
}

// The six amounts of every employee line.
std::vector<std::vector<double>> employee_lines(const std::string& text) {
  return PrintedReturn(text, kType1Sections).employee_lines({1, 2, 3, 4, 5, 6});
}

struct Dialog {
  std::string period = "Y";
  std::string limit = "7000";
  std::string supplementary = "N";
  std::string shortfall = "N";
  std::string basis;        // typed only when shortfall is "Y"
  std::string allocation = "N";
  std::string percent;      // typed only with allocation "Y" and the link on
};

std::string dialog_keys(const Dialog& d, const std::string& report_path) {
  std::string keys = "R\r1\r1\r";
  keys += d.limit + "\r6.2\r1.45\r" + d.supplementary + "\r" + d.shortfall + "\r";
  if (d.shortfall == "Y") keys += d.basis + "\r";
  keys += d.period + "\r" + d.allocation + "\r";
  if (!d.percent.empty()) keys += d.percent + "\r";
  keys += "F\r" + report_path + "\r";
  keys += "Q\r";
  return keys;
}

// Codes shared by the cases: deductions of type 1 (withholding), 2 (its
// taxes do not apply to earnings that list it) and 0 (a benefit).
struct Codes {
  int32_t withholding = 0;
  int32_t untaxed = 0;
  int32_t benefit = 0;
  int32_t regular = 0;
  int32_t excluded = 0;
  int32_t minimum = 0;
};

Codes add_codes(TaxRecords& records) {
  Codes c;
  c.withholding = records.deduction_code(1);
  c.untaxed = records.deduction_code(2);
  c.benefit = records.deduction_code(0);
  c.regular = records.earnings_code('N', {});
  c.excluded = records.earnings_code('N', {0, static_cast<int16_t>(c.untaxed)});
  c.minimum = records.earnings_code('Y', {});
  return c;
}

// The employee lines and, when given, the 18 figures of the totals page.
void expect_report(const std::string& text, const std::vector<std::vector<double>>& expected,
                   const std::vector<double>& totals) {
  const auto lines = employee_lines(text);
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t k = 0; k < 6; ++k) {
      EXPECT_DOUBLE_EQ(lines[i][k], expected[i][k]) << "line " << i << " value " << k;
    }
  }
  for (size_t n = 1; n <= totals.size(); ++n) {
    EXPECT_DOUBLE_EQ(total(text, static_cast<int>(n)), totals[n - 1]) << "T" << n << "\n" << text;
  }
}

TEST(TaxReturnsTest, ReportType1Figures) {
  struct Case {
    const char* name;
    Dialog dialog;
    std::vector<std::vector<double>> lines;
    // T01 to T18.
    std::vector<double> totals;
  };
  const Case cases[] = {
      // Year: E001's excluded earnings are wages, not taxable; its
      // supplementary amount is taken out; E002 is capped at the limit and
      // its benefit reduces the taxable wages; E003 (status T) is skipped.
      {"year to date",
       Dialog{},
       {{6000, 600, 4800, 200, 0, 0}, {9000, 0, 6500, 0, 0, 0}},
       {6.2, 1.45, 2, 15000, 600, 11300, 700.60, 163.85, 864.45, 0, 0, 0, 0, 700.60, 163.85,
        864.45, 600, 1464.45}},
      // Quarter with supplementary amounts: the year-to-date excess over the
      // limit comes off E002; the supplementary amount comes off the total.
      {"quarter to date with supplementary amounts",
       Dialog{"Q", "7000", "Y", "N", "", "N", ""},
       {{2000, 0, 2000, 300, 0, 0}, {3000, 0, 2000, 0, 0, 0}},
       {6.2, 1.45, 2, 5000, 0, 3700, 229.40, 53.65, 283.05, 300, 18.60, 0, 0, 248.00, 53.65,
        301.65, 0, 301.65}},
      // Shortfall on the letter F: the total shortfall is the supplementary
      // total.
      {"shortfall F reports the supplementary total",
       Dialog{"Q", "7000", "Y", "Y", "F", "N", ""},
       {{2000, 0, 2000, 300, 0, 0}, {3000, 0, 2000, 0, 0, 0}},
       {6.2, 1.45, 2, 5000, 0, 3700, 229.40, 53.65, 283.05, 300, 18.60, 300, 4.35, 248.00,
        58.00, 306.00, 0, 306.00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaxReturnsFixture tax;
    tax.set_defaults(2, 0, 0.0, "00", {{3, 0x04}});
    {
      TaxRecords records;
      const Codes codes = add_codes(records);
      if (c.dialog.period == "Y") {
        const int32_t e1 = records.earnings(records.earnings(0, codes.excluded, year(1000)),
                                            codes.regular, year(5000));
        const int32_t d1 = records.deduction(0, codes.withholding, year(600));
        records.employee("E001", 'A', e1, d1, year(200));
        const int32_t e2 = records.earnings(0, codes.regular, year(9000));
        const int32_t d2 = records.deduction(0, codes.benefit, year(500));
        records.employee("E002", 'I', e2, d2);
        records.employee("E003", 'T', records.earnings(0, codes.regular, year(3000)), 0);
      } else {
        records.employee("E001", 'A', records.earnings(0, codes.regular, quarter(2000, 6500)), 0,
                         quarter(300, 300));
        records.employee("E002", 'A', records.earnings(0, codes.regular, quarter(3000, 8000)), 0);
      }
    }
    tax.terminal().type(dialog_keys(c.dialog, tax.report_path()));
    EXPECT_EQ(tax.run(), tax.payroll().module_menu());
    expect_report(tax.report_text(), c.lines, c.totals);
  }
}

// The minimum-rate shortfall, with hours recorded as hours and minutes
// and a time-and-a-half premium: 20:30 hours are 20.5 decimal hours at a
// minimum of 15, so 307.50 was due and 300 paid.
TEST(TaxReturnsTest, MinimumRateShortfall) {
  TaxReturnsFixture tax;
  tax.set_defaults(2, 1, 10.0, "00");
  {
    TaxRecords records;
    const int32_t code = records.earnings_code('Y', {}, 1);
    records.employee("E001", 'A', records.earnings(0, code, year(300), year(20.30)), 0,
                     year(150));
  }
  tax.terminal().type(dialog_keys(Dialog{"Y", "7000", "N", "Y", "D", "N", ""}, tax.report_path()));
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  expect_report(tax.report_text(), {{300, 0, 150, 150, 7.50, 0}},
                {6.2, 1.45, 1, 300, 0, 150, 9.30, 2.18, 11.48, 0, 0, 7.50, 0.11, 9.30, 2.29,
                 11.59, 0, 11.59});
}

// The allocation of receipts from the receivables company: shared out in
// proportion to each employee's receipts against 8 % of all receipts, and
// nothing for anyone when the supplementary amounts pass the base.
TEST(TaxReturnsTest, AllocationOfReceipts) {
  struct Case {
    const char* name;
    const char* percent;
    double allocation1;
    double allocation2;
  };
  const Case cases[] = {
      {"in proportion to the receipts", "8", 300, 1400},
      {"supplementary above the base", "2", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaxReturnsFixture tax;
    tax.set_defaults(2, 0, 0.0, kReceivablesCompany);
    {
      TaxRecords records;
      const int32_t code = records.earnings_code('N', {});
      const int32_t r1 = records.receivables(0, 10000);
      const int32_t r2 = records.receivables(0, 30000);
      records.employee("E001", 'A', records.earnings(0, code, year(1000)), 0, year(500), r1);
      records.employee("E002", 'A', records.earnings(0, code, year(2000)), 0, year(1000), r2);
      // Not reported, but its receipts count towards the total.
      records.employee("E003", 'T', 0, 0, year(0), records.receivables(0, 0));
    }
    tax.terminal().type(
        dialog_keys(Dialog{"Y", "7000", "N", "N", "", "Y", c.percent}, tax.report_path()));
    EXPECT_EQ(tax.run(), tax.payroll().module_menu());
    expect_report(tax.report_text(),
                  {{1000, 0, 500, 500, 0, c.allocation1}, {2000, 0, 1000, 1000, 0, c.allocation2}},
                  {});
  }
}

// A run without any employee of status A or I begins no page and prints
// no totals.
TEST(TaxReturnsTest, NoEmployeeReportedPrintsNothing) {
  TaxReturnsFixture tax;
  tax.set_defaults(2, 0, 0.0, "00");
  {
    TaxRecords records;
    const int32_t code = records.earnings_code('N', {});
    records.employee("E001", 'T', records.earnings(0, code, year(1000)), 0);
  }
  tax.terminal().type(dialog_keys(Dialog{}, tax.report_path()));
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  const std::string text = tax.report_text();
  EXPECT_TRUE(PrintedReturn(text, kType1Sections).headings().empty()) << text;
  EXPECT_TRUE(std::isnan(total(text, 3))) << text;
}

// Report type 2 for state tax code 5: earnings under another code are
// ignored, exempt earnings count as wages only, a state deduction of type
// 0 is withholding, a benefit without a tax code still reduces the state
// wages, and the quantity 7.01 is printed as 8.
TEST(TaxReturnsTest, StateTaxCodeReturn) {
  TaxReturnsFixture tax;
  tax.set_defaults(2, 0, 0.0, "00", {{2, 0x20}});
  {
    TaxRecords records;
    const int32_t state_withholding = records.deduction_code(0, 5);
    const int32_t benefit = records.deduction_code(0);
    const int32_t state_exemption = records.deduction_code(3, 5);
    ASSERT_EQ(benefit, 2);
    const int32_t state5 = records.earnings_code('N', {}, 0, 5);
    const int32_t state7 = records.earnings_code('N', {}, 0, 7);
    const int32_t exempt5 =
        records.earnings_code('N', {static_cast<int16_t>(state_exemption)}, 0, 5);
    int32_t e = records.earnings(0, exempt5, year(500));
    e = records.earnings(e, state7, year(1000));
    e = records.earnings(e, state5, year(4000), {}, year(7.01));
    const int32_t d =
        records.deduction(records.deduction(0, benefit, year(300)), state_withholding, year(200));
    records.employee("E001", 'A', e, d);
    records.employee("E002", 'T', records.earnings(0, state5, year(1000)),
                     records.deduction(0, state_withholding, year(50)));
    records.employee("E003", 'A', records.earnings(0, state7, year(2000)), 0);
  }
  tax.terminal().type("R\r1\r2\r5\rState return\rY\rF\r" + tax.report_path() + "\rQ\r");
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  const std::string text = tax.report_text();
  const PrintedReturn printed(text, kTaxCodeSections);
  const auto lines = printed.employee_lines({1, 2, 3, 4});
  ASSERT_EQ(lines.size(), 1u) << text;
  EXPECT_EQ(lines[0], (std::vector<double>{8, 4500, 3700, 200})) << text;
  const double totals[] = {1, 4500, 3700, 200};
  for (uint16_t n = 1; n <= 4; ++n) {
    double value = 0.0;
    ASSERT_TRUE(printed.total(n, &value)) << text;
    EXPECT_DOUBLE_EQ(value, totals[n - 1]) << "field " << n;
  }
  // The text typed on screen 5 heads the return.
  const std::vector<size_t> headings = printed.headings();
  ASSERT_FALSE(headings.empty()) << text;
  EXPECT_EQ(printed.text(kTaxCodeSections.heading, 5, headings[0]).rfind("State return", 0), 0u)
      << text;
}

// The employer's state and local numbers head the state and local returns
// also when another report ran before in the same session (the employee
// file's buffer then holds an employee record, not the defaults).
TEST(TaxReturnsTest, StateAndLocalNumbersAfterAnotherReport) {
  const struct {
    const char* type;
    const char* number;
  } cases[] = {{"2", "PA UC 04-718223"}, {"3", "EIT 36-0112"}};
  for (const auto& c : cases) {
    TaxReturnsFixture tax;
    tax.set_defaults(2, 0, 0.0, "00");
    {
      PayrollFile employees(tax_returns::kEmployeeFile);
      ASSERT_EQ(employees.read_control(), 0);
      employees.set_text(1, tax_returns::defaults::kStateName, "PA UC 04-718223");
      employees.set_text(1, tax_returns::defaults::kLocalName, "EIT 36-0112");
      ASSERT_EQ(employees.write_control(), 0);
    }
    {
      TaxRecords records;
      const int32_t withholding = records.deduction_code(0, 5);
      const int32_t earnings = records.earnings_code('N', {}, 0, 5);
      records.employee("E001", 'A', records.earnings(0, earnings, year(1000)),
                       records.deduction(0, withholding, year(50)));
    }
    std::string keys = dialog_keys(Dialog{}, tax.report_path());
    keys.erase(keys.size() - 2);  // not yet Q: the tax code return follows, into the same file
    keys += "R\r1\r" + std::string(c.type) + "\r5\rReturn\rY\rF\r" + tax.report_path() + "\rY\rQ\r";
    tax.terminal().type(keys);
    EXPECT_EQ(tax.run(), tax.payroll().module_menu()) << "type " << c.type;
    const std::string text = tax.report_text();
    const PrintedReturn printed(text, kTaxCodeSections);
    const std::vector<size_t> headings = printed.headings();
    ASSERT_FALSE(headings.empty()) << text;
    EXPECT_EQ(printed.text(kTaxCodeSections.heading, 7, headings[0]).rfind(c.number, 0), 0u)
        << "type " << c.type << "\n" << text;
  }
}

// Going back through the dialog: from the report type to the report list,
// from the rates to the report type, from the shortfall basis to the rates
// (which start again at their last field) and from the destination to the
// allocation question's predecessor. The keys only fit the steps in this
// order; the report then prints as usual.
TEST(TaxReturnsTest, DialogGoesBackStepByStep) {
  const std::string up = xterm_keys::kUp;
  TaxReturnsFixture tax;
  tax.set_defaults(2, 0, 0.0, "00");
  {
    TaxRecords records;
    const int32_t code = records.earnings_code('N', {});
    records.employee("E001", 'A', records.earnings(0, code, year(1000)), 0);
  }
  std::string keys = "R\r1\r" + up;     // report type -> report list
  keys += "1\r1\r" + up;                // rates -> report type
  keys += "\r7000\r6.2\r1.45\rN\rY\r" + up;  // basis -> rates, at the shortfall
  keys += "N\rY\rN\r" + up;             // destination -> period (allocation 'N')
  keys += "Y\rN\rF\r" + tax.report_path() + "\rQ\r";
  tax.terminal().type(keys);
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  expect_report(tax.report_text(), {{1000, 0, 1000, 0, 0, 0}},
                {6.2, 1.45, 1, 1000, 0, 1000, 62.00, 14.50, 76.50});
}

}  // namespace
