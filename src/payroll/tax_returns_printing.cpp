// Tax Returns: what every report type prints the same way: the start of a
// report with its heading fields and section layouts, the sections, and
// the page break that repeats the heading and the column heading.
#include <cstring>

#include "forms/report_formats_file.h"
#include "payroll/report_snapshot.h"
#include "payroll/tax_returns.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/process_context.h"
#include "system/station_config.h"

namespace tax_returns {
namespace {

// The column heading that a new page repeats before a line section (0:
// none).
int16_t columns_of(int16_t line_section) {
  switch (line_section) {
    case section::kWagesLine:
      return section::kWagesColumns;
    case section::kTaxCodeLine:
      return section::kTaxCodeColumns;
    case section::kWageBaseLine:
    case section::kStateWageBaseLine:
      return section::kWageBaseColumns;
    default:
      return 0;
  }
}

}  // namespace

void print_report_section(int16_t number) { print_section(number, 0, kSectionNormalStyle); }

void page_check(int16_t heading, int16_t number) {
  TaxReturnsState& s = state();
  const int lines = output_lines_on_page();
  if (lines + s.section_lines[number] > s.usable_lines || s.page_number == 0.0) {
    if (s.page_number != 0.0) new_page();
    s.page_number += 1.0;
    print_report_section(heading);
    const int16_t columns = columns_of(number);
    if (columns != 0) print_report_section(columns);
  }
}

int16_t prepare_report(int16_t heading, const int16_t* sections, int count) {
  TaxReturnsState& s = state();
  // An output file that cannot be opened (shown) gets no report.
  const int16_t opened = begin_output();
  if (opened != 0) return opened;
  snapshot_start();
  std::memset(s.exemption, -1, sizeof s.exemption);
  set_text(s.date_text, station_text(station::kWorkingDate));
  set_text(s.company_code, program_identity().company_code);
  set_text(s.company_name, company_text(company_field::kName));
  bind_variable('R', heading, heading_field::kWorkingDate, s.date_text);
  bind_variable('R', heading, heading_field::kPage, &s.page_number);
  bind_variable('R', heading, heading_field::kCompanyCode, s.company_code);
  bind_variable('R', heading, heading_field::kCompanyName, s.company_name);
  s.page_number = 0.0;
  for (int i = 0; i < count; ++i) {
    int16_t usable = 0;
    int16_t on_page = 0;
    int16_t lines = 0;
    int16_t across = 0;
    const int16_t result = report_layout(sections[i], &usable, &on_page, &lines, &across);
    if (result != 0) return result;
    s.usable_lines = usable;
    if (sections[i] >= 0 && sections[i] < section::kSectionCount) {
      s.section_lines[sections[i]] = lines;
    }
  }
  return 0;
}

}  // namespace tax_returns
