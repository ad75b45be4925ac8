// Employee History: the entry routine, the menu, the employee look-up and
// the Add/Change, Delete and View dialogs.
#include "payroll/employee_history.h"

#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/entry_codes.h"
#include "forms/field_entry.h"
#include "forms/menus.h"
#include "forms/messages.h"
#include "forms/prompts.h"
#include "payroll/employee_history_internal.h"
#include "payroll/program_start.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/station_config.h"

namespace {

EmployeeHistoryState g_state;

constexpr int16_t kSite = 0;
constexpr int16_t kData = kDataRecordType;
// The record number at the end of every key value.
constexpr int kRecordNumberBytes = 4;

constexpr int16_t kProgramFiles[] = {kHistoryEmployeeFile, kHistoryKey1File, kHistoryKey2File,
                                     kHistoryKey3File, kHistoryFile};

// The menu's choices.
constexpr int16_t kChoiceAdd = 1;
constexpr int16_t kChoiceChange = 2;
constexpr int16_t kChoiceDelete = 3;
constexpr int16_t kChoiceView = 4;
constexpr int16_t kChoicePrint = 5;
constexpr int16_t kChoiceSureSwitch = 6;

enum class Mode { kAdd, kChange };

int16_t lookup_index() {
  return history_handle(g_state.lookup_key == 1 ? kHistoryKey1File : kHistoryKey2File);
}

void toggle_sure() {
  g_state.sure = !g_state.sure;
  g_state.menu_items[kChoiceSureSwitch] = g_state.sure ? "Turn Sure Off" : "Turn Sure On";
}

bool confirmed() { return !g_state.sure || confirm_sure() == 1; }

// The text part of look-up key which (without its record number) into
// text, a buffer of kHistoryTextSize bytes.
void key_text(int which, char* text) {
  int length = g_state.last_key_length[which] - kRecordNumberBytes;
  if (length < 0) length = 0;
  if (length > kHistoryTextSize - 1) length = kHistoryTextSize - 1;
  std::memset(text, 0, kHistoryTextSize);
  std::memcpy(text, g_state.last_key[which], static_cast<size_t>(length));
}

void key_into_entry(int which) { key_text(which, g_state.entry); }

// Rebuilds the key texts of both look-up keys from the employee record buffer.
void remember_keys(int32_t record) {
  for (int which = 0; which < 2; ++which) {
    int16_t index = history_handle(which == 0 ? kHistoryKey1File : kHistoryKey2File);
    int16_t length = 0;
    if (make_key(std::span<uint8_t>(g_state.last_key[which]), record, employee_file(), index,
                 &length) == 0) {
      g_state.last_key_length[which] = length;
    }
  }
}

int16_t lookup_screen(int which) {
  return which == 0 ? history_screen::kByNumber : history_screen::kByName;
}

void blank_dialog() {
  blank_fields(history_screen::kByNumber, 0);
  blank_fields(history_screen::kByName, 0);
  blank_fields(history_screen::kLine, 0);
  blank_fields(history_screen::kEntry, 0);
  for (int16_t line = 1; line <= kPageLines; ++line) blank_fields(history_screen::kEntryList, line);
}

// The employee whose key begins with what was typed (the next after the
// last one found when nothing was typed); its record number, or 0 or below
// when there is none.
int32_t find_employee(int which, int16_t key_length, bool* blank) {
  uint8_t key[kHistoryKeyRoom] = {};
  *blank = is_blank(g_state.entry);
  int32_t found = 0;
  if (*blank) {
    key_into_entry(which);
    std::memcpy(key, g_state.last_key[which], sizeof key);
    found = find_verified_key(std::span<uint8_t>(key), key_length, kFindAfter, lookup_index(),
                              employee_file());
  } else {
    // Entry pads the text to the field's width; the search takes what
    // was typed.
    int16_t typed = static_cast<int16_t>(std::strlen(g_state.entry));
    while (typed > 0 && g_state.entry[typed - 1] == ' ') --typed;
    if (typed > key_length) typed = key_length;
    std::memcpy(key, g_state.entry, static_cast<size_t>(typed));
    found = find_verified_key(std::span<uint8_t>(key), typed, kFindAtOrAfter, lookup_index(),
                              employee_file());
  }
  std::memcpy(g_state.last_key[which], key, sizeof key);
  g_state.last_key_length[which] = key_length;
  return found;
}

// Reads the employee found (locked first when asked). 0, or the code
// (shown), with the lock let go again.
int16_t read_employee(int32_t found, bool lock) {
  if (lock) {
    const int16_t code = lock_record(found, employee_file());
    if (code != 0) {
      report_message(kSite, code, nullptr);
      return code;
    }
  }
  int32_t number = found;
  const int16_t code = record_io(kData, &number, employee_file(), kModeGetNoWait);
  if (code != 0) {
    report_message(kSite, code, nullptr);
    if (lock) unlock_record(found, employee_file());
  }
  return code;
}

// Chooses the employee; 0 with g_state.employee set (and locked when
// asked), or 45 when the operator backed out.
int16_t look_up_employee(bool lock) {
  for (;;) {
    const int which = g_state.lookup_key - 1;
    clear_fields(kData, employee_file());
    int16_t key_length = 0;
    uint8_t probe[kHistoryKeyRoom] = {};
    make_key(std::span<uint8_t>(probe), 0, employee_file(), lookup_index(), &key_length);
    if (g_state.last_key_length[which] == 0) g_state.last_key_length[which] = key_length;

    const int16_t screen = lookup_screen(which);
    bind_variable('S', screen, history_entry::kFirst, g_state.entry);
    key_into_entry(which);
    int16_t position = 0;
    // A negative screen: Enter cuts the text at the cursor.
    const int16_t result = enter_fields(static_cast<int16_t>(-screen), 0, &position);
    if (result == kBackedOut) return kBackedOut;
    if (position == -1) {
      g_state.lookup_key = g_state.lookup_key == 1 ? 2 : 1;
      continue;
    }

    bool blank = false;
    const int32_t found = find_employee(which, key_length, &blank);
    if (found <= 0) {
      report_message(kSite, blank ? kMessageNoNextEmployee : kMessageNoEmployee, nullptr);
      continue;
    }
    if (read_employee(found, lock) != 0) continue;
    remember_keys(found);
    // Each look-up screen shows the text of its own key.
    for (int k = 0; k < 2; ++k) {
      key_text(k, g_state.shown_key[k]);
      bind_variable('S', lookup_screen(k), history_entry::kFirst, g_state.shown_key[k]);
      show_fields(lookup_screen(k), 0);
    }
    key_into_entry(which);
    g_state.employee = found;
    return 0;
  }
}

void first_page() {
  g_state.page[kPageLines - 1] = 0;
  show_next_page();
}

// The look-up and the employee's first page of entries. False when the
// operator backed out (the dialog is blanked).
bool choose_employee(bool lock) {
  if (look_up_employee(lock) == kBackedOut) {
    blank_dialog();
    return false;
  }
  first_page();
  return true;
}

// The line prompt; the chosen line (1 to 8), or -1 when the operator
// backed out. R shows the next page and asks again. With view_only every
// answer but R is refused.
int16_t choose_line(bool view_only) {
  for (;;) {
    std::memset(g_state.line_answer, 0, sizeof g_state.line_answer);
    bind_variable('S', history_screen::kLine, history_entry::kFirst, g_state.line_answer);
    int16_t position = 0;
    if (enter_fields(-history_screen::kLine, 0, &position) == kBackedOut) return -1;
    const char answer = g_state.line_answer[0];
    if (answer == 'R' || answer == 'r') {
      show_next_page();
      continue;
    }
    const int line = answer - '0';
    if (!view_only && g_state.line_answer[1] == 0 && line >= 1 && line <= kPageLines &&
        g_state.page[line - 1] != 0) {
      return static_cast<int16_t>(line);
    }
    report_message(kSite, kMessageBadLine, nullptr);
  }
}

void write_employee(int32_t first, int32_t last) {
  store_long(history_field::kFirstEntry, first, employee_file());
  store_long(history_field::kLastEntry, last, employee_file());
  int32_t number = g_state.employee;
  record_io(kData, &number, employee_file(), kModePut);
}

// The steps of Add and Change: Add goes from the look-up to the entry and
// stays there for the next entry; Change asks for the line first and comes
// back to it. Backing out goes one step back.
enum class Step { LookUp, ChooseLine, Entry, Menu };

// The entry on screen 7: the chosen entry's date and description for a
// Change, an empty description for an Add (the date stays as it was).
void load_entry(Mode mode, int32_t chosen) {
  std::memset(g_state.description, 0, sizeof g_state.description);
  if (mode == Mode::kChange) {
    read_history(chosen);
    g_state.date = fetch_long(history_field::kDate, history_file());
    fetch_value(kData, history_field::kDescription, g_state.description,
                sizeof g_state.description - 1, history_file());
  }
  bind_variable('S', history_screen::kEntry, history_entry::kDate, &g_state.date);
  bind_variable('S', history_screen::kEntry, history_entry::kDescription, g_state.description);
  show_fields(history_screen::kEntry, 0);
}

// Stores the entry typed. A Change takes the chosen entry out of the chain
// first; the edited entry goes in at the place its date gives it.
Step store_entry(Mode mode, int32_t chosen) {
  int32_t first = fetch_long(history_field::kFirstEntry, employee_file());
  int32_t last = fetch_long(history_field::kLastEntry, employee_file());
  char old_description[kFieldValueRoom] = {};
  if (mode == Mode::kChange) {
    read_history(chosen);
    g_state.changed = chosen;
    g_state.changed_date = fetch_long(history_field::kDate, history_file());
    g_state.changed_previous = fetch_long(history_field::kPrevious, history_file());
    fetch_text_value(kData, history_field::kDescription, history_file(), old_description,
                     sizeof old_description);
    if (unlink_entry(chosen, &first, &last) != 0) {
      // The entry could not be taken out (shown): adding the edited one
      // would leave both in the chain.
      g_state.changed = 0;
      blank_fields(history_screen::kEntry, 0);
      return Step::ChooseLine;
    }
    write_employee(first, last);
  }
  double whole = g_state.date;
  round_value(&whole, 0, 'N');
  const int32_t day = static_cast<int32_t>(whole);
  int32_t added = 0;
  if (insert_entry(day, g_state.description, &first, &last, &added) != 0) {
    // The old entry is already out of the chain: put it back as it was,
    // so that a failed change loses nothing.
    if (mode == Mode::kChange &&
        insert_entry(g_state.changed_date, old_description, &first, &last, &added) == 0) {
      write_employee(first, last);
    }
    g_state.changed = 0;
    unlock_record(g_state.employee, employee_file());
    blank_fields(history_screen::kEntry, 0);
    return Step::LookUp;
  }
  write_employee(first, last);
  place_list(added);
  g_state.changed = 0;
  blank_fields(history_screen::kEntry, 0);
  return mode == Mode::kChange ? Step::ChooseLine : Step::Entry;
}

Step enter_entry(Mode mode, int16_t line) {
  const int32_t chosen = mode == Mode::kChange ? g_state.page[line - 1] : 0;
  load_entry(mode, chosen);
  int16_t position = 0;
  const int16_t result = enter_fields(history_screen::kEntry, 0, &position);
  if (result == kBackedOut) {
    blank_fields(history_screen::kEntry, 0);
    if (mode == Mode::kChange) return Step::ChooseLine;
    unlock_record(g_state.employee, employee_file());
    return Step::LookUp;
  }
  if (result != 0 || !confirmed()) {
    blank_fields(history_screen::kEntry, 0);
    return Step::Entry;
  }
  return store_entry(mode, chosen);
}

void add_change(Mode mode) {
  std::memset(g_state.page, 0, sizeof g_state.page);
  g_state.employee = 0;
  std::memset(g_state.entry, 0, sizeof g_state.entry);
  Step step = Step::LookUp;
  int16_t line = 0;
  while (step != Step::Menu) {
    switch (step) {
      case Step::LookUp:
        if (!choose_employee(true)) {
          step = Step::Menu;
          break;
        }
        g_state.default_date = parse_date(station_text(station::kWorkingDate));
        g_state.date = g_state.default_date;
        step = mode == Mode::kChange ? Step::ChooseLine : Step::Entry;
        break;
      case Step::ChooseLine:
        line = choose_line(false);
        if (line < 0) {
          unlock_record(g_state.employee, employee_file());
          step = Step::LookUp;
        } else {
          step = Step::Entry;
        }
        break;
      case Step::Entry:
        step = enter_entry(mode, line);
        break;
      case Step::Menu:
        break;
    }
  }
}

// Takes the entry on line out of the chain; the page is shown again from
// the entry before its first line.
void delete_line(int16_t line) {
  const int32_t before_page = entry_previous(g_state.page[0]);
  int32_t first = fetch_long(history_field::kFirstEntry, employee_file());
  int32_t last = fetch_long(history_field::kLastEntry, employee_file());
  unlink_entry(g_state.page[line - 1], &first, &last);
  write_employee(first, last);
  g_state.page[kPageLines - 1] = before_page;
  show_next_page();
}

void delete_entries() {
  while (choose_employee(true)) {
    for (;;) {
      const int16_t line = choose_line(false);
      if (line < 0) break;
      if (confirmed()) delete_line(line);
    }
    unlock_record(g_state.employee, employee_file());
  }
}

void view_entries() {
  std::memset(g_state.entry, 0, sizeof g_state.entry);
  while (choose_employee(false)) choose_line(true);
}

void open_program_files() {
  list_files(&g_state.files, kProgramFiles, 0, 0);
  open_listed_files(&g_state.files);
}

}  // namespace

EmployeeHistoryState& employee_history_state() { return g_state; }

int16_t history_handle(int16_t file_number) { return listed_file(g_state.files, file_number); }

int16_t run_employee_history() {
  g_state = EmployeeHistoryState{};
  begin_program(kEmployeeHistoryIdentity);
  paint_screen(history_screen::kFrame);
  open_program_files();

  g_state.sure = false;
  toggle_sure();
  g_state.lookup_key = 1;
  bind_print_parameters();

  for (;;) {
    g_state.position = 0;
    switch (menu_select(g_state.menu_items, kMenuItemCount, kQuitToModuleMenu)) {
      case kChoiceAdd:
        add_change(Mode::kAdd);
        break;
      case kChoiceChange:
        add_change(Mode::kChange);
        break;
      case kChoiceDelete: {
        const int16_t code = check_program_authorization(
            kPayrollModule, program_identity().company_code, kDeleteAuthorization);
        report_message(kSite, code, nullptr);
        if (code == 0) delete_entries();
        break;
      }
      case kChoiceView:
        view_entries();
        break;
      case kChoicePrint:
        print_history();
        break;
      case kChoiceSureSwitch:
        toggle_sure();
        break;
      default:
        break;
    }
  }
}
