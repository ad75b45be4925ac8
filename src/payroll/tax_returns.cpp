// Tax Returns: the entry routine, the program's files and payroll
// defaults, the helpers the report parts share, and the report dialog.
#include "payroll/tax_returns.h"

#include <cctype>
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/menus.h"
#include "forms/messages.h"
#include "forms/report_chooser.h"
#include "forms/report_formats_file.h"
#include "payroll/program_start.h"
#include "payroll/report_snapshot.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace tax_returns {
namespace {

TaxReturnsState g_state;

constexpr const char* kModuleCode = "QXPR";
constexpr const char* kReceivablesModule = "QXAR";
constexpr const char* kVersion = "02.02";
constexpr const char* kTitle = "Tax Returns";
constexpr uint8_t kProgramNumber = 25;

constexpr int16_t kProgramFiles[kProgramFileCount] = {
    kEmployeeFile, kEmployeeIndex, kEarningsCodes, kDeductionCodes, kDeductionRecords,
    kEarningsRecords};

// items[0] is the menu's (empty) title entry.
const char* const kMenuItems[] = {"", "Report"};
constexpr int16_t kMenuItemCount = 1;
constexpr int16_t kChooseReport = 1;

// enter_fields' answer when the operator went back from the first field.

// Room for any field's value in its variable form.
constexpr int kFieldValueRoom = 264;

// Where the fields of the decimals string go.
struct DecimalsPart {
  uint16_t field;
  int offset;
};
constexpr DecimalsPart kDecimalsParts[] = {
    {defaults::kDecimals1, 0},
    {defaults::kDecimals3, 2},
    {defaults::kDecimals5, 4},
    {defaults::kDecimals2, 1},
};

// Screens of the dialog.
constexpr int16_t kMainScreen = 1;
constexpr int16_t kReportList = 2;
constexpr int16_t kTypeScreen = 4;
constexpr int16_t kTaxCodeScreen = 5;
constexpr int16_t kRatesScreen = 6;
constexpr int16_t kPeriodScreen = 7;
constexpr int16_t kLocalLabels = 8;
constexpr int16_t kStateLabels = 9;
constexpr int16_t kAllocationScreen = 10;
constexpr int16_t kPercentScreen = 11;
constexpr int16_t kPercentLabels = 12;
constexpr int16_t kBasisScreen = 13;
// Lines of the report list that choose_report fills.
constexpr int16_t kReportListLines = 21;

void set_identity() {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.title), "%s", kTitle);
  format_to_buffer(std::span<char>(identity.module_code), "%s", kModuleCode);
  format_to_buffer(std::span<char>(identity.version), "%s", kVersion);
  identity.program_number = kProgramNumber;
}

int16_t fetch_work(int16_t record_type, uint16_t field, int16_t handle, uint8_t* work,
                   char* storage) {
  const int16_t result = fetch_field(record_type, field, work, handle);
  const FieldEntry* entry = find_field_entry(record_type, field, handle);
  *storage = entry == nullptr ? 0 : entry->storage_type;
  return result;
}

int16_t open_program_files() {
  for (int i = 0; i < kProgramFileCount; ++i) {
    g_state.files[i] = FileListEntry{kProgramFiles[i], 1, 0, &g_state.handles[i]};
  }
  g_state.files[kProgramFileCount] = FileListEntry{};
  return open_files(kModuleCode, program_identity().company_code, g_state.files);
}

// A receivables company code: two letters or digits, not "00".
bool valid_company_code(const char* code) {
  if (std::strlen(code) < 2) return false;
  if (!std::isalnum(static_cast<unsigned char>(code[0])) ||
      !std::isalnum(static_cast<unsigned char>(code[1]))) {
    return false;
  }
  return !(code[0] == '0' && code[1] == '0');
}

void open_receivables(const char* code) {
  g_state.receivables_link = false;
  if (!valid_company_code(code)) return;
  char company[3] = {code[0], code[1], 0};
  g_state.receivables_files[0] = FileListEntry{kReceivablesFile, 1, 0, &g_state.receivables_handle};
  g_state.receivables_files[1] = FileListEntry{};
  if (open_files(kReceivablesModule, company, g_state.receivables_files) == 0) {
    g_state.receivables_link = true;
  }
}

void read_payroll_defaults() {
  const int16_t handle = program_file(kEmployeeFile);
  int32_t control = 0;
  record_io(1, &control, handle, kModeGet);

  std::memset(g_state.decimals, 0, sizeof g_state.decimals);
  for (const DecimalsPart& part : kDecimalsParts) {
    uint8_t work[kFieldValueRoom] = {};
    char storage = 0;
    if (fetch_work(1, part.field, handle, work, &storage) != 0) continue;
    // A field writes as many bytes as it has, but never past the string.
    const FieldEntry* entry = find_field_entry(1, part.field, handle);
    size_t count = entry == nullptr ? 1 : entry->length;
    const size_t room = static_cast<size_t>(kDecimalsCount - part.offset);
    if (count > room) count = room;
    std::memcpy(g_state.decimals + part.offset, work, count);
  }
  g_state.hours_format = static_cast<uint8_t>(fetch_number(1, defaults::kHoursFormat, handle));
  g_state.minimum_rate = fetch_number(1, defaults::kMinimumRate, handle);
  fetch_text(1, defaults::kHeadingText, handle, g_state.defaults_heading);
  g_state.list1_in_use = fetch_letter(1, defaults::kList1InUse, handle) == 'Y';
  for (int i = 0; i < kBenefitEntries; ++i) {
    const uint16_t code_field = static_cast<uint16_t>(defaults::kList1First + 2 * i);
    g_state.list1_code[i] = static_cast<int16_t>(fetch_number(1, code_field, handle));
    g_state.list1_flags[i] =
        static_cast<uint8_t>(fetch_number(1, static_cast<uint16_t>(code_field + 1), handle));
  }
  char code[kTextSize] = {};
  fetch_text(1, defaults::kReceivablesCompany, handle, code);
  open_receivables(code);
}

void bind_dialog() {
  TaxReturnsState& s = g_state;
  bind_variable('S', kTypeScreen, 1, &s.report_type);
  bind_variable('S', kTaxCodeScreen, 1, &s.tax_code);
  bind_variable('S', kTaxCodeScreen, 2, s.heading_text);
  bind_variable('S', kTaxCodeScreen, 3, s.tax_code_name);
  bind_variable('S', kRatesScreen, 1, &s.wage_limit);
  bind_variable('S', kRatesScreen, 2, &s.rate1);
  bind_variable('S', kRatesScreen, 3, &s.rate2);
  bind_variable('S', kRatesScreen, 4, s.supplementary_included);
  bind_variable('S', kRatesScreen, 5, s.shortfall_reported);
  bind_variable('S', kBasisScreen, 1, s.shortfall_basis);
  bind_variable('S', kPeriodScreen, 1, s.period_text);
  bind_variable('S', kAllocationScreen, 1, s.allocation_wanted);
  bind_variable('S', kPercentScreen, 1, &s.allocation_percent);
}

// enter_fields until the screen is left forward (0) or backward (45); a
// value that could not be stored (shown) keeps the operator on the screen.
int16_t enter_screen(int16_t screen) {
  for (;;) {
    const int16_t result = enter_fields(screen, 0, &g_state.position);
    if (result == 0 || result == kBackedOut) return result;
    g_state.position = 0;
  }
}

int report_type() { return static_cast<int>(g_state.report_type); }
bool shortfall_wanted() { return g_state.shortfall_reported[0] == 'Y'; }

void set_text(char* text, const char* value) {
  format_to_buffer(std::span<char>(text, kTextSize), "%s", value);
}

// The report of the chosen type, on the destination already selected.
void run_report() {
  switch (report_type()) {
    case 1:
      run_report_type1();
      break;
    case 2:
    case 3:
      run_report_tax_code();
      break;
    case 4:
      run_report_type4();
      break;
    case 5:
      run_report_type5();
      break;
    default:
      // The type screen lets no other type through.
      break;
  }
}

void report_dialog() {
  TaxReturnsState& s = g_state;
  s.report_cursor = -1;
  s.report_type = 1.0;
  s.wage_limit = 0.0;
  s.rate1 = 0.0;
  s.rate2 = 0.0;
  s.position = 0;

  int step = 1;
  for (;;) {
    switch (step) {
      case 1:
        if (choose_report(&s.report_cursor) == kBackedOut) {
          for (int16_t line = 0; line < kReportListLines; ++line) blank_fields(kReportList, line);
          for (int16_t screen = 3; screen <= kPeriodScreen; ++screen) blank_fields(screen, 0);
          return;
        }
        step = 2;
        break;
      case 2: {
        if (enter_screen(kTypeScreen) == kBackedOut) {
          step = 1;
          break;
        }
        const int type = report_type();
        if (type == 1 || type == 4) {
          step = 4;
        } else if (type == 2 || type == 5) {
          fetch_text(1, defaults::kStateName, program_file(kEmployeeFile), s.tax_code_name);
          paint_screen(kStateLabels);
          step = 3;
        } else if (type == 3) {
          fetch_text(1, defaults::kLocalName, program_file(kEmployeeFile), s.tax_code_name);
          paint_screen(kLocalLabels);
          step = 3;
        }
        // Any other type: the screen is entered again.
        break;
      }
      case 3:
        s.tax_code = 1.0;
        s.heading_text[0] = 0;
        show_fields(kTaxCodeScreen, 0);
        if (enter_screen(kTaxCodeScreen) == kBackedOut) {
          step = 2;
          break;
        }
        step = report_type() == 5 ? 4 : 6;
        break;
      case 4:
        if (enter_screen(kRatesScreen) == kBackedOut) {
          step = (report_type() == 1 || report_type() == 4) ? 2 : 3;
          break;
        }
        step = 5;
        break;
      case 5:
        if (shortfall_wanted()) {
          set_text(s.shortfall_basis, " ");
          paint_screen(kBasisScreen);
          if (enter_screen(kBasisScreen) == kBackedOut) {
            draw_header(kBasisScreen);
            step = 4;
            break;
          }
        }
        step = 6;
        break;
      case 6: {
        if (enter_screen(kPeriodScreen) == kBackedOut) {
          if (report_type() == 2 || report_type() == 3) {
            step = 3;
          } else {
            step = shortfall_wanted() ? 5 : 4;
          }
          break;
        }
        const char period = s.period_text[0];
        s.period = period == 'M' ? kMonth : period == 'Q' ? kQuarter : kYear;
        step = report_type() == 1 ? 7 : 9;
        break;
      }
      case 7:
        if (enter_screen(kAllocationScreen) == kBackedOut) {
          step = 6;
          break;
        }
        step = s.allocation_wanted[0] == 'N' ? 9 : 8;
        break;
      case 8:
        if (s.receivables_link) {
          paint_screen(kPercentLabels);
          s.allocation_percent = 8.0;
          show_fields(kPercentScreen, 0);
          if (enter_screen(kPercentScreen) == kBackedOut) {
            step = 7;
            break;
          }
        }
        step = 9;
        break;
      case 9:
        // A report that cannot be loaded (shown) is chosen again.
        if (load_report_formats() != 0) {
          s.position = 0;
          step = 1;
          break;
        }
        if (select_output() == kBackedOut) {
          release_report_formats();
          s.position = -2;
          if (report_type() == 1) {
            step = s.allocation_wanted[0] == 'N' ? 6 : 7;
          } else {
            step = 5;
          }
          break;
        }
        step = 10;
        break;
      default:
        run_report();
        finish_report();
        release_output();
        release_report_formats();
        draw_header(kHeaderFull);
        paint_screen(kMainScreen);
        return;
    }
  }
}

}  // namespace

TaxReturnsState& state() { return g_state; }

int16_t program_file(int16_t file_number) {
  for (int i = 0; i < kProgramFileCount; ++i) {
    if (kProgramFiles[i] == file_number) return g_state.handles[i];
  }
  return -1;
}

double fetch_number(int16_t record_type, uint16_t field, int16_t handle) {
  return fetch_field_number(record_type, field, handle);
}

char fetch_letter(int16_t record_type, uint16_t field, int16_t handle) {
  uint8_t work[kFieldValueRoom] = {};
  char storage = 0;
  if (fetch_work(record_type, field, handle, work, &storage) != 0) return ' ';
  return static_cast<char>(work[0]);
}

void fetch_text(int16_t record_type, uint16_t field, int16_t handle, char* text) {
  uint8_t work[kFieldValueRoom] = {};
  char storage = 0;
  text[0] = 0;
  if (fetch_work(record_type, field, handle, work, &storage) != 0) return;
  std::memcpy(text, work, kTextSize - 1);
  text[kTextSize - 1] = 0;
}

double round_class(double value, int n) {
  round_value(&value, g_state.decimals[n - 1], 'N');
  return value;
}

int16_t read_record(int32_t number, int16_t handle) {
  if (handle >= 0) {
    // Employees share their salespeople's receivables records as they
    // share the codes.
    if (handle == program_file(kEarningsCodes) || handle == program_file(kDeductionCodes) ||
        handle == g_state.receivables_handle) {
      return snapshot_read(number, handle, KeptFor::kReport);
    }
    if (handle == program_file(kEarningsRecords) || handle == program_file(kDeductionRecords)) {
      return snapshot_read(number, handle, KeptFor::kEmployee);
    }
  }
  return record_io(2, &number, handle, kModeGet);
}

bool next_employee(uint8_t* key) {
  constexpr size_t kKeySize = 80;
  uint8_t before[kKeySize];
  std::memcpy(before, key, kKeySize);
  const int32_t found =
      find_key(std::span<uint8_t>(key, kKeySize), 10, kFindAfter, program_file(kEmployeeIndex));
  if (found <= 0) return false;
  // A key index whose keys are longer than the searched part could hand the
  // same key back; the loop ends there instead of going round for ever.
  if (std::memcmp(before, key, kKeySize) == 0) return false;
  snapshot_next_employee();
  return read_record(found, program_file(kEmployeeFile)) == 0;
}

void print_report_section(int16_t section) { print_section(section, 0, kSectionNormalStyle); }

void page_check(int16_t heading, int16_t section) {
  TaxReturnsState& s = g_state;
  const int lines = output_state().lines_on_page;
  if (lines + s.section_lines[section] > s.usable_lines || s.page_number == 0.0) {
    if (s.page_number != 0.0) new_page();
    s.page_number += 1.0;
    print_report_section(heading);
    if (section == 12) {
      print_report_section(2);
    } else if (section == 13) {
      print_report_section(5);
    } else if (section == 14 || section == 15) {
      print_report_section(8);
    }
  }
}

int16_t prepare_report(int16_t heading, const int16_t* sections, int count) {
  TaxReturnsState& s = g_state;
  // An output file that cannot be opened (shown) gets no report.
  const int16_t opened = begin_output();
  if (opened != 0) return opened;
  snapshot_start();
  std::memset(s.exemption, -1, sizeof s.exemption);
  set_text(s.date_text, station_text(station::kWorkingDate));
  set_text(s.company_code, program_identity().company_code);
  set_text(s.company_name, company_text(company_field::kName));
  bind_variable('R', heading, 1, s.date_text);
  bind_variable('R', heading, 2, &s.page_number);
  bind_variable('R', heading, 3, s.company_code);
  bind_variable('R', heading, 4, s.company_name);
  s.page_number = 0.0;
  for (int i = 0; i < count; ++i) {
    int16_t usable = 0;
    int16_t on_page = 0;
    int16_t lines = 0;
    int16_t across = 0;
    const int16_t result = report_layout(sections[i], &usable, &on_page, &lines, &across);
    if (result != 0) return result;
    s.usable_lines = usable;
    if (sections[i] >= 0 && sections[i] < 16) s.section_lines[sections[i]] = lines;
  }
  return 0;
}

}  // namespace tax_returns

int16_t run_tax_returns() {
  using namespace tax_returns;
  state() = TaxReturnsState{};
  set_identity();
  start_program();
  load_screen_formats();
  draw_header(kHeaderFull);
  paint_screen(kMainScreen);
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
