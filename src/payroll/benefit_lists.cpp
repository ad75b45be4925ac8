// Benefits: the two benefit lists of the payroll defaults. List 1 holds up
// to ten deduction codes (record numbers of payroll file 6), each with eight
// yes/no flags that the tax programs give their effect on reported wages;
// list 2 holds up to twelve earnings codes (record numbers of payroll file
// 5) whose earnings the tax programs add up. Each list is switched on by a
// 'Y' in its in-use field (370, 391).
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/record_file.h"
#include "forms/field_entry.h"
#include "forms/header.h"
#include "forms/messages.h"
#include "forms/prompts.h"
#include "payroll/system_defaults_internal.h"
#include "system/format.h"
#include "system/numbers.h"

namespace {

constexpr int16_t kLargestRecordNumber = 32767;  // entries are 16-bit

// The screens and files of one list.
struct ListForm {
  BenefitList* list;
  int entries;
  const char* in_use;       // the in-use text, 'Y' or 'N'
  int16_t file_number;      // the file the entries name
  int16_t number_screen;    // field 1 the record number, the others the record
  int16_t detail_screen;    // list 1: the flags; list 2: the record
  bool has_flags;
};

ListForm list1_form() {
  SystemDefaultsState& s = system_defaults_state();
  return ListForm{&s.list1, kBenefitList1Entries, s.list1_in_use, kDeductionsFile,
                  defaults_screen::kList1, defaults_screen::kFlags, true};
}

ListForm list2_form() {
  SystemDefaultsState& s = system_defaults_state();
  return ListForm{&s.list2, kBenefitList2Entries, s.list2_in_use, kEarningsFile,
                  defaults_screen::kList2, defaults_screen::kList2Name, false};
}

bool in_use(const ListForm& form) { return form.in_use[0] == 'Y'; }
// A list whose in-use field is 'N' is not edited (any other answer is).
bool skipped(const ListForm& form) { return form.in_use[0] == 'N'; }

void set_flag_texts(uint8_t flags) {
  SystemDefaultsState& s = system_defaults_state();
  for (int k = 0; k < kBenefitFlags; ++k) {
    format_to_buffer(std::span<char>(s.flag_texts[k]), "%s", (flags >> k) & 1 ? "Y" : "N");
  }
}

uint8_t flags_from_texts() {
  SystemDefaultsState& s = system_defaults_state();
  uint8_t flags = 0;
  for (int k = 0; k < kBenefitFlags; ++k) {
    if (s.flag_texts[k][0] == 'Y') flags = static_cast<uint8_t>(flags | (1u << k));
  }
  return flags;
}

void empty_list(BenefitList& list) { list = BenefitList{}; }

void blank_line(const ListForm& form, int16_t line) {
  blank_fields(form.number_screen, line);
  blank_fields(form.detail_screen, line);
}

// Removes entry i: the later entries move up and the last becomes empty.
void remove_entry(const ListForm& form, int i) {
  BenefitList& list = *form.list;
  for (int j = i; j + 1 < form.entries; ++j) {
    list.record[j] = list.record[j + 1];
    list.flags[j] = list.flags[j + 1];
  }
  list.record[form.entries - 1] = 0;
  list.flags[form.entries - 1] = 0;
}

// Shows the list's lines. With compaction, entries that name no record in
// use any more are removed.
void show_list(const ListForm& form, bool compaction) {
  SystemDefaultsState& s = system_defaults_state();
  const int16_t file = program_file(form.file_number);
  bind_variable('S', form.number_screen, kFirstVariable, s.number_text);
  BenefitList& list = *form.list;
  int i = 0;
  while (i < form.entries) {
    const int16_t line = static_cast<int16_t>(i + 1);
    int32_t record = list.record[i];
    // Only record numbers from 1 name a record (a negative one would read
    // wherever the file was positioned last).
    if (in_use(form) && record > 0 && record_in_use(record, file) == record_status::kRecordInUse) {
      record_io(2, &record, file, kModeGet);
      if (form.has_flags) set_flag_texts(list.flags[i]);
      format_to_buffer(std::span<char>(s.number_text), "%5d", list.record[i]);
      show_fields(form.number_screen, line);
      show_fields(form.detail_screen, line);
    } else if (compaction && list.record[i] != 0) {
      remove_entry(form, i);
      continue;  // the entry that moved up is looked at next
    } else {
      blank_line(form, line);
    }
    ++i;
  }
}

bool held_elsewhere(const ListForm& form, int line_index, int32_t number) {
  for (int j = 0; j < form.entries; ++j) {
    if (j != line_index && form.list->record[j] == number) return true;
  }
  return false;
}

// Edits the list line by line. Returns 0 when the edit ended (after the
// last line, or Q typed in a line), 45 when the operator backed out of line
// 1.
int16_t edit_list(const ListForm& form) {
  SystemDefaultsState& s = system_defaults_state();
  const int16_t file = program_file(form.file_number);
  BenefitList& list = *form.list;
  int32_t control = 0;
  record_io(1, &control, file, kModeGet);
  const int32_t highest = highest_record(file);
  bind_variable('S', form.number_screen, kFirstVariable, s.number_text);

  s.position = 0;
  int k = 1;
  while (k <= form.entries) {
    const int16_t line = static_cast<int16_t>(k);
    const int index = k - 1;
    format_to_buffer(std::span<char>(s.number_text), "%5ld",
                     static_cast<int32_t>(list.record[index]));
    // Enter cuts the text at the cursor: Enter alone leaves it blank.
    const int16_t result =
        enter_fields(static_cast<int16_t>(-form.number_screen), line, &s.position);
    if (result == kBackedOut) {
      if (k == 1) return kBackedOut;
      --k;
      continue;
    }
    if (result != 0) {
      s.position = 0;
      continue;
    }

    const char* typed = s.number_text;
    while (*typed == ' ') ++typed;
    if (*typed == 'Q') {
      for (int j = index; j < form.entries; ++j) {
        blank_line(form, static_cast<int16_t>(j + 1));
        list.record[j] = 0;
        list.flags[j] = 0;
      }
      return 0;
    }

    int32_t number = 0;
    if (is_blank_text(s.number_text) != 0) {
      if (list.record[index] == 0) {
        s.position = 0;
        continue;
      }
      number = list.record[index];
    } else if (parse_long(s.number_text, &number) != 0) {
      number = 0;  // not a number: refused as out of range
    }
    if (number <= 0 || number > highest || number > kLargestRecordNumber) {
      report_message(kSiteSystemDefaults, kMessageInvalid, "");
      s.position = 0;
      continue;
    }
    if (record_in_use(number, file) != record_status::kRecordInUse) {
      report_message(kSiteSystemDefaults, kMessageFreeRecord, "");
      s.position = 0;
      continue;
    }
    int32_t record = number;
    const int16_t read = record_io(2, &record, file, kModeGetNoWait);
    if (read != 0) {
      report_message(kSiteSystemDefaults, read, "");
      s.position = 0;
      continue;
    }

    format_to_buffer(std::span<char>(s.number_text), "%5ld", number);
    show_fields(form.number_screen, line);
    if (form.has_flags) set_flag_texts(list.flags[index]);
    show_fields(form.detail_screen, line);

    if (held_elsewhere(form, index, number)) {
      report_message(kSiteSystemDefaults, kMessageInvalid, "");
      s.position = 0;
      continue;
    }

    uint8_t flags = 0;
    if (form.has_flags) {
      const int16_t entered = enter_fields(form.detail_screen, line, &s.position);
      if (entered != 0) {
        // Asked again from the record number; backing out of the flags
        // comes back to its last field.
        if (entered != kBackedOut) s.position = 0;
        continue;
      }
      flags = flags_from_texts();
    }
    list.record[index] = static_cast<int16_t>(number);
    list.flags[index] = flags;
    s.position = 0;
    ++k;
  }
  return 0;
}

void load_lists() {
  SystemDefaultsState& s = system_defaults_state();
  const int16_t employees = program_file(kEmployeeFile);
  fetch_defaults_text(defaults_field::kList1InUse, s.list1_in_use);
  for (int i = 0; i < kBenefitList1Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(defaults_field::kList1First + 2 * i);
    fetch_value(1, code, &s.list1.record[i], sizeof s.list1.record[i], employees);
    fetch_value(1, static_cast<uint16_t>(code + 1), &s.list1.flags[i], 1, employees);
  }
  fetch_defaults_text(defaults_field::kList2InUse, s.list2_in_use);
  for (int i = 0; i < kBenefitList2Entries; ++i) {
    fetch_value(1, static_cast<uint16_t>(defaults_field::kList2First + i), &s.list2.record[i],
                sizeof s.list2.record[i], employees);
  }
  if (is_blank_text(s.list1_in_use) != 0) {
    format_to_buffer(std::span<char>(s.list1_in_use), "N");
    empty_list(s.list1);
  }
  if (is_blank_text(s.list2_in_use) != 0) {
    format_to_buffer(std::span<char>(s.list2_in_use), "N");
    empty_list(s.list2);
  }
}

void store_lists() {
  SystemDefaultsState& s = system_defaults_state();
  const int16_t employees = program_file(kEmployeeFile);
  store_value(1, defaults_field::kList1InUse, s.list1_in_use, kBoundTextSize, employees);
  for (int i = 0; i < kBenefitList1Entries; ++i) {
    const uint16_t code = static_cast<uint16_t>(defaults_field::kList1First + 2 * i);
    store_value(1, code, &s.list1.record[i], sizeof s.list1.record[i], employees);
    store_value(1, static_cast<uint16_t>(code + 1), &s.list1.flags[i], 1, employees);
  }
  store_value(1, defaults_field::kList2InUse, s.list2_in_use, kBoundTextSize, employees);
  for (int i = 0; i < kBenefitList2Entries; ++i) {
    store_value(1, static_cast<uint16_t>(defaults_field::kList2First + i), &s.list2.record[i],
                sizeof s.list2.record[i], employees);
  }
}

enum class Step { InUse1, List1, InUse2, List2, Confirm, Done, Menu };

// Each step returns the step that follows it; a step that returns itself
// is entered again.

Step in_use1_step(const ListForm& first) {
  if (!enter_defaults_screen(defaults_screen::kBenefits)) return Step::Menu;
  show_list(first, false);
  return skipped(first) ? Step::InUse2 : Step::List1;
}

Step in_use2_step(const ListForm& first, const ListForm& second) {
  if (!enter_defaults_screen(defaults_screen::kList2InUse)) {
    return skipped(first) ? Step::InUse1 : Step::List1;
  }
  show_list(second, false);
  return skipped(second) ? Step::Confirm : Step::List2;
}

Step confirm_step(const ListForm& first, const ListForm& second) {
  SystemDefaultsState& s = system_defaults_state();
  if (confirm_sure() == 1) {
    if (skipped(first)) empty_list(s.list1);
    if (skipped(second)) empty_list(s.list2);
    return Step::Done;
  }
  s.position = 0;
  return skipped(second) ? Step::InUse2 : Step::List2;
}

Step run_steps() {
  const ListForm first = list1_form();
  const ListForm second = list2_form();
  Step step = Step::InUse1;
  while (step != Step::Done && step != Step::Menu) {
    switch (step) {
      case Step::InUse1:
        step = in_use1_step(first);
        break;
      case Step::List1:
        step = edit_list(first) == kBackedOut ? Step::InUse1 : Step::InUse2;
        break;
      case Step::InUse2:
        step = in_use2_step(first, second);
        break;
      case Step::List2:
        step = edit_list(second) == kBackedOut ? Step::InUse2 : Step::Confirm;
        break;
      case Step::Confirm:
        step = confirm_step(first, second);
        break;
      case Step::Done:
      case Step::Menu:
        break;
    }
  }
  return step;
}

}  // namespace

void edit_benefits() {
  SystemDefaultsState& s = system_defaults_state();
  bind_variable('S', defaults_screen::kBenefits, kFirstVariable, s.list1_in_use);
  for (int k = 0; k < kBenefitFlags; ++k) {
    bind_variable('S', defaults_screen::kFlags, static_cast<uint16_t>(kFirstVariable + k),
                  s.flag_texts[k]);
  }
  bind_variable('S', defaults_screen::kList2InUse, kFirstVariable, s.list2_in_use);
  read_defaults();
  draw_header(kHeaderFull);
  paint_screen(defaults_screen::kBenefits);

  load_lists();
  show_fields(defaults_screen::kBenefits, 0);
  show_list(list1_form(), true);
  show_fields(defaults_screen::kList2InUse, 0);
  show_list(list2_form(), true);

  const bool confirmed = run_steps() == Step::Done;
  if (confirmed) {
    store_lists();
    write_defaults();
  }
  draw_header(kHeaderFull);
  paint_screen(defaults_screen::kDefaults);
}
