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
#include "forms/header.h"
#include "forms/menus.h"
#include "forms/messages.h"
#include "forms/prompts.h"
#include "payroll/employee_history_internal.h"
#include "payroll/program_start.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/process_context.h"
#include "system/station_config.h"

namespace {

EmployeeHistoryState g_state;

constexpr const char* kModuleCode = "QXPR";
constexpr const char* kVersion = "02.00";
constexpr const char* kTitle = "Employee History";
constexpr uint8_t kProgramNumber = 22;
constexpr int16_t kSite = 0;

constexpr int16_t kProgramFiles[kHistoryFileCount] = {
    kHistoryEmployeeFile, kHistoryKey1File, kHistoryKey2File, kHistoryKey3File, kHistoryFile};

// items[0] is the menu's (empty) title entry; item 6 names the switch.
const char* g_items[] = {"", "Add", "Change", "Delete", "View", "Print", "Turn Sure Off"};
constexpr int16_t kItemCount = 6;

enum class Mode { kAdd, kChange };

int16_t employees() { return history_handle(kHistoryEmployeeFile); }
int16_t history() { return history_handle(kHistoryFile); }
int16_t lookup_index() {
  return history_handle(g_state.lookup_key == 1 ? kHistoryKey1File : kHistoryKey2File);
}

void set_identity() {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.title), "%s", kTitle);
  format_to_buffer(std::span<char>(identity.module_code), "%s", kModuleCode);
  format_to_buffer(std::span<char>(identity.version), "%s", kVersion);
  identity.program_number = kProgramNumber;
}

void toggle_sure() {
  g_state.sure = !g_state.sure;
  g_items[6] = g_state.sure ? "Turn Sure Off" : "Turn Sure On";
}

bool confirmed() { return !g_state.sure || confirm_sure() == 1; }

// The text part of a key (without its record number) into the entry buffer.
void key_into_entry(int which) {
  int length = g_state.last_key_length[which] - 4;
  if (length < 0) length = 0;
  if (length > kHistoryTextSize - 1) length = kHistoryTextSize - 1;
  std::memset(g_state.entry, 0, sizeof g_state.entry);
  std::memcpy(g_state.entry, g_state.last_key[which], static_cast<size_t>(length));
}

// Rebuilds the key texts of both look-up keys from the employee record buffer.
void remember_keys(int32_t record) {
  for (int which = 0; which < 2; ++which) {
    int16_t index = history_handle(which == 0 ? kHistoryKey1File : kHistoryKey2File);
    int16_t length = 0;
    if (make_key(std::span<uint8_t>(g_state.last_key[which]), record, employees(), index, &length) ==
        0) {
      g_state.last_key_length[which] = length;
    }
  }
}

void blank_dialog() {
  blank_fields(4, 0);
  blank_fields(5, 0);
  blank_fields(6, 0);
  blank_fields(7, 0);
  for (int16_t line = 1; line <= kPageLines; ++line) blank_fields(8, line);
}

// Chooses the employee; 0 with g_state.employee set (and locked when
// asked), or 45 when the operator backed out.
int16_t look_up_employee(bool lock) {
  for (;;) {
    const int which = g_state.lookup_key - 1;
    clear_fields(2, employees());
    int16_t key_length = 0;
    uint8_t probe[kHistoryKeyRoom] = {};
    make_key(std::span<uint8_t>(probe), 0, employees(), lookup_index(), &key_length);
    if (g_state.last_key_length[which] == 0) g_state.last_key_length[which] = key_length;

    const int16_t screen = static_cast<int16_t>(4 + which);
    bind_variable('S', screen, 1, g_state.entry);
    key_into_entry(which);
    int16_t position = 0;
    const int16_t result = enter_fields(static_cast<int16_t>(-screen), 0, &position);
    if (result == kBackedOut) return kBackedOut;
    if (position == -1) {
      g_state.lookup_key = g_state.lookup_key == 1 ? 2 : 1;
      continue;
    }

    uint8_t key[kHistoryKeyRoom] = {};
    const bool blank = is_blank(g_state.entry);
    int32_t found = 0;
    if (blank) {
      key_into_entry(which);
      std::memcpy(key, g_state.last_key[which], sizeof key);
      found = find_verified_key(std::span<uint8_t>(key), key_length, kFindAfter, lookup_index(), employees());
    } else {
      // Entry pads the text to the field's width; the search takes what
      // was typed.
      int16_t typed = static_cast<int16_t>(std::strlen(g_state.entry));
      while (typed > 0 && g_state.entry[typed - 1] == ' ') --typed;
      if (typed > key_length) typed = key_length;
      std::memcpy(key, g_state.entry, static_cast<size_t>(typed));
      found = find_verified_key(std::span<uint8_t>(key), typed, kFindAtOrAfter, lookup_index(), employees());
    }
    std::memcpy(g_state.last_key[which], key, sizeof key);
    g_state.last_key_length[which] = key_length;
    if (found <= 0) {
      report_message(kSite, blank ? kMessageNoNextEmployee : kMessageNoEmployee, nullptr);
      continue;
    }
    if (lock) {
      const int16_t code = lock_record(found, employees());
      if (code != 0) {
        report_message(kSite, code, nullptr);
        continue;
      }
    }
    int32_t number = found;
    const int16_t code = record_io(2, &number, employees(), kModeGetNoWait);
    if (code != 0) {
      report_message(kSite, code, nullptr);
      if (lock) unlock_record(found, employees());
      continue;
    }
    remember_keys(found);
    // Each look-up screen shows the text of its own key.
    for (int k = 0; k < 2; ++k) {
      int length = g_state.last_key_length[k] - 4;
      if (length < 0) length = 0;
      if (length > kHistoryTextSize - 1) length = kHistoryTextSize - 1;
      std::memset(g_state.shown_key[k], 0, sizeof g_state.shown_key[k]);
      std::memcpy(g_state.shown_key[k], g_state.last_key[k], static_cast<size_t>(length));
      bind_variable('S', static_cast<int16_t>(4 + k), 1, g_state.shown_key[k]);
      show_fields(static_cast<int16_t>(4 + k), 0);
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

// The line prompt; the chosen line (1 to 8), 0 after R (next page shown),
// or -1 when the operator backed out. With view_only every answer but R is
// refused.
int16_t choose_line(bool view_only) {
  for (;;) {
    std::memset(g_state.line_answer, 0, sizeof g_state.line_answer);
    bind_variable('S', 6, 1, g_state.line_answer);
    int16_t position = 0;
    if (enter_fields(-6, 0, &position) == kBackedOut) return -1;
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
  store_long(history_field::kFirstEntry, first, employees());
  store_long(history_field::kLastEntry, last, employees());
  int32_t number = g_state.employee;
  record_io(2, &number, employees(), kModePut);
}

void add_change(Mode mode) {
  std::memset(g_state.page, 0, sizeof g_state.page);
  g_state.employee = 0;
  std::memset(g_state.entry, 0, sizeof g_state.entry);
  int state = 1;
  int16_t line = 0;
  for (;;) {
    if (state == 1) {
      if (look_up_employee(true) == kBackedOut) {
        blank_dialog();
        return;
      }
      first_page();
      g_state.default_date = parse_date(station_text(station::kWorkingDate));
      g_state.date = g_state.default_date;
      state = mode == Mode::kChange ? 2 : 3;
      continue;
    }
    if (state == 2) {
      line = choose_line(false);
      if (line < 0) {
        unlock_record(g_state.employee, employees());
        state = 1;
        continue;
      }
      state = 3;
      continue;
    }

    // State 3: the entry.
    int32_t chosen = 0;
    if (mode == Mode::kChange) {
      chosen = g_state.page[line - 1];
      read_history(chosen);
      g_state.date = fetch_long(history_field::kDate, history());
      uint8_t text[264] = {};
      fetch_field(2, history_field::kDescription, text, history());
      std::memset(g_state.description, 0, sizeof g_state.description);
      std::memcpy(g_state.description, text, sizeof g_state.description - 1);
    } else {
      std::memset(g_state.description, 0, sizeof g_state.description);
    }
    bind_variable('S', 7, 1, &g_state.date);
    bind_variable('S', 7, 2, g_state.description);
    show_fields(7, 0);
    int16_t position = 0;
    const int16_t result = enter_fields(7, 0, &position);
    if (result == kBackedOut) {
      blank_fields(7, 0);
      if (mode == Mode::kChange) {
        state = 2;
      } else {
        unlock_record(g_state.employee, employees());
        state = 1;
      }
      continue;
    }
    if (result != 0 || !confirmed()) {
      blank_fields(7, 0);
      continue;
    }

    int32_t first = fetch_long(history_field::kFirstEntry, employees());
    int32_t last = fetch_long(history_field::kLastEntry, employees());
    char old_description[264] = {};
    if (mode == Mode::kChange) {
      read_history(chosen);
      g_state.changed = chosen;
      g_state.changed_date = fetch_long(history_field::kDate, history());
      g_state.changed_previous = fetch_long(history_field::kPrevious, history());
      fetch_field(2, history_field::kDescription, old_description, history());
      if (unlink_entry(chosen, &first, &last) != 0) {
        // The entry could not be taken out (shown): adding the edited one
        // would leave both in the chain.
        g_state.changed = 0;
        blank_fields(7, 0);
        state = 2;
        continue;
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
      unlock_record(g_state.employee, employees());
      blank_fields(7, 0);
      state = 1;
      continue;
    }
    write_employee(first, last);
    place_list(added);
    g_state.changed = 0;
    if (mode == Mode::kChange) state = 2;
    blank_fields(7, 0);
  }
}

void delete_entries() {
  int state = 1;
  for (;;) {
    if (state == 1) {
      if (look_up_employee(true) == kBackedOut) {
        blank_dialog();
        return;
      }
      first_page();
      state = 2;
      continue;
    }
    const int16_t line = choose_line(false);
    if (line < 0) {
      unlock_record(g_state.employee, employees());
      state = 1;
      continue;
    }
    if (!confirmed()) continue;
    const int32_t before_page = entry_previous(g_state.page[0]);
    int32_t first = fetch_long(history_field::kFirstEntry, employees());
    int32_t last = fetch_long(history_field::kLastEntry, employees());
    unlink_entry(g_state.page[line - 1], &first, &last);
    write_employee(first, last);
    g_state.page[kPageLines - 1] = before_page;
    show_next_page();
  }
}

void view_entries() {
  std::memset(g_state.entry, 0, sizeof g_state.entry);
  for (;;) {
    if (look_up_employee(false) == kBackedOut) {
      blank_dialog();
      return;
    }
    first_page();
    choose_line(true);
  }
}

}  // namespace

EmployeeHistoryState& employee_history_state() { return g_state; }

int16_t history_handle(int16_t file_number) {
  for (int i = 0; i < kHistoryFileCount; ++i) {
    if (kProgramFiles[i] == file_number) return g_state.handles[i];
  }
  return -1;
}

int16_t run_employee_history() {
  g_state = EmployeeHistoryState{};
  set_identity();
  start_program();
  load_screen_formats();
  draw_header(kHeaderFull);
  paint_screen(1);
  for (int i = 0; i < kHistoryFileCount; ++i) {
    g_state.files[i] = FileListEntry{kProgramFiles[i], 0, 0, &g_state.handles[i]};
  }
  g_state.files[kHistoryFileCount] = FileListEntry{};
  open_files(kModuleCode, program_identity().company_code, g_state.files);

  g_state.sure = false;
  toggle_sure();
  g_state.lookup_key = 1;
  bind_print_parameters();

  for (;;) {
    g_state.position = 0;
    switch (menu_select(g_items, kItemCount, kQuitToModuleMenu)) {
      case 1:
        add_change(Mode::kAdd);
        break;
      case 2:
        add_change(Mode::kChange);
        break;
      case 3: {
        const int16_t code = check_program_authorization(kModuleCode, program_identity().company_code,
                                                 kDeleteAuthorization);
        report_message(kSite, code, nullptr);
        if (code == 0) delete_entries();
        break;
      }
      case 4:
        view_entries();
        break;
      case 5:
        print_history();
        break;
      case 6:
        toggle_sure();
        break;
      default:
        break;
    }
  }
}
