// The line editor.
#include "forms/line_editor.h"
#include "forms/line_editor_internal.h"

#include <cstring>

#include "datafiles/byte_helpers.h"
#include "forms/calculator.h"
#include "forms/key_table.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

LineEditorState g_line_editor_state;

// Screen places of the frame's bottom line (row 21).
constexpr int16_t kFrameRow = 21;
constexpr int16_t kLookUpColumn = 17;
constexpr int16_t kLookUpLabelWidth = 10;  // "F6=Look-Up"
constexpr int16_t kModeColumn = 72;
// The mode indicator sits this far left of a window's last column.
constexpr int16_t kModeWindowInset = 7;

constexpr int16_t kFrameFlags = 4;
constexpr int16_t kEditingFlag = 8;
constexpr int16_t kAttributeBits = 0x3F;
constexpr int kBell = 7;

// One call of edit_line.
struct Edit {
  int16_t row = 0;
  int16_t column = 0;
  int16_t flags = 0;       // the caller's attribute flags (low 6 bits)
  int16_t edit_flags = 0;  // flags | 8, while editing
  bool capitals = false;
  bool cut_at_cursor = false;
  bool look_up = false;
  bool insert = false;
  int length = 0;          // field length, 0 to 80
  char work[kEditTextLimit + 1] = {};
  char start[kEditTextLimit + 1] = {};  // the work text the edit began with
  int cursor = 0;

  int text_length() const { return static_cast<int>(std::strlen(work)); }
};

uint8_t fill_char() { return station_byte(station::kFillChar); }

// Fill characters in attribute 8 over count places from position of the field.
void show_fill(const Edit& e, int position, int count) {
  if (count <= 0) return;
  print_at(e.row, static_cast<int16_t>(e.column + position), kEditingFlag, "%*r", count, fill_char());
}

// The work text from position to its end, and fill characters after it to
// the end of the field.
void show_work_from(const Edit& e, int position) {
  const int end = e.text_length();
  if (position < end) {
    print_at(e.row, static_cast<int16_t>(e.column + position), e.edit_flags, "%s", e.work + position);
  }
  show_fill(e, end > position ? end : position, e.length - (end > position ? end : position));
}

// "Chg" or "Ins": on the frame's bottom line, or inside an open window at
// its last row.
void show_mode(bool insert) {
  int16_t row = kFrameRow;
  int16_t column = kModeColumn;
  const int16_t level = window_level();
  if (level > 0 && level < kWindowLevels) {
    const WindowEntry& window = open_window_entry();
    row = window.last_row;
    column = static_cast<int16_t>(window.last_column - kModeWindowInset);
  }
  print_at(row, column, kFrameFlags, insert ? "Ins" : "Chg");
}

void wipe_look_up_label() {
  print_at(kFrameRow, kLookUpColumn, kFrameFlags, "%*r", kLookUpLabelWidth,
           station_byte(station::kHorizontalLine));
}

// Copies the first length characters of text (up to its terminator, within
// the buffer) into out.
void copy_field_text(char* out, std::span<const char> text, int length) {
  const size_t available = text.empty() ? 0 : strnlen(text.data(), text.size());
  const size_t n = available < static_cast<size_t>(length) ? available : static_cast<size_t>(length);
  if (n > 0) std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void store_work(const Edit& e, std::span<char> text) {
  if (text.empty()) return;
  const size_t n = std::strlen(e.work);  // never above the field length, which text holds
  std::memcpy(text.data(), e.work, n);
  text[n] = 0;
}

bool starts_jump(const char* s) { return s[0] == ';' || s[0] == '@'; }

// Up, Tab, Enter and Down end the edit here.
int16_t finish_edit(const Edit& e, int16_t result, std::span<char> text) {
  if (message_pending()) {
    set_message_pending(false);
    if (window_level() == 0) clear_line(kMessageRow);
  }
  if (e.look_up) {
    wipe_look_up_label();
    // Up and Tab show the text the caller keeps; Enter and Down stored the
    // work text into it.
    const bool back = result == kBackedOut;
    char kept[kEditTextLimit + 1];
    copy_field_text(kept, text, e.length);
    print_at(e.row, e.column, e.flags, "%-*.*s", e.length, e.length, back ? kept : e.work);
  }
  return result;
}

// F1, F6 with look-up, and any key of a length-0 read end the edit here.
int16_t finish_with_key(const Edit& e, int16_t key, std::span<char> text) {
  if (e.look_up) {
    wipe_look_up_label();
    store_work(e, text);
  }
  return key;
}

// Ctrl-C at the start of the field: the calculator's stored number becomes
// the work text.
void run_calculator(Edit& e) {
  LineEditorState& state = g_line_editor_state;
  if (e.cursor != 0 || state.calculator_active) return;
  char result[kEditTextLimit + 1] = {};
  state.calculator_active = 1;
  calculator(std::span<char>(result, static_cast<size_t>(e.length) + 1), static_cast<int16_t>(e.length));
  state.calculator_active = 0;
  result[e.length] = 0;
  if (is_blank(result)) return;
  std::memcpy(e.work, result, sizeof e.work);
  // The whole field again: a result shorter than the old text must not
  // leave the old text's end showing.
  show_work_from(e, 0);
  e.cursor = e.text_length();
}

void backspace(Edit& e) {
  if (e.cursor == 0) return;
  const int end = e.text_length();
  if (e.cursor == end) {
    e.work[end - 1] = 0;
    show_fill(e, end - 1, 1);
  } else {
    std::memmove(e.work + e.cursor - 1, e.work + e.cursor, static_cast<size_t>(end - e.cursor + 1));
    print_at(e.row, static_cast<int16_t>(e.column + e.cursor - 1), e.edit_flags, "%s",
             e.work + e.cursor - 1);
    show_fill(e, end - 1, 1);
  }
  --e.cursor;
}

void delete_at_cursor(Edit& e) {
  const int end = e.text_length();
  if (e.cursor >= end) return;
  std::memmove(e.work + e.cursor, e.work + e.cursor + 1, static_cast<size_t>(end - e.cursor));
  print_at(e.row, static_cast<int16_t>(e.column + e.cursor), e.edit_flags, "%s", e.work + e.cursor);
  show_fill(e, end - 1, 1);
}

void type_character(Edit& e, int c) {
  if (e.capitals && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  const int end = e.text_length();
  if (!(end < e.length || (!e.insert && e.cursor < e.length))) {
    put_char(kBell);  // the field is full
    return;
  }
  if (e.insert) {
    std::memmove(e.work + e.cursor + 1, e.work + e.cursor, static_cast<size_t>(end - e.cursor + 1));
    e.work[e.cursor] = static_cast<char>(c);
    print_at(e.row, static_cast<int16_t>(e.column + e.cursor), e.edit_flags, "%s", e.work + e.cursor);
  } else {
    e.work[e.cursor] = static_cast<char>(c);
    if (e.cursor == end) e.work[e.cursor + 1] = 0;
    print_at(e.row, static_cast<int16_t>(e.column + e.cursor), e.edit_flags, "%c", c);
  }
  ++e.cursor;
}

// Enter and Down: 0 when the work text went into text, -45 when Down found
// it unchanged.
int16_t accept_work(Edit& e, bool enter, std::span<char> text) {
  if (starts_jump(e.work)) e.work[e.cursor] = 0;
  char current[kEditTextLimit + 1];
  copy_field_text(current, text, e.length);
  if (std::strcmp(current, e.work) != 0) {
    store_work(e, text);
    return 0;
  }
  return enter ? 0 : kEditUnchanged;
}

}  // namespace

LineEditorState& line_editor_state() { return g_line_editor_state; }

int16_t edit_line(int16_t row, int16_t column, int16_t flags, int16_t length, std::span<char> text) {
  Edit e;
  if (row < 0) {
    row = static_cast<int16_t>(-row);
    e.cut_at_cursor = true;
  }
  if (column >= kScreenColumns) {
    column = static_cast<int16_t>(column - kScreenColumns);
    e.look_up = true;
    print_at(kFrameRow, kLookUpColumn, kFrameFlags, "F6=Look-Up");
  }
  e.row = row;
  e.column = column;
  e.flags = static_cast<int16_t>(flags & kAttributeBits);
  e.edit_flags = static_cast<int16_t>(e.flags | kEditingFlag);
  e.capitals = (flags & kEditCapitals) != 0;

  // The field: at most the work text's 80 characters, and never more than
  // text can take back with its terminator.
  int field = length < 0 ? -length : length;
  if (field > kEditTextLimit) field = kEditTextLimit;
  const int room = text.empty() ? 0 : static_cast<int>(text.size()) - 1;
  if (field > room) field = room;
  e.length = field;

  if (e.length != 0) show_mode(false);
  if (length > 0) {
    copy_field_text(e.work, text, e.length);
    print_at(e.row, e.column, e.edit_flags, "%s", e.work);
    show_fill(e, e.text_length(), e.length - e.text_length());
  } else if (length < 0) {
    show_fill(e, 0, e.length);
  }
  std::memcpy(e.start, e.work, sizeof e.start);

  for (;;) {
    // On a full field the cursor stays on its last column.
    const int place = e.length > 0 && e.cursor >= e.length ? e.length - 1 : e.cursor;
    move_cursor(e.row, static_cast<int16_t>(e.column + place));
    set_attribute(e.edit_flags);
    const int16_t key = read_key();

    if (e.length == 0) return finish_with_key(e, key, text);
    if (key == kKeyF1 || (key == kKeyF6 && e.look_up)) return finish_with_key(e, key, text);

    switch (key) {
      case kKeyCtrlC:
        run_calculator(e);
        break;
      case kKeyTab:
        if (e.cursor == 0) return finish_edit(e, kBackedOut, text);
        break;
      case kKeyUp:
        if (!starts_jump(e.work)) store_work(e, text);
        return finish_edit(e, kBackedOut, text);
      case kKeyEnter:
        if ((!e.insert && e.cursor != 0) || e.cut_at_cursor) e.work[e.cursor] = 0;
        return finish_edit(e, accept_work(e, true, text), text);
      case kKeyDown:
        return finish_edit(e, accept_work(e, false, text), text);
      case kKeyCtrlZ:
        if (e.cursor == 0) navigation_prompt(1);
        break;
      case kKeyLeft:
        if (e.cursor > 0) --e.cursor;
        break;
      case kKeyRight:
        if (e.cursor < e.text_length() && e.cursor < e.length) ++e.cursor;
        break;
      case kKeyF7:
        for (int i = e.cursor; i < e.length; ++i) e.work[i] = ' ';
        e.work[e.length] = 0;
        show_fill(e, e.cursor, e.length - e.cursor);
        break;
      case kKeyF8:
        std::memcpy(e.work, e.start, sizeof e.work);
        show_work_from(e, 0);
        e.cursor = 0;
        break;
      case kKeyF9:
        e.insert = !e.insert;
        show_mode(e.insert);
        break;
      case kKeyBackspace:
        backspace(e);
        break;
      case kKeyDelete:
        delete_at_cursor(e);
        break;
      default:
        // Other logical keys (F2 to F5, F6 without look-up, Esc), other
        // control characters and codes above 126 mean nothing here.
        if (key >= 32 && key <= 126) type_character(e, key);
        break;
    }
  }
}
