// W-2's/1099's: the form run. Each selected employee is locked, figured,
// printed on its form and marked as printed; W-2 runs print a subtotal
// form after every 41 forms and a grand-total form at the end.
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/header.h"
#include "forms/screen_formats.h"
#include "payroll/report_snapshot.h"
#include "payroll/w2_1099.h"
#include "reports/output_destination.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"

namespace {

// The field numbers, shared with the other parts in w2_1099.h.
using namespace w2_field;

constexpr int16_t kData = 2;
constexpr int kNameWidth = 25;
constexpr int kBenefit2Buffer = 16;
constexpr int kEarnings1099Buffer = 17;
constexpr int kWithholding1099Buffer = 18;
constexpr int kClearedBuffers = 22;

char* box_text(int box) { return w2_state().text[box - 6]; }

void write_amount(char* buffer, double value, int16_t width) {
  format_double(value, std::span<char>(buffer, kTextBufferSize), width, 2, 'N');
}

int16_t box_width(int box) {
  if (box == 15) return 11;
  if (box >= 16) return 10;
  return 13;
}

void bind_company(int16_t section) {
  uint8_t* record = company_record_area().record;
  bind_variable('R', section, 1, record + company_field::kName);
  for (uint16_t line = 0; line < 4; ++line) {
    bind_variable('R', section, static_cast<uint16_t>(2 + line),
                  record + company_field::kAddress + line * company_field::kAddressWidth);
  }
}

void bind_form_fields() {
  W2State& s = w2_state();
  if (s.form == kFormW2) {
    bind_company(kFormW2);
    for (int box = 6; box <= 21; ++box) {
      if (box == 7 || box == 8 || box == 12 || box == 19) continue;
      bind_variable('R', kFormW2, static_cast<uint16_t>(box), box_text(box));
    }
    bind_variable('R', kFormW2, 7, s.text_330);
    bind_variable('R', kFormW2, 8, s.text_345);
    bind_variable('R', kFormW2, 12, s.mark_12);
    bind_variable('R', kFormW2, 19, s.state_text);
    bind_variable('R', kFormW2, 22, s.local_text);
    bind_variable('R', kFormW2, 23, s.text[kBenefit2Buffer]);
    bind_variable('R', kFormW2, 50, s.mark_50);
    bind_variable('R', kFormW2, 51, s.mark_51);
    bind_variable('R', kFormW2, 55, s.label_15);
    bind_variable('R', kFormW2, 56, s.label_16);
  } else {
    bind_company(kForm1099);
    bind_variable('R', kForm1099, 6, s.text_330);
    bind_variable('R', kForm1099, 7, s.text[kEarnings1099Buffer]);
    bind_variable('R', kForm1099, 8, s.text[kWithholding1099Buffer]);
  }
}

void set_label(char* label, double amount, const char* text) {
  format_to_buffer(std::span<char>(label, 8), "%s", amount == 0.0 ? "" : text);
}

// The W-2 amounts of an employee or a total into the text buffers, with
// the blanking rules of the form.
void write_w2_texts(const FormAmounts& a) {
  const W2State& s = w2_state();
  for (int box = 6; box <= 21; ++box) {
    if (box == 7 || box == 8 || box == 12 || box == 19) continue;
    write_amount(box_text(box), a.box[box], box_width(box));
  }
  if (a.box[15] == 0.0) box_text(15)[0] = 0;
  if (a.box[16] == 0.0) box_text(16)[0] = 0;
  char* benefit2 = s.text[kBenefit2Buffer];
  if (a.benefit2_total == 0.0) {
    benefit2[0] = 0;
  } else {
    write_amount(benefit2, a.benefit2_total, 13);
  }
  if (s.state_number == 0.0) {
    box_text(17)[0] = 0;
    box_text(18)[0] = 0;
  }
  if (s.local_number == 0.0) {
    box_text(20)[0] = 0;
    box_text(21)[0] = 0;
  }
  if (a.box[6] == 0.0) box_text(6)[0] = 0;
}

void set_w2_labels(const FormAmounts& a) {
  W2State& s = w2_state();
  const bool labels = s.labels[0] == 'Y';
  set_label(s.label_16, a.box[16], labels ? "SDI" : "STATE");
  set_label(s.label_15, a.box[15], labels ? "SUI" : "401K");
}

void print_form() {
  const W2State& s = w2_state();
  if (s.across <= 0) {
    // A normal section prints all its lines at once.
    print_section(s.form, 0, kSectionNormalStyle);
    return;
  }
  for (int16_t line = 1; line <= s.form_lines; ++line) {
    print_section(s.form, line, kSectionNormalStyle);
  }
}

void add_amounts(FormAmounts& total, const FormAmounts& a) {
  for (int box = 0; box < 22; ++box) total.box[box] += a.box[box];
  total.benefit2_total += a.benefit2_total;
}

// A subtotal or grand-total form; the total is set to 0 afterwards.
void print_total_form(FormAmounts& total, const char* name) {
  W2State& s = w2_state();
  std::strcpy(s.mark_12, "X");
  set_w2_labels(total);
  for (int i = 0; i < kClearedBuffers; ++i) s.text[i][0] = 0;
  write_w2_texts(total);
  const int16_t employees = w2_file(1);
  clear_fields(kData, employees);
  char text[kDialogTextSize] = {};
  format_to_buffer(std::span<char>(text), "%s", name);
  store_field(kData, kEmployeeName, text, employees);
  s.mark_50[0] = 0;
  s.mark_51[0] = 0;
  print_form();
  s.mark_12[0] = 0;
  total = FormAmounts{};
}

void turn_employee_name(int16_t employees) {
  char name[kDialogTextSize] = {};
  field_text(kData, kEmployeeName, employees, name, sizeof name);
  const size_t length = std::strlen(name);
  for (size_t i = length; i < kNameWidth; ++i) name[i] = ' ';
  name[kNameWidth] = 0;
  turn_name(name, kNameWidth);
  store_field(kData, kEmployeeName, name, employees);
}

// The printed mark (and the allocation of the W-2 with the receivables
// link), on the record as read again: what was changed for printing is
// not written back.
void mark_printed(int32_t record) {
  W2State& s = w2_state();
  const int16_t employees = w2_file(1);
  if (record_io(kData, &record, employees, kModeGet) == 0) {
    if (s.form == kFormW2 && s.receivables_link) {
      double allocation = s.allocation;
      round_value(&allocation, s.decimals_29, 'N');
      for (uint16_t field : kAllocationFields) store_field(kData, field, &allocation, employees);
    }
    char mark[kDialogTextSize] = "Y";
    store_field(kData, kPrintedMark, mark, employees);
    record_io(kData, &record, employees, kModePut);
  }
  unlock_record(record, employees);
}

}  // namespace

void turn_name(char* text, int width) {
  if (width > 80 || width < 3) return;
  int comma = -1;
  for (int i = 0; i < width && text[i] != 0; ++i) {
    if (text[i] == ',') {
      comma = i;
      break;
    }
  }
  if (comma < 0) return;
  if (comma > 0 && text[comma - 1] == ' ') return;
  int end = -1;
  for (int i = 0; i < width && text[i] != 0; ++i) {
    if (text[i] != ' ') end = i;
  }
  char result[81] = {};
  int n = 0;
  for (int i = comma + 1; i <= end; ++i) result[n++] = text[i];
  result[n++] = ' ';
  for (int i = 0; i < comma && n < width; ++i) result[n++] = text[i];
  while (n < width) result[n++] = ' ';
  std::memcpy(text, result, static_cast<size_t>(width));
}

void form_run(int16_t form) {
  W2State& s = w2_state();
  s.form = form;
  const bool w2 = form == kFormW2;
  read_w2_defaults();
  if (!form_dialog()) return;
  if (s.state_number == 0.0) s.text_345[0] = 0;

  begin_output();
  bind_form_fields();
  report_layout(form, &s.usable_lines, &s.lines_on_page, &s.form_lines, &s.across);
  const int16_t sequence = s.sequence >= 1.0 && s.sequence <= 3.0 ? static_cast<int16_t>(s.sequence) : 1;
  const int16_t index = w2_file(static_cast<int16_t>(1 + sequence));
  start_figures();
  if (w2 && s.receivables_link) start_allocation(index);

  const int16_t employees = w2_file(1);
  uint8_t key[kMaxKeyLength] = {};
  int16_t length = 0;
  clear_fields(kData, employees);
  make_key(std::span<uint8_t>(key), 0, employees, index, &length);
  s.subtotal = FormAmounts{};
  s.grand_total = FormAmounts{};
  int forms_printed = 0;
  int since_subtotal = 0;

  while (length > 0) {
    int32_t record = find_key(std::span<uint8_t>(key, static_cast<size_t>(length)), length,
                              kFindAfter, index);
    if (record <= 0) break;
    // Another station working on the employee: it is left out quietly.
    if (lock_record(record, employees) != 0) continue;
    snapshot_next_employee();
    if (record_io(kData, &record, employees, kModeGet) != 0 || !employee_selected()) {
      unlock_record(record, employees);
      continue;
    }
    for (int i = 0; i < kClearedBuffers; ++i) s.text[i][0] = 0;
    figure_employee();
    FormAmounts& a = s.amounts;
    const double flagged = a.flagged;
    a.box[14] = flagged > s.wage_base ? s.wage_base : flagged;
    if (w2) {
      if (a.box[10] < 0.0) a.box[10] = 0.0;
    } else {
      a.total_earnings = a.box[10];
    }
    if (w2) {
      double social = a.box[13] - (flagged + a.exempt);
      if (social < 0.0) social = 0.0;
      if (social > s.wage_base) social = s.wage_base;
      a.box[13] = social;
      const bool labels = s.labels[0] == 'Y';
      set_label(s.label_16, a.box[16], labels ? "SDI" : "STATE");
      if (!labels) a.box[15] = a.benefit_bit0;
      set_label(s.label_15, a.box[15], labels ? "SUI" : "401K");
      if (s.all_employees[0] == 'N' && a.box[17] == 0.0 && a.box[18] == 0.0 &&
          a.box[20] == 0.0 && a.box[21] == 0.0) {
        unlock_record(record, employees);
        continue;
      }
      write_w2_texts(a);
    } else {
      write_amount(s.text[kWithholding1099Buffer], a.withholding_1099, 13);
      write_amount(s.text[kEarnings1099Buffer], a.total_earnings, 13);
    }
    if (s.turn_names[0] == 'Y') turn_employee_name(employees);
    print_form();
    mark_printed(record);
    ++forms_printed;
    if (!w2) continue;
    ++since_subtotal;
    add_amounts(s.subtotal, a);
    add_amounts(s.grand_total, a);
    if (since_subtotal == kFormsPerSubtotal) {
      print_total_form(s.subtotal, "Subtotal");
      since_subtotal = 0;
    }
  }
  if (w2) {
    if (since_subtotal > 0 && forms_printed > kFormsPerSubtotal) {
      print_total_form(s.subtotal, "Subtotal");
    }
    if (forms_printed > 0) print_total_form(s.grand_total, "Grand Total");
  }
  finish_report();
  release_output();
  release_report_formats();
  draw_header(kHeaderFull);
  paint_screen(3);
  paint_screen(1);
  paint_screen(2);
  if (s.receivables_link) paint_screen(10);
}
