// The wage-base returns of Tax Returns (report types 4 and 5) through the
// virtual terminal, over one small file set: the dialog chooses the type,
// the options and the period, the return is printed into a file, and its
// employee lines and totals are compared line for line with figures worked
// out by hand (the working is in the comments of the file set and of the
// cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "payroll/tax_returns.h"
#include "payroll_fixture.h"
#include "station_fixture.h"
#include "tax_returns_fixture.h"

namespace {

using Periods = TaxRecords::Periods;
using Lines = std::vector<std::vector<double>>;

// Quarter and year to date (the month is left 0).
Periods qy(double quarter, double year) { return Periods{0.0, quarter, year}; }

// The fields of each employee line of the return of type 4 (section 14:
// every field but 7, the deduction amount) or type 5 (section 15: 1 to 8).
Lines employee_lines(const PrintedReturn& printed, int type) {
  if (type == 4) return printed.employee_lines({1, 2, 3, 4, 5, 6, 8});
  return printed.employee_lines({1, 2, 3, 4, 5, 6, 7, 8});
}

const ReturnSections& sections_of(int type) { return type == 4 ? kType4Sections : kType5Sections; }

// The file set. Wage limit 7000, rates 0.8 and 2.75 (typed by the cases),
// minimum hourly rate 10, state tax code 5 reported by type 5.
//
// Deduction codes: 1 type 3 (its earnings are exempt from type 4), 2 type 4
// state 5 (exempt from type 5, and the employee's state share), 3 type 4
// state 7, 4 type 0 without a state (benefit list 1 bit 3), 5 type 0 state 5
// (bit 4), 6 type 2 without a state (bit 3).
// Earnings codes, all under state 5 but the last: regular; minimum-rate
// test 'Y'; listing code 1; listing code 2; listing code 3; regular under
// state 7.
//
// Quarter figures, type 4 (P taxable earnings, Y year-to-date taxable
// earnings, X exempt):
//   E001 A  3000 of 8000 in the year; supplementary 400 of 1000; quantity
//           7.01. Crosses the limit: Y - limit = 1000, so 2000 taxable,
//           1000 excess; with supplementary amounts out, 2600 taxable
//           (W = 8000 - 1000 is not above the limit), 400 excess.
//   E002 A  2000 of 10000: already above, 0 taxable, 2000 excess.
//   E003 I  1500 of 4000: below all year, 1500 taxable.
//   E004 T  status T: in no line and no total.
//   E005 A  500 under code 1 (X 500), 300 under code 2, 200 under code 3,
//           1000 regular: P = Y = 1500, wages 2000, excess 0.
//   E006 A  2000 regular; deductions 4 (200), 5 (100), 6 (50): bits 3 take
//           250 off, P 1750, wages 2000, excess 250.
//   E007 A  500 for 100 hours under the minimum-rate code (year 4000 for
//           500 hours), 800 of 3500 regular; supplementary 800 of 3500.
//           P 1300, Y 7500. The quarter was paid 500 against 1000 due:
//           shortfall min(500, 800) = 500; the year 4000 against 5000:
//           shortfall min(1000, 3500) = 1000. Taxable 1300 - 500 = 800,
//           excess 500; with supplementary amounts out 500 and 800.
//           Its share of taxable total 2: letter F, limited(7500, 1300) =
//           800; D, limited(7500 - 3500 + 1000, 1300 - 800 + 500) = 1000;
//           shortfall not reported, limited(4000, 500) = 500; another
//           letter, nothing.
//   E008 A  2500 under state 7 (earnings quantity 5): taxable in type 4,
//           no concern of type 5.
//   E009 A  600 under state 7 (quantity 3); deduction 2 (40).
// Type 5 differs: E005's 500 under code 1 is taxable and its 300 under code
// 2 exempt (P 1700, X 300); E006 loses 100 (code 5, bit 4) and 50 (code 6,
// bit 3), P 1850; the excess is taken from P + X, so E006 has none; E008 is
// not printed; E009 prints its deduction of 40 alone.
void write_file_set(TaxReturnsFixture& tax) {
  tax.set_defaults(2, 0, 10.0, "00", {{4, 0x08}, {5, 0x10}, {6, 0x08}});
  {
    PayrollFile employees(tax_returns::kEmployeeFile);
    ASSERT_EQ(employees.read_control(), 0);
    employees.set_text(1, tax_returns::defaults::kStateName, "Ohio");
    ASSERT_EQ(employees.write_control(), 0);
  }
  TaxRecords r;
  const int32_t exempt_all = r.deduction_code(3);
  const int32_t state5 = r.deduction_code(4, 5);
  const int32_t state7 = r.deduction_code(4, 7);
  const int32_t pretax = r.deduction_code(0);
  const int32_t state_pretax = r.deduction_code(0, 5);
  const int32_t plan = r.deduction_code(2);
  ASSERT_EQ(pretax, 4);
  ASSERT_EQ(state_pretax, 5);
  ASSERT_EQ(plan, 6);
  const int32_t regular = r.earnings_code('N', {}, 0, 5);
  const int32_t minimum = r.earnings_code('Y', {}, 0, 5);
  const int32_t lists_type3 = r.earnings_code('N', {0, static_cast<int16_t>(exempt_all)}, 0, 5);
  const int32_t lists_state5 = r.earnings_code('N', {static_cast<int16_t>(state5)}, 0, 5);
  const int32_t lists_state7 = r.earnings_code('N', {static_cast<int16_t>(state7)}, 0, 5);
  const int32_t other_state = r.earnings_code('N', {}, 0, 7);

  r.employee("E001", 'A', r.earnings(0, regular, qy(3000, 8000), {}, qy(7.01, 20.5)), 0,
             qy(400, 1000), 0, qy(7.01, 20.5));
  r.employee("E002", 'A', r.earnings(0, regular, qy(2000, 10000)), 0);
  r.employee("E003", 'I', r.earnings(0, regular, qy(1500, 4000)), 0);
  int32_t e = r.earnings(0, regular, qy(1000, 1000));
  e = r.earnings(e, lists_type3, qy(100, 100));
  e = r.earnings(e, lists_state5, qy(70, 70));
  r.employee("E004", 'T', e, r.deduction(0, state5, qy(50, 50)));
  e = r.earnings(0, lists_type3, qy(500, 500));
  e = r.earnings(e, lists_state5, qy(300, 300));
  e = r.earnings(e, lists_state7, qy(200, 200));
  e = r.earnings(e, regular, qy(1000, 1000));
  r.employee("E005", 'A', e, 0);
  int32_t d = r.deduction(0, pretax, qy(200, 600));
  d = r.deduction(d, state_pretax, qy(100, 300));
  d = r.deduction(d, plan, qy(50, 150));
  r.employee("E006", 'A', r.earnings(0, regular, qy(2000, 2000)), d);
  e = r.earnings(0, minimum, qy(500, 4000), qy(100, 500));
  e = r.earnings(e, regular, qy(800, 3500));
  r.employee("E007", 'A', e, 0, qy(800, 3500));
  r.employee("E008", 'A', r.earnings(0, other_state, qy(2500, 2500), {}, qy(5, 5)), 0);
  r.employee("E009", 'A', r.earnings(0, other_state, qy(600, 600), {}, qy(3, 3)),
             r.deduction(0, state5, qy(40, 40)));
}

struct Options {
  std::string supplementary = "Y";
  std::string shortfall = "N";
  std::string basis;  // typed only when shortfall is "Y"
  std::string period = "Q";
};

std::string dialog_keys(int type, const Options& o, const std::string& report_path) {
  std::string keys = "R\r1\r" + std::to_string(type) + "\r";
  if (type == 5) keys += "5\rState five\r";
  keys += "7000\r0.8\r2.75\r" + o.supplementary + "\r" + o.shortfall + "\r";
  if (o.shortfall == "Y") keys += o.basis + "\r";
  keys += o.period + "\rF\r" + report_path + "\rQ\r";
  return keys;
}

// The totals of both returns, by meaning; each return prints them under
// its own field numbers.
struct Totals {
  double count, wages, excess, taxable1, tax1, tax2, combined, taxable2, exempt, exempt_excess;
  double deduction = 0.0;  // type 5 only
};

struct Case {
  const char* name;
  Options options;
  uint8_t class2_decimals;
  Lines lines;
  Totals totals;
};

PrintedReturn run_return(int type, const Case& c) {
  TaxReturnsFixture tax(20);
  write_file_set(tax);
  if (c.class2_decimals != 2) {
    PayrollFile employees(tax_returns::kEmployeeFile);
    EXPECT_EQ(employees.read_control(), 0);
    employees.set_byte(1, tax_returns::defaults::kDecimals2, c.class2_decimals);
    EXPECT_EQ(employees.write_control(), 0);
  }
  tax.terminal().type(dialog_keys(type, c.options, tax.report_path()));
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  return PrintedReturn(tax.report_text(), sections_of(type));
}

void expect_lines(const Lines& printed, const Lines& expected, const std::string& text) {
  ASSERT_EQ(printed.size(), expected.size()) << text;
  for (size_t i = 0; i < printed.size(); ++i) {
    ASSERT_EQ(printed[i].size(), expected[i].size());
    for (size_t k = 0; k < printed[i].size(); ++k) {
      EXPECT_DOUBLE_EQ(printed[i][k], expected[i][k]) << "line " << i << " value " << k + 1;
    }
  }
}

// Fields of the totals section of the return of type 4 or 5.
void expect_totals(const PrintedReturn& printed,
                   const std::vector<std::pair<int, double>>& expected) {
  for (const auto& [n, value] : expected) {
    double figure = 0.0;
    ASSERT_TRUE(printed.total(static_cast<uint16_t>(n), &figure))
        << "field " << n << "\n" << printed.report();
    EXPECT_DOUBLE_EQ(figure, value) << "field " << n;
  }
}

// Type 4 employee lines (quantity, wages, supplementary amount, shortfall,
// taxable wages, excess wages, exempt earnings) of the quarter, with
// supplementary amounts included.
const Lines kAllQuarterLines = {
    {8, 3000, 400, 0, 2000, 1000, 0},  // 7.01 printed as 8
    {0, 2000, 0, 0, 0, 2000, 0},
    {0, 1500, 0, 0, 1500, 0, 0},
    {0, 2000, 0, 0, 1500, 0, 500},
    {0, 2000, 0, 0, 1750, 250, 0},
    {0, 1300, 800, 500, 800, 500, 0},
    {0, 2500, 0, 0, 2500, 0, 0},
    {0, 600, 0, 0, 600, 0, 0},
};

Lines with_rows(Lines lines, size_t a, std::vector<double> row_a, size_t b,
                std::vector<double> row_b) {
  lines[a] = std::move(row_a);
  lines[b] = std::move(row_b);
  return lines;
}

TEST(TaxReturnsWageBaseTest, ReturnOverAllEmployees) {
  // Taxable total 1 of the quarter is 10650 with supplementary amounts
  // included (10950 without); E007 is the only employee with the
  // minimum-rate flag, so taxable total 2 is the others' 9850 (10450) plus
  // E007's share. Tax 1 = 0.8 % of total 1, tax 2 = 2.75 % of total 2, each
  // rounded to 2 decimals (class 2), and so is their sum.
  const Case cases[] = {
      {"flag off for all but E007, whose shortfall is not reported",
       {"Y", "N", "", "Q"}, 2, kAllQuarterLines,
       {8, 14900, 3750, 10650, 85.20, 284.63, 369.83, 10350, 500, 4250}},
      {"supplementary amounts not included",
       {"N", "N", "", "Q"}, 2,
       with_rows(kAllQuarterLines, 0, {8, 3000, 400, 0, 2600, 400, 0}, 5,
                 {0, 1300, 800, 500, 500, 800, 0}),
       {8, 14900, 3450, 10950, 87.60, 301.13, 388.73, 10950, 500, 3950}},
      {"shortfall reported on the letter F",
       {"Y", "Y", "F", "Q"}, 2, kAllQuarterLines,
       {8, 14900, 3750, 10650, 85.20, 292.88, 378.08, 10650, 500, 4250}},
      {"shortfall reported on the letter D",
       {"Y", "Y", "D", "Q"}, 2, kAllQuarterLines,
       {8, 14900, 3750, 10650, 85.20, 298.38, 383.58, 10850, 500, 4250}},
      // 85.20 and 284.625 rounded to whole numbers, and their sum.
      {"taxes rounded to the decimals of class 2",
       {"Y", "N", "", "Q"}, 0, kAllQuarterLines,
       {8, 14900, 3750, 10650, 85, 285, 370, 10350, 500, 4250}},
      // For the year every employee is capped at the limit: E001 8000 ->
      // 7000, E002 10000 -> 7000, E007 7500 -> 7000 (its shortfall is the
      // year's 1000, its share of total 2 limited(4000, 4000)); E006 loses
      // 600 + 150. Quantity 20.5 is printed as 21.
      {"year to date",
       {"Y", "N", "", "Y"}, 2,
       {{21, 8000, 1000, 0, 7000, 1000, 0},
        {0, 10000, 0, 0, 7000, 3000, 0},
        {0, 4000, 0, 0, 4000, 0, 0},
        {0, 2000, 0, 0, 1500, 0, 500},
        {0, 2000, 0, 0, 1250, 750, 0},
        {0, 7500, 3500, 1000, 7000, 500, 0},
        {0, 2500, 0, 0, 2500, 0, 0},
        {0, 600, 0, 0, 600, 0, 0}},
       {8, 36600, 5250, 30850, 246.80, 765.88, 1012.68, 27850, 500, 5750}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintedReturn printed = run_return(4, c);
    expect_lines(employee_lines(printed, 4), c.lines, printed.report());
    const Totals& t = c.totals;
    expect_totals(printed,
                  {{1, t.count}, {2, t.wages}, {3, t.excess}, {4, t.taxable1}, {5, t.tax1},
                   {6, t.tax2}, {7, t.combined}, {8, 0.8}, {9, 2.75}, {10, t.taxable2},
                   {12, t.exempt}, {13, t.exempt_excess}});
  }
}

// The basis screen takes only the letters F and D: another letter is
// refused with a message and asked again, and the return follows the
// letter typed then.
TEST(TaxReturnsWageBaseTest, ShortfallBasisIsFOrD) {
  TaxReturnsFixture tax(20);
  write_file_set(tax);
  tax.terminal().type(dialog_keys(4, Options{"Y", "Y", "X\rD", "Q"}, tax.report_path()));
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  EXPECT_NE(tax.terminal().output().find("Message 62"), std::string::npos);
  const PrintedReturn printed(tax.report_text(), kType4Sections);
  // Taxable total 2 of the letter D (the case above).
  expect_totals(printed, {{10, 10850}, {6, 298.38}});
}

// Type 5 lines (quantity, wages, supplementary amount, shortfall, taxable
// wages, excess wages, deduction amount, exempt earnings), supplementary
// amounts included.
const Lines kStateQuarterLines = {
    {8, 3000, 400, 0, 2000, 1000, 0, 0},
    {0, 2000, 0, 0, 0, 2000, 0, 0},
    {0, 1500, 0, 0, 1500, 0, 0, 0},
    {0, 2000, 0, 0, 1700, 0, 0, 300},
    {0, 2000, 0, 0, 1850, 0, 0, 0},
    {0, 1300, 800, 500, 800, 500, 0, 0},
    {0, 0, 0, 0, 0, 0, 40, 0},  // E009: its state deduction alone
};

TEST(TaxReturnsWageBaseTest, ReturnForOneStateTaxCode) {
  // Taxable total 1 is 7850 (8150 without supplementary amounts), the
  // others' share of total 2 7050 (7650). The wages are the earnings under
  // state 5 (11800); E004's deduction of 50 and exempt 70 are not counted
  // (status T).
  const Case cases[] = {
      {"shortfall not reported",
       {"Y", "N", "", "Q"}, 2, kStateQuarterLines,
       {7, 11800, 3500, 7850, 62.80, 207.63, 270.43, 7550, 300, 3800, 40}},
      {"supplementary amounts not included",
       {"N", "N", "", "Q"}, 2,
       with_rows(kStateQuarterLines, 0, {8, 3000, 400, 0, 2600, 400, 0, 0}, 5,
                 {0, 1300, 800, 500, 500, 800, 0, 0}),
       {7, 11800, 3200, 8150, 65.20, 224.13, 289.33, 8150, 300, 3500, 40}},
      // E007's share of total 2 is 1000; its line keeps the quarter's
      // supplementary amount and shortfall, and its excess stays 500.
      {"shortfall reported on the letter D",
       {"Y", "Y", "D", "Q"}, 2, kStateQuarterLines,
       {7, 11800, 3500, 7850, 62.80, 221.38, 284.18, 8050, 300, 3800, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintedReturn printed = run_return(5, c);
    expect_lines(employee_lines(printed, 5), c.lines, printed.report());
    const Totals& t = c.totals;
    expect_totals(printed,
                  {{1, t.count}, {2, t.wages}, {3, t.excess}, {4, t.taxable1}, {5, t.deduction},
                   {6, t.tax2}, {7, t.combined}, {8, 2.75}, {9, 0.8}, {10, t.taxable2},
                   {11, t.tax1}, {12, t.exempt}, {13, t.exempt_excess}});
  }
}

// The pages of both returns: the heading and the column heading, the
// employee lines, then the totals on a page of their own under the
// heading again.
TEST(TaxReturnsWageBaseTest, HeadingsAndPages) {
  struct Layout {
    int type;
    const char* heading;   // heading field 5: the period, or the text typed
    uint16_t limit_field;  // the wage limit in the heading
    uint16_t other_field;  // and default 330 (type 4) or the state number (type 5)
    const char* other;
  };
  const Layout layouts[] = {
      {4, "Quarter to Date", 6, 7, "Account 12-3456"},
      {5, "State five", 7, 8, "Ohio"},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.type);
    const Case c{"", {}, 2, {}, {}};
    const PrintedReturn printed = run_return(l.type, c);
    const std::string& text = printed.report();
    const std::vector<std::string>& lines = printed.lines();
    const int heading = sections_of(l.type).heading;
    const std::vector<size_t> pages = printed.headings();
    const std::vector<size_t> employees = printed.employee_line_indexes();
    size_t totals = 0;
    ASSERT_EQ(pages.size(), 2u) << text;
    ASSERT_FALSE(employees.empty()) << text;
    ASSERT_TRUE(printed.totals_at(&totals)) << text;
    // The column heading, its titles and their rule, is printed once, just
    // above the first employee line.
    ASSERT_GE(employees.front(), pages[0] + 2);
    const std::string& titles = lines[employees.front() - 2];
    EXPECT_NE(titles.find("Wages"), std::string::npos) << titles;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), titles), 1) << text;
    EXPECT_EQ(lines[employees.front() - 1].find_first_not_of('-'), std::string::npos);
    // The totals on a page of their own, under the heading again.
    EXPECT_GT(pages[1], employees.back());
    EXPECT_GT(totals, pages[1]);
    for (size_t page = 0; page < pages.size(); ++page) {
      EXPECT_DOUBLE_EQ(printed.number(heading, 2, pages[page]), page + 1.0);
      EXPECT_EQ(printed.text(heading, 5, pages[page]).rfind(l.heading, 0), 0u) << text;
    }
    EXPECT_DOUBLE_EQ(printed.number(heading, l.limit_field, pages[0]), 7000.0);
    EXPECT_EQ(printed.text(heading, l.other_field, pages[0]).rfind(l.other, 0), 0u) << text;
  }
}

// Taxable wages never go below 0: a deduction that benefit list 1 takes
// out of more than the employee's taxable earnings, or a supplementary
// amount above them, leaves 0 for the employee instead of a negative
// amount that would lower the totals of everyone else.
//   E001  1000 earned, 1500 taken out (bit 3): taxable 0, excess 1000.
//   E002  2000 earned: taxable 2000.
//   E003  100 under the minimum-rate code, supplementary 300 that is not
//         in its earnings: taxable 100; its share of taxable total 2 with
//         the shortfall not reported is limited(100 - 300, 100 - 300) = 0.
TEST(TaxReturnsWageBaseTest, TaxableWagesNeverBelowZero) {
  TaxReturnsFixture tax;
  tax.set_defaults(2, 0, 10.0, "00", {{1, 0x08}});
  {
    TaxRecords r;
    const int32_t pretax = r.deduction_code(0);
    ASSERT_EQ(pretax, 1);
    const int32_t regular = r.earnings_code('N', {});
    const int32_t minimum = r.earnings_code('Y', {});
    r.employee("E001", 'A', r.earnings(0, regular, qy(1000, 1000)),
               r.deduction(0, pretax, qy(1500, 1500)));
    r.employee("E002", 'A', r.earnings(0, regular, qy(2000, 2000)), 0);
    r.employee("E003", 'A', r.earnings(0, minimum, qy(100, 100)), 0, qy(300, 300));
  }
  tax.terminal().type(dialog_keys(4, Options{}, tax.report_path()));
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  const PrintedReturn printed(tax.report_text(), kType4Sections);
  const std::string& text = printed.report();
  expect_lines(employee_lines(printed, 4),
               {{0, 1000, 0, 0, 0, 1000, 0}, {0, 2000, 0, 0, 2000, 0, 0},
                {0, 100, 300, 0, 100, 0, 0}},
               text);
  expect_totals(printed, {{1, 3}, {2, 3100}, {3, 1000}, {4, 2100}, {10, 2000}});
}

// Going back from the rates of type 5 leads to its tax code screen (at its
// last field), which starts again with an empty text; the return is then
// run for the code typed the second time, without the text typed first.
TEST(TaxReturnsWageBaseTest, StateReturnGoesBackToTheTaxCode) {
  const std::string up = xterm_keys::kUp;
  TaxReturnsFixture tax(20);
  write_file_set(tax);
  std::string keys = "R\r1\r5\r7\rWrong state\r" + up;  // rates -> tax code screen
  keys += up + "5\r\r";                                   // the text is kept empty
  keys += "7000\r0.8\r2.75\rY\rN\rQ\rF\r" + tax.report_path() + "\rQ\r";
  tax.terminal().type(keys);
  EXPECT_EQ(tax.run(), tax.payroll().module_menu());
  const PrintedReturn printed(tax.report_text(), kType5Sections);
  const std::string& text = printed.report();
  expect_lines(employee_lines(printed, 5), kStateQuarterLines, text);
  const std::vector<size_t> pages = printed.headings();
  ASSERT_FALSE(pages.empty()) << text;
  const std::string heading_text = printed.text(kType5Sections.heading, 5, pages[0]);
  EXPECT_EQ(heading_text.find_first_not_of(' '), std::string::npos) << heading_text;
  EXPECT_EQ(text.find("Wrong state"), std::string::npos) << text;
}

}  // namespace
