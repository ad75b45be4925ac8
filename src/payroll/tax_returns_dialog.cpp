// Tax Returns: the report dialog. The operator chooses the report, its
// type, the tax code (types 2, 3 and 5), the wage limit and rates, the
// shortfall basis when the shortfall is reported, the period and, for
// type 1, the allocation of receipts with its percent; then the output
// destination, and the report is printed. Backing out of a screen goes one
// step back; backing out of the choice of a report ends the dialog.
#include <cstring>

#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "payroll/tax_returns.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"

namespace tax_returns {
namespace {

// The variables of the dialog's screens (their field numbers).
constexpr uint16_t kReportTypeField = 1;  // screen 4
constexpr uint16_t kTaxCodeField = 1;     // screen 5
constexpr uint16_t kHeadingTextField = 2;
constexpr uint16_t kTaxCodeNameField = 3;
constexpr uint16_t kWageLimitField = 1;  // screen 6
constexpr uint16_t kRate1Field = 2;
constexpr uint16_t kRate2Field = 3;
constexpr uint16_t kSupplementaryField = 4;
constexpr uint16_t kShortfallField = 5;
constexpr uint16_t kBasisField = 1;       // screen 13
constexpr uint16_t kPeriodField = 1;      // screen 7
constexpr uint16_t kAllocationField = 1;  // screen 10
constexpr uint16_t kPercentField = 1;     // screen 11

// Lines of the report list that choose_report fills.
constexpr int16_t kReportListLines = 21;

enum class Step {
  Leave,  // the operator backed out of the choice of a report
  ChooseReport,
  Type,
  TaxCode,
  Rates,
  Basis,
  Period,
  Allocation,
  Percent,
  Output,
  Print,
};

int report_type() { return static_cast<int>(state().report_type); }
bool shortfall_wanted() { return state().shortfall_reported[0] == 'Y'; }
bool allocation_declined() { return state().allocation_wanted[0] == 'N'; }
bool whole_employer_return() {
  return report_type() == kWagesReturn || report_type() == kWageBaseReturn;
}

// False when the operator backed out of the screen.
bool entered(int16_t screen_number) { return enter_screen(screen_number, &state().position); }

void blank_dialog() {
  for (int16_t line = 0; line < kReportListLines; ++line) blank_fields(screen::kReportList, line);
  for (int16_t number = screen::kReportChoice; number <= screen::kPeriod; ++number) {
    blank_fields(number, 0);
  }
}

// The report of the chosen type, on the destination already selected.
void run_report() {
  switch (report_type()) {
    case kWagesReturn:
      run_report_type1();
      break;
    case kStateReturn:
    case kLocalReturn:
      run_report_tax_code();
      break;
    case kWageBaseReturn:
      run_report_type4();
      break;
    case kStateWageBaseReturn:
      run_report_type5();
      break;
    default:
      // The type screen lets no other type through.
      break;
  }
}

// Each step returns the step that follows it.

Step choose_step() {
  if (choose_report(&state().report_cursor) == kBackedOut) return Step::Leave;
  return Step::Type;
}

Step type_step() {
  TaxReturnsState& s = state();
  if (!entered(screen::kType)) return Step::ChooseReport;
  switch (report_type()) {
    case kWagesReturn:
    case kWageBaseReturn:
      return Step::Rates;
    case kStateReturn:
    case kStateWageBaseReturn:
      std::memcpy(s.tax_code_name, s.state_name, sizeof s.tax_code_name);
      paint_screen(screen::kStateLabels);
      return Step::TaxCode;
    case kLocalReturn:
      std::memcpy(s.tax_code_name, s.local_name, sizeof s.tax_code_name);
      paint_screen(screen::kLocalLabels);
      return Step::TaxCode;
    default:
      // Any other type: the screen is entered again.
      return Step::Type;
  }
}

Step tax_code_step() {
  TaxReturnsState& s = state();
  s.tax_code = 1.0;
  s.heading_text[0] = 0;
  show_fields(screen::kTaxCode, 0);
  if (!entered(screen::kTaxCode)) return Step::Type;
  return report_type() == kStateWageBaseReturn ? Step::Rates : Step::Period;
}

Step rates_step() {
  if (!entered(screen::kRates)) {
    return whole_employer_return() ? Step::Type : Step::TaxCode;
  }
  return Step::Basis;
}

Step basis_step() {
  if (shortfall_wanted()) {
    set_text(state().shortfall_basis, " ");
    paint_screen(screen::kBasis);
    if (!entered(screen::kBasis)) {
      draw_header(screen::kBasis);
      return Step::Rates;
    }
  }
  return Step::Period;
}

Step period_step() {
  TaxReturnsState& s = state();
  if (!entered(screen::kPeriod)) {
    if (report_type() == kStateReturn || report_type() == kLocalReturn) return Step::TaxCode;
    return shortfall_wanted() ? Step::Basis : Step::Rates;
  }
  const char period = s.period_text[0];
  s.period = period == 'M' ? kMonth : period == 'Q' ? kQuarter : kYear;
  return report_type() == kWagesReturn ? Step::Allocation : Step::Output;
}

Step allocation_step() {
  if (!entered(screen::kAllocation)) return Step::Period;
  return allocation_declined() ? Step::Output : Step::Percent;
}

Step percent_step() {
  TaxReturnsState& s = state();
  if (s.receivables_link) {
    paint_screen(screen::kPercentLabel);
    s.allocation_percent = kDefaultAllocationPercent;
    show_fields(screen::kPercent, 0);
    if (!entered(screen::kPercent)) return Step::Allocation;
  }
  return Step::Output;
}

Step output_step() {
  TaxReturnsState& s = state();
  // A report that cannot be loaded (shown) is chosen again.
  if (load_report_formats() != 0) {
    s.position = 0;
    return Step::ChooseReport;
  }
  if (select_output() == kBackedOut) {
    release_report_formats();
    s.position = kPositionLast;
    if (report_type() == kWagesReturn) {
      return allocation_declined() ? Step::Period : Step::Allocation;
    }
    return Step::Basis;
  }
  return Step::Print;
}

void print_step() {
  run_report();
  finish_report();
  release_output();
  release_report_formats();
  draw_header(kHeaderFull);
  paint_screen(screen::kMain);
}

}  // namespace

void bind_dialog() {
  TaxReturnsState& s = state();
  bind_variable('S', screen::kType, kReportTypeField, &s.report_type);
  bind_variable('S', screen::kTaxCode, kTaxCodeField, &s.tax_code);
  bind_variable('S', screen::kTaxCode, kHeadingTextField, s.heading_text);
  bind_variable('S', screen::kTaxCode, kTaxCodeNameField, s.tax_code_name);
  bind_variable('S', screen::kRates, kWageLimitField, &s.wage_limit);
  bind_variable('S', screen::kRates, kRate1Field, &s.rate1);
  bind_variable('S', screen::kRates, kRate2Field, &s.rate2);
  bind_variable('S', screen::kRates, kSupplementaryField, s.supplementary_included);
  bind_variable('S', screen::kRates, kShortfallField, s.shortfall_reported);
  bind_variable('S', screen::kBasis, kBasisField, s.shortfall_basis);
  bind_variable('S', screen::kPeriod, kPeriodField, s.period_text);
  bind_variable('S', screen::kAllocation, kAllocationField, s.allocation_wanted);
  bind_variable('S', screen::kPercent, kPercentField, &s.allocation_percent);
}

void report_dialog() {
  TaxReturnsState& s = state();
  s.report_cursor = -1;
  s.report_type = kWagesReturn;
  s.wage_limit = 0.0;
  s.rate1 = 0.0;
  s.rate2 = 0.0;
  s.position = 0;

  Step step = Step::ChooseReport;
  for (;;) {
    switch (step) {
      case Step::Leave:
        blank_dialog();
        return;
      case Step::ChooseReport:
        step = choose_step();
        break;
      case Step::Type:
        step = type_step();
        break;
      case Step::TaxCode:
        step = tax_code_step();
        break;
      case Step::Rates:
        step = rates_step();
        break;
      case Step::Basis:
        step = basis_step();
        break;
      case Step::Period:
        step = period_step();
        break;
      case Step::Allocation:
        step = allocation_step();
        break;
      case Step::Percent:
        step = percent_step();
        break;
      case Step::Output:
        step = output_step();
        break;
      case Step::Print:
        print_step();
        return;
    }
  }
}

}  // namespace tax_returns
