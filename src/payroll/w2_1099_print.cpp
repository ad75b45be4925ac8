// W-2's/1099's: the form run. Each selected employee is locked, figured,
// printed on its form and marked as printed; W-2 runs print a subtotal
// form after every 41 forms and a grand-total form at the end.
#include <cstring>

#include "datafiles/key_index.h"
#include "datafiles/key_run.h"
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

constexpr int16_t kData = kDataRecordType;
constexpr int kNameWidth = 25;
// The widths turn_name works on.
constexpr int kShortestTurned = 3;
constexpr int kLongestTurned = 80;
// The text buffers beyond those of the boxes, and how many are cleared
// before each employee.
constexpr int kBenefit2Buffer = 16;
constexpr int kEarnings1099Buffer = 17;
constexpr int kWithholding1099Buffer = 18;
constexpr int kClearedBuffers = 22;
// The width of an amount's text: 13, but for boxes 15 to 21; two decimals.
constexpr int16_t kAmountWidth = 13;
constexpr int16_t kAmountDecimals = 2;
constexpr int16_t kBox15Width = 11;
constexpr int16_t kStateAndLocalWidth = 10;  // boxes 16 to 21

char* box_text(int box) { return w2_state().text[box - w2_form::kFirstBox]; }

void write_amount(char* buffer, double value, int16_t width) {
  format_double(value, std::span<char>(buffer, kTextBufferSize), width, kAmountDecimals, 'N');
}

int16_t box_width(int box) {
  if (box == w2_form::kBox15) return kBox15Width;
  if (box >= w2_form::kBox16) return kStateAndLocalWidth;
  return kAmountWidth;
}

void bind_company(int16_t section) {
  uint8_t* record = company_record_area().record;
  bind_variable('R', section, w2_form::kCompanyName, record + company_field::kName);
  for (uint16_t line = 0; line < w2_form::kAddressLines; ++line) {
    bind_variable('R', section, static_cast<uint16_t>(w2_form::kFirstAddressLine + line),
                  record + company_field::kAddress + line * company_field::kAddressWidth);
  }
}

// The boxes whose field shows a text of its own, not the box's amount.
bool box_shows_text(int box) {
  return box == w2_form::kFederalId || box == w2_form::kStateId || box == w2_form::kSubtotalMark ||
         box == w2_form::kStateText;
}

void bind_w2_fields() {
  W2State& s = w2_state();
  const auto bind = [](uint16_t field, void* variable) {
    bind_variable('R', kFormW2, field, variable);
  };
  bind_company(kFormW2);
  for (int box = w2_form::kFirstBox; box <= w2_form::kLastBox; ++box) {
    if (!box_shows_text(box)) bind(static_cast<uint16_t>(box), box_text(box));
  }
  bind(w2_form::kFederalId, s.federal_id);
  bind(w2_form::kStateId, s.state_id);
  bind(w2_form::kSubtotalMark, s.subtotal_mark);
  bind(w2_form::kStateText, s.state_text);
  bind(w2_form::kLocalText, s.local_text);
  bind(w2_form::kBenefit2Total, s.text[kBenefit2Buffer]);
  bind(w2_form::kPensionPlanMark, s.pension_plan_mark);
  bind(w2_form::kDeferredPayMark, s.deferred_pay_mark);
  bind(w2_form::kBox15Label, s.box15_label);
  bind(w2_form::kBox16Label, s.box16_label);
}

void bind_1099_fields() {
  W2State& s = w2_state();
  bind_company(kForm1099);
  bind_variable('R', kForm1099, w2_form::kPayerFederalId, s.federal_id);
  bind_variable('R', kForm1099, w2_form::kCompensation, s.text[kEarnings1099Buffer]);
  bind_variable('R', kForm1099, w2_form::kWithheld1099, s.text[kWithholding1099Buffer]);
}

// A box's label: empty when the box's amount is 0.
void set_label(std::span<char> label, double amount, const char* text) {
  format_to_buffer(label, "%s", amount == 0.0 ? "" : text);
}

// The W-2 amounts of an employee or a total into the text buffers, with
// the blanking rules of the form.
void write_w2_texts(const FormAmounts& a) {
  const W2State& s = w2_state();
  for (int box = w2_form::kFirstBox; box <= w2_form::kLastBox; ++box) {
    if (!box_shows_text(box)) write_amount(box_text(box), a.box[box], box_width(box));
  }
  if (a.box[w2_form::kBox15] == 0.0) box_text(w2_form::kBox15)[0] = 0;
  if (a.box[w2_form::kBox16] == 0.0) box_text(w2_form::kBox16)[0] = 0;
  char* benefit2 = s.text[kBenefit2Buffer];
  if (a.benefit2_total == 0.0) {
    benefit2[0] = 0;
  } else {
    write_amount(benefit2, a.benefit2_total, kAmountWidth);
  }
  if (s.state_number == 0.0) {
    box_text(w2_form::kStateTax)[0] = 0;
    box_text(w2_form::kStateWages)[0] = 0;
  }
  if (s.local_number == 0.0) {
    box_text(w2_form::kLocalTax)[0] = 0;
    box_text(w2_form::kLocalWages)[0] = 0;
  }
  if (a.box[w2_form::kAllocatedTips] == 0.0) box_text(w2_form::kAllocatedTips)[0] = 0;
}

void set_w2_labels(const FormAmounts& a) {
  W2State& s = w2_state();
  const bool labels = s.labels[0] == 'Y';
  set_label(s.box16_label, a.box[w2_form::kBox16], labels ? "SDI" : "STATE");
  set_label(s.box15_label, a.box[w2_form::kBox15], labels ? "SUI" : "401K");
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
  for (int box = 0; box <= w2_form::kLastBox; ++box) total.box[box] += a.box[box];
  total.benefit2_total += a.benefit2_total;
}

// A subtotal or grand-total form; the total is set to 0 afterwards.
void print_total_form(FormAmounts& total, const char* name) {
  W2State& s = w2_state();
  std::strcpy(s.subtotal_mark, "X");
  set_w2_labels(total);
  for (int i = 0; i < kClearedBuffers; ++i) s.text[i][0] = 0;
  write_w2_texts(total);
  const int16_t employees = w2_file(w2_files::kEmployees);
  clear_fields(kData, employees);
  char text[kDialogTextSize] = {};
  format_to_buffer(std::span<char>(text), "%s", name);
  store_field(kData, kEmployeeName, text, employees);
  s.pension_plan_mark[0] = 0;
  s.deferred_pay_mark[0] = 0;
  print_form();
  s.subtotal_mark[0] = 0;
  total = FormAmounts{};
}

void turn_employee_name(int16_t employees) {
  char name[kDialogTextSize] = {};
  fetch_text_value(kData, kEmployeeName, employees, name, sizeof name);
  const size_t length = std::strlen(name);
  for (size_t i = length; i < kNameWidth; ++i) name[i] = ' ';
  name[kNameWidth] = 0;
  turn_name(name, kNameWidth);
  store_field(kData, kEmployeeName, name, employees);
}

// The printed mark (and the allocation of the W-2 with the receivables
// link), on the record as it was read: what was changed for printing is
// not written back. The station has held the record locked since it read
// it, so the copy kept at that read is the record as it stands; without
// one it is read again.
void mark_printed(int32_t record) {
  W2State& s = w2_state();
  const int16_t employees = w2_file(w2_files::kEmployees);
  if (restore_record_buffer(record, employees) ||
      record_io(kData, &record, employees, kModeGet) == 0) {
    if (s.form == kFormW2 && s.receivables_link) {
      double allocation = s.allocation;
      round_value(&allocation, s.decimals_class_2, 'N');
      for (uint16_t field : kAllocationFields) store_field(kData, field, &allocation, employees);
    }
    char mark[kDialogTextSize] = "Y";
    store_field(kData, kPrintedMark, mark, employees);
    record_io(kData, &record, employees, kModePut);
  }
  unlock_record(record, employees);
}

// The key index of the sequence chosen (1 to 3; anything else is 1).
int16_t sequence_index() {
  const double sequence = w2_state().sequence;
  const int16_t chosen = sequence >= 1.0 && sequence <= 3.0 ? static_cast<int16_t>(sequence) : 1;
  return w2_file(static_cast<int16_t>(w2_files::kByNumber + chosen - 1));
}

// The W-2 boxes that follow from the passes, written into their texts.
// False when the employee gets no form: only employees with state or local
// items are taken and it has none.
bool w2_texts_written(FormAmounts& a) {
  W2State& s = w2_state();
  if (a.box[w2_form::kWages] < 0.0) a.box[w2_form::kWages] = 0.0;
  double social = a.box[w2_form::kSocialSecurityWages] - (a.flagged + a.exempt);
  if (social < 0.0) social = 0.0;
  if (social > s.wage_base) social = s.wage_base;
  a.box[w2_form::kSocialSecurityWages] = social;
  if (s.labels[0] != 'Y') a.box[w2_form::kBox15] = a.benefit_bit0;
  set_w2_labels(a);
  if (s.all_employees[0] == 'N' && a.box[w2_form::kStateTax] == 0.0 &&
      a.box[w2_form::kStateWages] == 0.0 && a.box[w2_form::kLocalTax] == 0.0 &&
      a.box[w2_form::kLocalWages] == 0.0) {
    return false;
  }
  write_w2_texts(a);
  return true;
}

enum class FormResult : uint8_t { kPrinted, kNoForm, kKeyMoved };

// Whether the employee record just read still gives the key that named it.
bool record_gives_key(int32_t record, const uint8_t* key, int16_t length, int16_t index) {
  uint8_t made[kMaxKeyLength] = {};
  int16_t made_length = 0;
  if (make_key(std::span<uint8_t>(made), record, w2_file(w2_files::kEmployees), index,
               &made_length) != 0) {
    return false;
  }
  return made_length == length && std::memcmp(made, key, static_cast<size_t>(length)) == 0;
}

// One employee found in the run: locked, read, selected, figured, printed
// and marked. kNoForm when it got no form: another station working on the
// employee leaves it out quietly. A key taken from the leaf read before
// (key not nullptr) is checked against the record read under the lock:
// kKeyMoved, nothing printed, when the employee's keys changed since.
FormResult print_employee(int32_t record, const uint8_t* key, int16_t length, int16_t index) {
  W2State& s = w2_state();
  const int16_t employees = w2_file(w2_files::kEmployees);
  if (lock_record(record, employees) != 0) return FormResult::kNoForm;
  snapshot_next_employee();
  if (record_io(kData, &record, employees, kModeGet) != 0) {
    unlock_record(record, employees);
    return FormResult::kNoForm;
  }
  if (key != nullptr && !record_gives_key(record, key, length, index)) {
    unlock_record(record, employees);
    return FormResult::kKeyMoved;
  }
  if (!employee_selected()) {
    unlock_record(record, employees);
    return FormResult::kNoForm;
  }
  keep_record_buffer(record, employees);
  for (int i = 0; i < kClearedBuffers; ++i) s.text[i][0] = 0;
  figure_employee();
  FormAmounts& a = s.amounts;
  a.box[w2_form::kSocialSecurityTips] = a.flagged > s.wage_base ? s.wage_base : a.flagged;
  if (s.form == kFormW2) {
    if (!w2_texts_written(a)) {
      unlock_record(record, employees);
      return FormResult::kNoForm;
    }
  } else {
    a.total_earnings = a.box[w2_form::kWages];
    write_amount(s.text[kWithholding1099Buffer], a.withholding_1099, kAmountWidth);
    write_amount(s.text[kEarnings1099Buffer], a.total_earnings, kAmountWidth);
  }
  if (s.turn_names[0] == 'Y') turn_employee_name(employees);
  print_form();
  mark_printed(record);
  return FormResult::kPrinted;
}

}  // namespace

void turn_name(char* text, int width) {
  if (width > kLongestTurned || width < kShortestTurned) return;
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
  char result[kLongestTurned + 1] = {};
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
  if (s.state_number == 0.0) s.state_id[0] = 0;

  begin_output();
  if (w2) {
    bind_w2_fields();
  } else {
    bind_1099_fields();
  }
  report_layout(form, &s.usable_lines, &s.lines_on_page, &s.form_lines, &s.across);
  const int16_t index = sequence_index();
  start_figures();
  if (w2 && s.receivables_link) start_allocation(index);

  const int16_t employees = w2_file(w2_files::kEmployees);
  uint8_t key[kMaxKeyLength] = {};
  int16_t length = 0;
  clear_fields(kData, employees);
  make_key(std::span<uint8_t>(key), 0, employees, index, &length);
  s.subtotal = FormAmounts{};
  s.grand_total = FormAmounts{};
  int forms_printed = 0;
  int since_subtotal = 0;

  // The employees are taken in key order a leaf of the index at a time;
  // one whose keys changed since its leaf was read is searched again.
  KeyRun run;
  uint8_t previous[kMaxKeyLength] = {};
  while (length > 0) {
    std::memcpy(previous, key, static_cast<size_t>(length));
    int32_t record = find_next_key(run, std::span<uint8_t>(key, static_cast<size_t>(length)),
                                   length, index);
    if (record <= 0) break;
    const FormResult result = print_employee(record, run.from_run ? key : nullptr, length, index);
    if (result == FormResult::kKeyMoved) {
      forget_key_run(run);
      std::memcpy(key, previous, static_cast<size_t>(length));
      continue;
    }
    if (result != FormResult::kPrinted) continue;
    ++forms_printed;
    if (!w2) continue;
    ++since_subtotal;
    add_amounts(s.subtotal, s.amounts);
    add_amounts(s.grand_total, s.amounts);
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
  paint_w2_screens();
}
