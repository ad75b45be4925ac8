// The select window of a field: the checks of its kind-6 entry, opening the
// window over a saved record buffer, the key loop (moving, paging, typed
// search, taking an entry) and closing.
#include "forms/select_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "datafiles/definitions.h"
#include "datafiles/key_index.h"
#include "datafiles/record_file.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "forms/screen_formats.h"
#include "forms/select_window_internal.h"
#include "forms/windows.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/heap.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

constexpr int16_t kSiteSelect = 152;
constexpr int16_t kMessageNoSelectEntry = 36;
constexpr int16_t kMessageNoSuchField = 35;
constexpr int16_t kMessageNoWindow = 84;
constexpr int16_t kProbe = 0;

// Window geometry.
constexpr int16_t kWindowTop = 5;
constexpr int16_t kWindowRows = 11;
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kMinimumWidth = 33;
// The widest window that keeps its frame on the screen when centred.
constexpr int16_t kMaximumWidth = 78;
constexpr int16_t kRuleRow = 8;
constexpr int16_t kKeysRow = 9;
constexpr int16_t kSearchRow = 10;
constexpr int16_t kSearchColumn = 9;
constexpr int16_t kEmptyRow = 4;


// What a kind-6 entry and its files give, once checked.
struct SelectSource {
  ScreenEntry* entry = nullptr;
  int16_t data = -1;
  int16_t index = -1;
  int16_t key_field = 0;
  uint16_t description = 0;
};

ScreenEntry* find_select_entry(ScreenEntry* field) {
  for (ScreenEntry* e = field; e->screen() == field->screen() && e->screen() != kTerminatorScreen;
       ++e) {
    if (e->kind() == kEntrySelect && e->row() == field->row() && e->column() == field->column()) {
      return e;
    }
  }
  return nullptr;
}

const char* module_of(const ScreenEntry& entry) {
  return reinterpret_cast<const char*>(entry.bytes + select_entry::kModuleCode);
}

// The handle of file number of the select entry's module; -1 with message
// 12 (mode 1) when it is not open, or is open without a record buffer where
// one is needed.
int16_t select_file(const ScreenEntry& entry, uint8_t number, bool needs_buffer, int16_t mode) {
  int16_t handle = number != 0 ? find_open_file(module_of(entry), "00", number) : -1;
  if (handle >= 0 && needs_buffer) {
    const FieldEntry* first = find_field_entry(0, 0, handle);
    if (first == nullptr || field_bytes(*first) == nullptr) handle = -1;
  }
  if (handle < 0 && mode != kProbe) {
    char name[24];
    format_to_buffer(name, "%s%s%02d.DAT", module_of(entry), program_identity().company_code,
                     number);
    report_message(kSiteSelect, kMessageFileNotOpen, name);
  }
  return handle;
}

bool field_exists(const SelectSource& source, uint16_t wanted, int16_t mode) {
  if (find_field_entry(kDataRecordType, wanted, source.data) != nullptr) return true;
  if (mode != kProbe) {
    char text[8];
    format_to_buffer(text, "%d", wanted);
    report_message(kSiteSelect, kMessageNoSuchField, text);
  }
  return false;
}

// The checks of both modes: 0 with source filled, or 45.
int16_t check_select(ScreenEntry* field, int16_t mode, SelectSource* source) {
  if (field == nullptr) return kBackedOut;
  ScreenEntry* entry = find_select_entry(field);
  if (entry == nullptr) {
    if (mode != kProbe) report_message(kSiteSelect, kMessageNoSelectEntry, "");
    return kBackedOut;
  }
  uint8_t* module = entry->bytes + select_entry::kModuleCode;
  module[select_entry::kModuleSize - 1] = 0;
  if (is_blank_text(reinterpret_cast<const char*>(module)) != 0) {
    std::memcpy(module, field->bytes + screen_entry::kModuleCode, select_entry::kModuleSize - 1);
    module[select_entry::kModuleSize - 1] = 0;
  }
  source->entry = entry;
  source->data = select_file(*entry, entry->bytes[select_entry::kDataFile], true, mode);
  if (source->data < 0) return kBackedOut;
  const uint8_t index_number = entry->bytes[select_entry::kIndexFile];
  if (index_number != 0) {
    source->index = select_file(*entry, index_number, false, mode);
    if (source->index < 0) return kBackedOut;
  }
  source->description = get_be16(entry->bytes + select_entry::kDescription);
  if (!field_exists(*source, source->description, mode)) return kBackedOut;
  source->key_field = get_be16s(entry->bytes + select_entry::kKeyField);
  const uint16_t key_field = static_cast<uint16_t>(std::abs(static_cast<int>(source->key_field)));
  if (key_field != 0 && !field_exists(*source, key_field, mode)) return kBackedOut;
  return 0;
}

// The data file's record buffer (its whole heap block, the old-value area
// included) and the changed flags of its field list: the list reads its
// records through the same buffer, and a get resets the flags, which the
// program's next put needs as they were.
struct SavedRecord {
  uint8_t* buffer = nullptr;
  uint16_t size = 0;
  FieldEntry* fields = nullptr;
  int field_count = 0;
  uint8_t* copy = nullptr;
};

bool save_record(int16_t data, SavedRecord* saved) {
  const OpenFileEntry* file = open_file_entry(data);
  FieldEntry* fields = field_list(*file);
  saved->fields = fields;
  saved->buffer = field_bytes(*field_entry_in_list(fields, 0, 0));
  saved->size = heap_size(saved->buffer);
  if (saved->size < file->record_length) saved->size = file->record_length;
  saved->field_count = 0;
  while (!is_end_entry(fields[saved->field_count])) ++saved->field_count;
  const int total = saved->size + saved->field_count;
  if (total > kHeapLargestBlock) return false;
  saved->copy = static_cast<uint8_t*>(heap_alloc(static_cast<uint16_t>(total)));
  if (saved->copy == nullptr) return false;
  std::memcpy(saved->copy, saved->buffer, saved->size);
  for (int i = 0; i < saved->field_count; ++i) {
    saved->copy[saved->size + i] = static_cast<uint8_t>(saved->fields[i].changed);
  }
  return true;
}

void restore_record(SavedRecord* saved) {
  if (saved->copy == nullptr) return;
  std::memcpy(saved->buffer, saved->copy, saved->size);
  for (int i = 0; i < saved->field_count; ++i) {
    saved->fields[i].changed = static_cast<char>(saved->copy[saved->size + i]);
  }
  heap_free(saved->copy);
  saved->copy = nullptr;
}

// The highest record number of a record-number list: field 3 of the
// control record, in whatever integer form the definitions give it.
bool read_highest_record(SelectList& list) {
  constexpr uint16_t kHighestField = 3;
  int32_t zero = 0;
  if (record_io(kControlRecordType, &zero, list.data, kModeGetNoWait) != 0) return false;
  const FieldEntry* field = find_field_entry(kControlRecordType, kHighestField, list.data);
  uint8_t value[260] = {};
  if (fetch_field(kControlRecordType, kHighestField, value, list.data) != 0) return false;
  switch (field->storage_type) {
    case kStoreShort: {
      int16_t v;
      std::memcpy(&v, value, sizeof v);
      list.highest = v;
      return true;
    }
    case kStoreLong:
    case kStoreDate: {
      std::memcpy(&list.highest, value, sizeof list.highest);
      return true;
    }
    case kStoreDouble:
    case kStoreFixed: {
      double v;
      std::memcpy(&v, value, sizeof v);
      list.highest = v > 2147483647.0 ? 2147483647 : v < 0 ? 0 : static_cast<int32_t>(v);
      return true;
    }
    default:
      // Raw bytes: a big-endian number, as the record header keeps it.
      list.highest = field->length >= 4 ? get_be32s(value) : 0;
      return true;
  }
}

// The record number typed or given in text, 0 for none; large numbers
// stay at the largest record number.
int32_t record_number_of(const char* text) {
  while (*text == ' ') ++text;
  int64_t n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = n * 10 + (*text - '0');
    if (n > 2147483647) n = 2147483647;
  }
  return static_cast<int32_t>(n);
}

// The key buffer starts at text: right-justified in the field width when
// the key text is, the rest of it zero.
void key_from_text(SelectList& list, const char* text) {
  std::memset(list.key, 0, sizeof list.key);
  char justified[kSearchTextSize * 2];
  if (list.right_justified) {
    format_to_buffer(justified, "%*s", list.width, text);
  } else {
    format_to_buffer(justified, "%s", text);
  }
  const size_t length = std::strlen(justified);
  std::memcpy(list.key, justified,
              length < static_cast<size_t>(list.key_length) ? length
                                                            : static_cast<size_t>(list.key_length));
}

void show_search(const SelectList& list) {
  print_at(kSearchRow, kSearchColumn, kSelectFlags, "%-*.*s", list.shown_width, list.shown_width,
           list.search);
}

// The search text shows the current line's key.
void search_shows_current(SelectList& list) {
  list.typed_count = 0;
  list.typed[0] = 0;
  if (list.filled == 0) {
    list.search[0] = 0;
    return;
  }
  select_line_text(list, list.current, list.search, sizeof list.search);
}

// The list again from the text typed (or shown).
void search_again(SelectList& list) {
  mark_line(list, list.current, false);
  if (list.by_record) {
    const int32_t n = record_number_of(list.search);
    list.position = n - 1 < 0 ? 0 : n - 1;
  } else {
    key_from_text(list, list.search);
  }
  fill_page_forward(list);
  list.current = 1;
  if (list.drawn) mark_line(list, list.current, true);
}

void draw_frame_rows(const SelectList& list) {
  const int16_t w = list.window_width;
  print_at(kRuleRow, 1, kSelectFlags, "%*r", static_cast<int16_t>(w - 1),
           station_byte(station::kHorizontalLine));
  print_at(kKeysRow, 2, kSelectFlags, "Up/Dn");
  print_at(kKeysRow, static_cast<int16_t>(w / 2 - 7), kSelectFlags, "<RTN>=Select");
  print_at(kKeysRow, static_cast<int16_t>(w - 11), kSelectFlags, "<ESC>=Quit");
  print_at(kSearchRow, 2, kSelectFlags, "Select:");
}

// The start of the list from the text the field holds.
void start_from_text(SelectList& list, const char* text) {
  if (is_blank_text(text) != 0) return;
  if (list.by_record) {
    const int32_t n = record_number_of(text);
    if (n != 0 && record_in_use(n, list.data) == record_status::kRecordInUse) list.position = n - 1;
    return;
  }
  key_from_text(list, text);
  uint8_t probe[kMaxKeyLength];
  std::memcpy(probe, list.key, sizeof probe);
  if (find_key(std::span<uint8_t>(probe, sizeof probe), list.key_length, kFindAfter, list.index) <=
      0) {
    std::memset(list.key, 0, sizeof list.key);
  }
}

// The key loop of an open window: 0 with the key text taken into text, or
// 45 when the operator quits.
int16_t run_select(SelectList& list, std::span<char> text) {
  for (;;) {
    show_search(list);
    if (!list.drawn) {
      draw_lines(list);
      if (list.drawn) mark_line(list, list.current, true);
    }
    const int16_t key = edit_line(kSearchRow, static_cast<int16_t>(kSearchColumn + list.typed_count),
                                  static_cast<int16_t>(kSelectFlags | 1), 0, {});
    switch (key) {
      case kKeyTab:
      case kKeyEsc:
        return kBackedOut;
      case kKeyEnter:
      case '\n': {
        if (list.filled == 0) break;  // nothing listed to take
        char taken[kSearchTextSize];
        select_line_text(list, list.current, taken, sizeof taken);
        const char* start = taken;
        if (list.right_justified) {
          while (*start == ' ') ++start;
        }
        if (!text.empty()) format_to_buffer(text, "%s", start);
        return 0;
      }
      case kKeyDown:
        if (list.current >= kSelectLines || list.current >= list.filled) {
          fill_page_forward(list);
          list.current = 1;
        } else {
          mark_line(list, list.current, false);
          ++list.current;
        }
        break;
      case kKeyUp:
        if (list.current <= 1) {
          fill_page_backward(list);
        } else {
          mark_line(list, list.current, false);
          --list.current;
        }
        break;
      case kKeyLeft:
      case kKeyRight:
        break;
      case kKeyCtrlZ:
        navigation_prompt(1);
        continue;
      case kKeyF1:
        show_help(0, 0, help_kind::kSelectWindow, 0);
        continue;
      case kKeyBackspace:
      case kKeyDelete:
        if (list.typed_count == 0) continue;
        list.typed[--list.typed_count] = 0;
        if (list.typed_count == 0) {
          select_line_text(list, list.current, list.search, sizeof list.search);
        } else {
          std::memcpy(list.search, list.typed, sizeof list.search);
        }
        search_again(list);
        continue;
      default:
        if (key < 32 || key > 126 || list.typed_count >= list.width ||
            list.typed_count >= kSearchTextSize - 1)
          continue;
        if (list.by_record && !is_digit(key)) continue;
        list.typed[list.typed_count++] = static_cast<char>(key);
        list.typed[list.typed_count] = 0;
        std::memcpy(list.search, list.typed, sizeof list.search);
        search_again(list);
        continue;
    }
    // Up, Down, Left and Right: the mark and the search text follow the
    // current line; what was typed is dropped.
    if (list.drawn) mark_line(list, list.current, true);
    search_shows_current(list);
  }
}

}  // namespace

int16_t select_window(ScreenEntry* entry, std::span<char> text, int16_t mode) {
  SelectSource source;
  if (check_select(entry, mode, &source) != 0) return kBackedOut;
  if (mode == kProbe) return 0;

  SelectList list;
  list.data = source.data;
  list.by_record = source.index < 0 || source.key_field == 0;
  list.index = list.by_record ? -1 : source.index;
  list.right_justified = source.entry->bytes[select_entry::kJustify] == 'R';
  list.description = source.description;
  const FieldEntry* description = find_field_entry(kDataRecordType, source.description, list.data);
  list.description_type = description->storage_type;
  list.width = entry->bytes[screen_entry::kWidth];
  if (list.width > kEditTextLimit) list.width = kEditTextLimit;
  list.vertical = station_byte(station::kVerticalLine);

  SavedRecord saved;
  if (!save_record(list.data, &saved)) {
    report_message(kSiteSelect, kMessageNoWindow, "");
    return kBackedOut;
  }
  if (list.by_record && !read_highest_record(list)) {
    restore_record(&saved);
    return kBackedOut;
  }

  // W: room for the key text, the bar and the descriptive text; a window
  // wider than the screen keeps its frame on it and cuts the texts.
  const int16_t length = description->length;
  int16_t w = kMinimumWidth;
  if (length + list.width + 4 > w) w = static_cast<int16_t>(length + list.width + 4);
  if (list.width + 9 > w) w = static_cast<int16_t>(list.width + 9);
  if (w > kMaximumWidth) w = kMaximumWidth;
  list.window_width = w;
  list.shown_width = list.width + 9 > w ? static_cast<int16_t>(w - 9) : list.width;
  list.shown_length = length + list.shown_width + 4 > w
                          ? static_cast<int16_t>(w - list.shown_width - 4)
                          : length;

  if (list.by_record) {
    list.key_length = list.width;
  } else {
    uint8_t probe[kMaxKeyLength];
    int16_t key_length = 0;
    if (make_key(std::span<uint8_t>(probe, sizeof probe), 0, list.data, list.index, &key_length) !=
            0 ||
        key_length < 4) {
      restore_record(&saved);
      return kBackedOut;
    }
    list.key_length = key_length;
  }
  list.line_size = list.key_length + 5;
  const int lines_size = list.line_size * kSelectLines;
  if (lines_size <= kHeapLargestBlock) {
    list.lines = static_cast<uint8_t*>(heap_alloc(static_cast<uint16_t>(lines_size)));
  }
  if (list.lines == nullptr ||
      open_window(kWindowTop, static_cast<int16_t>(kCentreColumn - w / 2), kWindowRows, w,
                  kSelectFlags) != 0) {
    report_message(kSiteSelect, kMessageNoWindow, "");
    heap_free(list.lines);
    restore_record(&saved);
    return kBackedOut;
  }
  std::memset(list.lines, 0, static_cast<size_t>(lines_size));

  draw_frame_rows(list);
  char start[kSearchTextSize] = {};
  if (!text.empty()) {
    const size_t n = std::min(text.size(), sizeof start - 1);
    for (size_t i = 0; i < n && text[i] != 0; ++i) start[i] = text[i];
  }
  start_from_text(list, start);
  fill_page_forward(list);

  int16_t result = kBackedOut;
  if (list.filled == 0) {
    print_at(kEmptyRow, static_cast<int16_t>(w / 2 - 9), 2, "No Data To Display");
    edit_line(kSearchRow, kSearchColumn, static_cast<int16_t>(kSelectFlags | 1), 0, {});
  } else {
    list.current = 1;
    if (list.drawn) mark_line(list, list.current, true);
    search_shows_current(list);
    result = run_select(list, text);
  }

  heap_free(list.lines);
  restore_record(&saved);
  close_window();
  return result;
}
