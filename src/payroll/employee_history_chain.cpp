// Employee History: the doubly linked chain of an employee's history
// entries, kept in ascending date order, and the entry list that pages
// through it.
#include <cstring>

#include "datafiles/record_file.h"
#include "datafiles/record_wait.h"
#include "payroll/employee_history_internal.h"

namespace {

constexpr int16_t kData = kDataRecordType;

// Reads record, sets one link field and writes it back.
void relink(int32_t record, uint16_t field, int32_t value) {
  int32_t number = record;
  if (record_io(kData, &number, history_file(), kModeGet) != 0) return;
  store_long(field, value, history_file());
  number = record;
  record_io(kData, &number, history_file(), kModePut);
}

// The same under the record's lock, waited for: the neighbour of an entry
// being taken out may be in another station's hands for a moment. The wait
// pauses between attempts and gives up on any code but 6 (a bad handle
// would never be granted the lock).
void relink_locked(int32_t record, uint16_t field, int32_t value) {
  if (lock_record_waiting(record, history_file()) != 0) return;
  relink(record, field, value);
  unlock_record(record, history_file());
}

}  // namespace

int32_t fetch_long(uint16_t field, int16_t handle) {
  int32_t value = 0;
  fetch_value(kData, field, &value, sizeof value, handle);
  return value;
}

void store_long(uint16_t field, int32_t value, int16_t handle) {
  store_value(kData, field, &value, sizeof value, handle);
}

int16_t read_history(int32_t record) {
  int32_t number = record;
  return record_io(kData, &number, history_file(), kModeGet);
}

int32_t entry_date(int32_t record) {
  const EmployeeHistoryState& state = employee_history_state();
  if (record != 0 && record == state.changed) return state.changed_date;
  if (read_history(record) != 0) return 0;
  return fetch_long(history_field::kDate, history_file());
}

int32_t entry_previous(int32_t record) {
  const EmployeeHistoryState& state = employee_history_state();
  if (record != 0 && record == state.changed) return state.changed_previous;
  if (read_history(record) != 0) return 0;
  return fetch_long(history_field::kPrevious, history_file());
}

int16_t unlink_entry(int32_t record, int32_t* first, int32_t* last) {
  int32_t number = record;
  int16_t result = record_io(kData, &number, history_file(), kModeGet);
  if (result != 0) return result;
  const int32_t next = fetch_long(history_field::kNext, history_file());
  const int32_t previous = fetch_long(history_field::kPrevious, history_file());
  number = record;
  result = record_io(kData, &number, history_file(), kModeDelete);
  if (result != 0) return result;
  if (previous != 0) {
    relink_locked(previous, history_field::kNext, next);
  } else {
    *first = next;
  }
  if (next != 0) {
    relink_locked(next, history_field::kPrevious, previous);
  } else {
    *last = previous;
  }
  return 0;
}

int16_t insert_entry(int32_t day, const char* description, int32_t* first, int32_t* last,
                     int32_t* added) {
  const EmployeeHistoryState& state = employee_history_state();
  // Walk back from the last entry past every later date: an entry of a
  // date already present goes after all entries of that date.
  int32_t after = *last;
  while (after != 0) {
    const int16_t code = read_history(after);
    if (code != 0) return code;
    if (fetch_long(history_field::kDate, history_file()) <= day) break;
    after = fetch_long(history_field::kPrevious, history_file());
  }

  clear_fields(kData, history_file());
  store_long(history_field::kDate, day, history_file());
  store_value(kData, history_field::kDescription, description,
              strnlen(description, kFieldValueRoom - 1), history_file());
  store_long(history_field::kOwner, state.employee, history_file());
  int32_t record = 0;
  const int16_t result = record_io(kData, &record, history_file(), kModeAdd);
  if (result != 0) return result;
  *added = record;

  if (*first == 0) {
    *first = record;
    *last = record;
  } else if (after == 0) {
    relink(*first, history_field::kPrevious, record);
    relink(record, history_field::kNext, *first);
    *first = record;
  } else {
    int32_t number = after;
    record_io(kData, &number, history_file(), kModeGet);
    const int32_t following = fetch_long(history_field::kNext, history_file());
    store_long(history_field::kNext, record, history_file());
    number = after;
    record_io(kData, &number, history_file(), kModePut);
    number = record;
    record_io(kData, &number, history_file(), kModeGet);
    store_long(history_field::kPrevious, after, history_file());
    store_long(history_field::kNext, following, history_file());
    number = record;
    record_io(kData, &number, history_file(), kModePut);
    if (following == 0) {
      *last = record;
    } else {
      relink(following, history_field::kPrevious, record);
    }
  }
  return 0;
}

void show_next_page() {
  EmployeeHistoryState& state = employee_history_state();
  int32_t start = 0;
  if (state.page[kPageLines - 1] != 0 && read_history(state.page[kPageLines - 1]) == 0) {
    start = fetch_long(history_field::kNext, history_file());
  }
  if (start == 0) start = fetch_long(history_field::kFirstEntry, employee_file());
  int32_t record = start;
  for (int i = 0; i < kPageLines; ++i) {
    state.page[i] = record;
    if (record != 0) {
      record = read_history(record) == 0 ? fetch_long(history_field::kNext, history_file()) : 0;
    }
  }
  for (int16_t line = 1; line <= kPageLines; ++line) {
    if (state.page[line - 1] != 0 && read_history(state.page[line - 1]) == 0) {
      show_fields(history_screen::kEntryList, line);
    } else {
      blank_fields(history_screen::kEntryList, line);
    }
  }
}

void place_list(int32_t record) {
  EmployeeHistoryState& state = employee_history_state();
  int32_t* slot8 = &state.page[kPageLines - 1];
  if (state.page[0] == 0) {
    *slot8 = 0;
    show_next_page();
    return;
  }
  // The entry just stored is read as it now stands; the lines of the page
  // as they were shown. A Change may have been given back the very record
  // it took out of the chain, so one number can name both.
  int32_t day = 0;
  int32_t previous = 0;
  if (read_history(record) == 0) {
    day = fetch_long(history_field::kDate, history_file());
    previous = fetch_long(history_field::kPrevious, history_file());
  }
  bool from_record = day < entry_date(state.page[0]);
  if (!from_record && *slot8 != 0) from_record = day >= entry_date(*slot8);
  *slot8 = from_record ? previous : entry_previous(state.page[0]);
  show_next_page();
}
