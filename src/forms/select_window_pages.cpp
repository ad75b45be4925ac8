// The pages of the select window: filling seven lines forward from where the
// last page ended or backward from line 1, both wrapping round the list
// once, drawing the lines with their descriptive field, and the mark of the
// current line.
#include <cstring>

#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/key_table.h"
#include "forms/select_window_internal.h"
#include "system/format.h"
#include "system/screen.h"

namespace {

// A record that holds data and that no other station holds: the lock is
// taken only for the moment of the test.
bool record_listed(const SelectList& list, int32_t record) {
  if (lock_record(record, list.data) != 0) return false;
  const int16_t in_use = record_in_use(record, list.data);
  unlock_record(record, list.data);
  return in_use == record_status::kRecordInUse;
}

// The key buffer counts as blank when its fields hold nothing but spaces or
// zero bytes: the start of the list.
bool key_blank(const SelectList& list) {
  const int text = list.key_length - 4;
  for (int i = 0; i < text; ++i) {
    if (list.key[i] != 0 && list.key[i] != ' ') return false;
  }
  return true;
}

void clear_key(SelectList& list) { std::memset(list.key, 0, sizeof list.key); }

// The key after the key buffer, which it replaces; the record number, or 0
// or below when there is none.
int32_t next_key(SelectList& list) {
  uint8_t found[kMaxKeyLength];
  std::memcpy(found, list.key, sizeof found);
  const int32_t record = find_key(std::span<uint8_t>(found, sizeof found), list.key_length,
                                  kFindAfter, list.index);
  if (record > 0) std::memcpy(list.key, found, sizeof found);
  return record;
}

// The key before key (replaced on success); the record number, or 0 or
// below at the start of the list.
int32_t previous_key(const SelectList& list, uint8_t* key) {
  uint8_t found[kMaxKeyLength];
  std::memcpy(found, key, sizeof found);
  const int32_t record = find_key(std::span<uint8_t>(found, sizeof found), list.key_length,
                                  kFindBefore, list.index);
  if (record > 0) std::memcpy(key, found, sizeof found);
  return record;
}

void give_line(SelectList& list, int line, int32_t record) {
  uint8_t* buffer = select_line(list, line);
  std::memset(buffer, 0, static_cast<size_t>(list.line_size));
  if (list.by_record) {
    format_to_buffer(std::span<uint8_t>(buffer, static_cast<size_t>(list.line_size)), "%-*ld",
                     list.width, record);
  } else {
    std::memcpy(buffer, list.key, static_cast<size_t>(list.key_length));
  }
  list.records[line] = record;
  list.filled = static_cast<int16_t>(line);
}

// The line showing the key value (key lists) or the record (record-number
// lists) given, 0 when none does.
int16_t line_holding(SelectList& list, const uint8_t* key, int32_t record) {
  for (int line = 1; line <= list.filled; ++line) {
    if (list.by_record ? list.records[line] == record
                       : std::memcmp(select_line(list, line), key,
                                     static_cast<size_t>(list.key_length)) == 0) {
      return static_cast<int16_t>(line);
    }
  }
  return 0;
}

// Any key the operator typed that the key loop has not read yet.
bool key_typed() {
  if (replay_pending()) return true;
  if (key_pushed_back()) return true;
  return get_key(-1) != 0;
}

// A program variable's value as fetch_field leaves it, in the machine's
// order (the bytes need not be aligned for the type).
template <class T>
T value_as(const uint8_t* bytes) {
  T v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// The descriptive field's text as the line shows it. A field that is not
// text is written as its value, so that its stored bytes never reach the
// screen raw.
void description_text(const SelectList& list, char* text, int capacity) {
  uint8_t value[kSearchTextSize * 4] = {};
  std::span<char> out(text, static_cast<size_t>(capacity));
  text[0] = 0;
  if (fetch_field(kDataRecordType, list.description, value, list.data) != 0) return;
  switch (list.description_type) {
    case kStoreDouble:
    case kStoreFixed:
      format_to_buffer(out, "%.2lf", value_as<double>(value));
      return;
    case kStoreShort:
      format_to_buffer(out, "%d", value_as<int16_t>(value));
      return;
    case kStoreLong:
      format_to_buffer(out, "%ld", value_as<int32_t>(value));
      return;
    case kStoreDate:
      format_to_buffer(out, "%s", format_date(value_as<int32_t>(value)));
      return;
    default:
      format_to_buffer(out, "%s", reinterpret_cast<const char*>(value));
      return;
  }
}

}  // namespace

uint8_t* select_line(SelectList& list, int line) {
  return list.lines + static_cast<size_t>(line - 1) * static_cast<size_t>(list.line_size);
}

void select_line_text(SelectList& list, int line, char* text, int capacity) {
  int length = list.width;
  if (!list.by_record && length > list.key_length - 4) length = list.key_length - 4;
  if (length > capacity - 1) length = capacity - 1;
  if (length < 0) length = 0;
  const uint8_t* buffer = select_line(list, line);
  int n = 0;
  while (n < length && buffer[n] != 0) {
    text[n] = static_cast<char>(buffer[n]);
    ++n;
  }
  text[n] = 0;
}

void fill_page_forward(SelectList& list, const uint8_t* current_key, int32_t current_record) {
  std::memset(list.records, 0, sizeof list.records);
  if (list.lines != nullptr) {
    std::memset(list.lines, 0, static_cast<size_t>(list.line_size) * kSelectLines);
  }
  list.filled = 0;
  list.drawn = false;

  // The list wraps round once, from a page that did not start at the
  // beginning: a file with nothing to show ends the fill after one pass.
  const bool started_blank = list.by_record ? list.position == 0 : key_blank(list);
  bool wrapped = false;
  int line = 1;
  while (line <= kSelectLines) {
    int32_t record;
    if (list.by_record) {
      record = list.position + 1;
      if (record > list.highest || record <= 0) {
        if (line == 1 && !started_blank && !wrapped) {
          list.position = 0;
          wrapped = true;
          continue;
        }
        break;
      }
      list.position = record;
    } else {
      record = next_key(list);
      if (record <= 0) {
        if (line == 1 && !started_blank && !wrapped) {
          clear_key(list);
          wrapped = true;
          continue;
        }
        std::memset(list.key, 0xFF, sizeof list.key);
        break;
      }
    }
    if (!record_listed(list, record)) continue;
    give_line(list, line, record);
    ++line;
  }

  const int16_t held = (current_key != nullptr || current_record != 0)
                           ? line_holding(list, current_key, current_record)
                           : 0;
  list.current = held != 0 ? held : (list.filled > 0 ? list.filled : 1);
  draw_lines(list);
}

void fill_page_backward(SelectList& list) {
  if (list.filled == 0) {
    fill_page_forward(list);
    return;
  }
  // Up to eight steps back from line 1: the page then ends with the entry
  // just before the old line 1. With none before line 1 at all, the steps
  // start from the end of the list (the last page).
  constexpr int kSteps = kSelectLines + 1;
  uint8_t first_back[kMaxKeyLength] = {};
  int32_t first_back_record = 0;
  int steps = 0;

  if (list.by_record) {
    int32_t at = list.records[1];
    for (int pass = 0; pass < 2 && steps == 0; ++pass) {
      if (pass == 1) at = list.highest + 1;
      for (int32_t r = at - 1; r >= 1 && steps < kSteps; --r) {
        if (record_in_use(r, list.data) != record_status::kRecordInUse) continue;
        if (steps == 0) first_back_record = r;
        ++steps;
        at = r;
      }
    }
    list.position = steps == kSteps ? at : 0;
  } else {
    uint8_t key[kMaxKeyLength] = {};
    std::memcpy(key, select_line(list, 1), static_cast<size_t>(list.key_length));
    for (int pass = 0; pass < 2 && steps == 0; ++pass) {
      if (pass == 1) {
        // Past every key: fields of 0xFF and the highest record number, so
        // that also keys of binary fields lie below it.
        std::memset(key, 0xFF, sizeof key);
      }
      while (steps < kSteps && previous_key(list, key) > 0) {
        if (steps == 0) std::memcpy(first_back, key, sizeof first_back);
        ++steps;
      }
    }
    if (steps == kSteps) {
      std::memcpy(list.key, key, sizeof list.key);
    } else {
      clear_key(list);
    }
  }
  if (steps == 0) {
    fill_page_forward(list);
    return;
  }
  fill_page_forward(list, list.by_record ? nullptr : first_back, first_back_record);
}

void draw_lines(SelectList& list) {
  const int16_t w = list.window_width;
  const int16_t description_column = static_cast<int16_t>(w - list.shown_length - 1);
  const int16_t bar_column = static_cast<int16_t>(list.shown_width + 2);
  const int16_t rest = static_cast<int16_t>(w - 3 - list.shown_width);
  for (int line = 1; line <= list.filled; ++line) {
    if (key_typed()) return;
    int32_t record = list.records[line];
    if (record_io(kDataRecordType, &record, list.data, kModeGetNoWait) != 0) {
      clear_fields(kDataRecordType, list.data);
    }
    char description[kSearchTextSize * 4];
    description_text(list, description, sizeof description);
    char text[kSearchTextSize];
    select_line_text(list, line, text, sizeof text);
    const int16_t row = static_cast<int16_t>(line);
    print_at(row, 2, kSelectFlags, "%-*.*s%*s", list.shown_width, list.shown_width, text, rest, "");
    print_at(row, bar_column, kSelectFlags, "%c", list.vertical);
    print_at(row, description_column, kSelectFlags, "%-*.*s", list.shown_length,
             list.shown_length, description);
  }
  for (int line = list.filled + 1; line <= kSelectLines; ++line) {
    const int16_t row = static_cast<int16_t>(line);
    print_at(row, 2, kSelectFlags, "%*s", static_cast<int16_t>(w - 3), "");
    print_at(row, bar_column, kSelectFlags, "%c", list.vertical);
  }
  list.drawn = true;
}

void mark_line(const SelectList& list, int line, bool marked) {
  if (line < 1 || line > list.filled) return;
  const int16_t flags = marked ? kSelectMarkFlags : kSelectFlags;
  const int16_t row = static_cast<int16_t>(line);
  const int16_t w = list.window_width;
  redraw_region(row, 2, row, static_cast<int16_t>(list.shown_width + 1), flags);
  redraw_region(row, static_cast<int16_t>(w - list.shown_length - 1), row,
                static_cast<int16_t>(w - 2), flags);
}
