// Entering the fields of a screen: the field loop of enter_fields and the
// movement primitives (next_field, last_field, field_skipped) it uses.
#include "forms/field_entry.h"
#include "forms/field_entry_internal.h"

#include <cstdlib>
#include <cstring>

#include "datafiles/byte_helpers.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/select_window.h"
#include "system/bytes.h"
#include "system/process_context.h"
#include "system/screen.h"

namespace {

FieldEntryState g_field_entry_state;

// Attribute flags of a field during entry, from its attribute letter.
constexpr int16_t kFlagsHighlightCapitals = 65;
constexpr int16_t kFlagsCapitals = 64;
constexpr int16_t kFlagsPlain = 0;
constexpr int16_t kFlagsHighlight = 1;

// edit_line's column for a field with a select window (look-up allowed).
constexpr int16_t kLookUpColumnOffset = 80;
constexpr int16_t kProbe = 0;
constexpr int16_t kOpenWindow = 1;

constexpr int16_t kNextField = 0;
constexpr int16_t kLeftFields = -1;
constexpr int16_t kCheckFailed = -2;

bool is_field(const ScreenEntry& entry) { return entry.kind() == kEntryField; }

char entry_mode(const ScreenEntry& entry) {
  return static_cast<char>(entry.bytes[screen_entry::kEntryMode]);
}

// Only fields are entered: the auxiliary entries after a screen's fields
// count as skipped whatever their byte 23 holds.
bool entry_skipped(const ScreenEntry& entry) {
  if (!is_field(entry)) return true;
  const char mode = entry_mode(entry);
  return mode != kEntryInput && mode != kEntryMandatory && mode != kEntryVariable;
}

bool is_mandatory(const ScreenEntry& entry) {
  return is_field(entry) && entry_mode(entry) == kEntryMandatory;
}

int16_t entry_flags(const ScreenEntry& entry) {
  switch (entry.bytes[screen_entry::kFieldAttribute]) {
    case 'H':
      return kFlagsHighlightCapitals;
    case 'L':
      return kFlagsCapitals;
    case 'l':
      return kFlagsPlain;
    default:
      return kFlagsHighlight;
  }
}

// check_field of the current field on the value it holds now.
int16_t check_current_value(int16_t screen) {
  char text[kFieldTextSize];
  field_value_text(g_field_entry_state.current, text);
  return check_field(screen, text);
}

int16_t not_valid() { return report_message(kSiteFieldEntry, kMessageNotValid, ""); }

// The widest field the formatter can write into the field-text buffer.
constexpr uint8_t kWholeWidth = kFieldTextSize - 1;

// The text the editor works on for a field of width characters: the
// start of text, as edit_line cuts it.
void cut_as_edited(const char* text, int16_t width, char* out) {
  const int room = width < 0 ? 0 : width < kEditTextLimit ? width : kEditTextLimit;
  size_t n = strnlen(text, kFieldTextSize - 1);
  if (n > static_cast<size_t>(room)) n = static_cast<size_t>(room);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Whether the text the operator is given to edit is the whole value: the
// field formatted without a width to cut it must read the same. A number
// with more digits than its width has room for keeps only its first
// digits, and an amount or a text wider than its field is cut by the
// editor; storing such a text back would change the value.
bool edits_whole_value(const ScreenEntry& field, const char* edited) {
  ScreenEntry wide = field;
  wide.bytes[screen_entry::kWidth] = kWholeWidth;
  char whole[kFieldTextSize];
  field_value_text(&wide, whole);
  return std::strcmp(whole, edited) == 0;
}

// One call of enter_fields.
struct Entry {
  int16_t screen = 0;
  bool cut_at_cursor = false;
  ScreenEntry* first = nullptr;
  int16_t row_offset = 0;
  int16_t column_offset = 0;
};

// What the field loop does next.
enum class Step {
  Enter,    // enter the current field (again)
  MoveOn,   // move forward from the current field by one
  Return,   // enter_fields ends with the result
};

// Moves on from the current field: one field forward, or with finish to
// the end of the screen's fields, checking each. A failing check of the
// field itself keeps it current and asks for it again.
Step move_on(int16_t screen, bool finish, int16_t* position, int16_t* result) {
  if (finish) {
    if (check_current_value(screen) != 0) {
      *position = 0;
      not_valid();
      return Step::Enter;
    }
    *position = kPositionFinish;
  } else {
    *position = 1;
  }
  // next_field stops with 0 at a field to enter, or with -2 at a field whose
  // check failed. check_field passes every field that is not entered, so
  // the move never stops at a field the operator cannot enter.
  if (next_field(screen, position) == kLeftFields) {
    *result = 0;
    return Step::Return;
  }
  return Step::Enter;
}

// Goes back from the current field: to the nearest field before it that is
// entered, or out of the screen (45) from its first one.
Step move_back(const Entry& e, int16_t* position, int16_t* result) {
  FieldEntryState& state = g_field_entry_state;
  while (state.current != e.first) {
    --state.current;
    if (!entry_skipped(*state.current)) return Step::Enter;
  }
  *position = kPositionLast;
  *result = kBackedOut;
  return Step::Return;
}

// A jump typed in the current field: ";n" or "@n" moves n fields on, ";"
// alone finishes the screen.
Step jump(const Entry& e, const char* work, int16_t* position, int16_t* result) {
  const int16_t n = static_cast<int16_t>(std::atoi(work + 1));
  if (n == 0) return move_on(e.screen, true, position, result);
  *position = n;
  if (next_field(e.screen, position) == kLeftFields) {
    *result = 0;
    return Step::Return;
  }
  return Step::Enter;
}

// Enters the current field once: shows its value for editing and acts on
// the key that ended the edit.
Step enter_current(const Entry& e, int16_t* position, int16_t* result) {
  FieldEntryState& state = g_field_entry_state;
  ScreenEntry* field = state.current;
  const int16_t row = static_cast<int16_t>(field->row() + e.row_offset);
  const int16_t column = static_cast<int16_t>(field->column() + e.column_offset);
  const int16_t flags = entry_flags(*field);
  if (entry_skipped(*field)) return Step::MoveOn;

  char start[kFieldTextSize];
  char work[kFieldTextSize];
  field_value_text(field, start);
  std::memcpy(work, start, sizeof work);

  const int16_t width = field->bytes[screen_entry::kWidth];
  char edited[kFieldTextSize];
  cut_as_edited(start, width, edited);
  const bool whole = edits_whole_value(*field, edited);
  char probe[kFieldTextSize];
  std::memcpy(probe, work, sizeof probe);
  const bool look_up = select_window(field, probe, kProbe) == 0;
  const int16_t edit_column = look_up ? static_cast<int16_t>(column + kLookUpColumnOffset) : column;
  int16_t edit_row = e.cut_at_cursor ? static_cast<int16_t>(-row) : row;

  int16_t key = 0;
  for (;;) {
    key = edit_line(edit_row, edit_column, flags, width, work);
    if (key == kKeyF1) {
      show_help(program_identity().program_number, field->screen(),
                static_cast<char>(field->bytes[screen_entry::kSource]),
                static_cast<int16_t>(get_be16(field->bytes + screen_entry::kFieldNumber)));
      return Step::Enter;
    }
    if (key != kKeyF6) break;
    if (select_window(field, work, kOpenWindow) == kBackedOut) return Step::Enter;
    // The key taken goes into the field's text for editing; the text it
    // started with stays, so that the key counts as typed.
    edit_row = row;
  }

  if (!whole && (std::strcmp(work, start) == 0 || std::strcmp(work, edited) == 0)) {
    // Not typed in, and the field shows only part of its value: leaving it
    // stores nothing, whichever key leaves it, so the value stays whole and
    // the operator is never held in the field by a cut text that fails its
    // limits.
    display_field(field, row, column);
    if (key == kBackedOut) return move_back(e, position, result);
    if (check_current_value(e.screen) != 0) {
      *position = 0;
      not_valid();
      return Step::Enter;
    }
    return Step::MoveOn;
  }

  if (key == kEditUnchanged && !(std::strcmp(work, start) == 0 && is_blank(work))) key = 0;
  // The first character names what was typed: a jump (';' or '@') or a
  // value. '-' stays 0, as its code is that of Up.
  if (key == 0 && work[0] != 0 && work[0] != '-') key = static_cast<uint8_t>(work[0]);

  if (key == kEditUnchanged) {
    // Down on an unchanged blank field stores nothing.
    display_field(field, row, column);
    if (is_mandatory(*field)) {
      not_valid();
      return Step::Enter;
    }
    if (check_current_value(e.screen) != 0) {
      *position = 0;
      not_valid();
      return Step::Enter;
    }
    return Step::MoveOn;
  }

  if (key == kBackedOut) {
    if (std::strcmp(work, start) != 0) {
      const int16_t accepted = accept_field(e.screen, work);
      if (accepted == -1) {
        not_valid();
        return Step::Enter;
      }
      if (accepted != 0) {
        report_message(kSiteFieldEntry, accepted, "");
        *result = accepted;
        return Step::Return;
      }
    }
    display_field(field, row, column);
    return move_back(e, position, result);
  }

  if (key == ';' || key == '@') {
    // The typed jump is not stored: the field shows its value again.
    const int16_t shown = display_field(field, row, column);
    if (shown != 0) report_message(kSiteFieldEntry, shown, "");
    if (is_mandatory(*field)) {
      not_valid();
      return Step::Enter;
    }
    return jump(e, work, position, result);
  }

  const int16_t accepted = accept_field(e.screen, work);
  if (accepted == 0) {
    display_field(field, row, column);
    return Step::MoveOn;
  }
  if (accepted == -1) {
    not_valid();
    return Step::Enter;
  }
  report_message(kSiteFieldEntry, accepted, "");
  *result = accepted;
  return Step::Return;
}

}  // namespace

FieldEntryState& field_entry_state() { return g_field_entry_state; }

void field_value_text(ScreenEntry* entry, std::span<char> text) {
  if (text.empty()) return;
  text[0] = 0;
  if (display_field(entry, kDisplayTextOnly, kDisplayTextOnly) != 0) return;
  const char* value = format_state().field_text;
  const size_t length = strnlen(value, kFieldTextSize - 1);
  size_t begin = 0;
  size_t end = length;
  const bool text_field = entry->bytes[screen_entry::kValueType] == 'T';
  if (!text_field || entry->bytes[screen_entry::kJustify] == 'R') {
    while (begin < end && value[begin] == ' ') ++begin;
  }
  while (end > begin && value[end - 1] == ' ') --end;
  size_t n = end - begin;
  if (n > text.size() - 1) n = text.size() - 1;
  std::memmove(text.data(), value + begin, n);
  text[n] = 0;
}

bool field_skipped() {
  const ScreenEntry* current = g_field_entry_state.current;
  return current == nullptr || entry_skipped(*current);
}

void last_field(int16_t screen) {
  FieldEntryState& state = g_field_entry_state;
  ScreenEntry* const first = state.current;
  if (first == nullptr) return;
  ScreenEntry* entry = first;
  while (entry->screen() != kTerminatorScreen &&
         (is_field(*entry) || entry->screen() == screen)) {
    ++entry;
  }
  // Back from the end over what is not entered, never before the field
  // the search began at.
  while (entry > first) {
    --entry;
    if (entry->screen() != screen || !entry_skipped(*entry)) break;
  }
  state.current = entry;
}

int16_t next_field(int16_t screen, int16_t* position) {
  FieldEntryState& state = g_field_entry_state;
  if (check_current_value(screen) != 0) {
    *position = 0;
    return kCheckFailed;
  }
  for (;;) {
    ScreenEntry* entry = state.current;
    if (entry->screen() == kTerminatorScreen) {
      // The end of the table: the screen's fields are behind.
      if (*position > 0) --*position;
      return kLeftFields;
    }
    ++entry;
    state.current = entry;
    if (entry->screen() != screen) {
      if (*position > 0) --*position;
      return kLeftFields;
    }
    if (!is_field(*entry)) {
      // The auxiliary entries after the fields: the screen's fields end.
      if (*position > 0) {
        --*position;
      } else {
        *position = kPositionFinish;
      }
      return kLeftFields;
    }
    if (is_mandatory(*entry)) {
      // Forward moves stop at mandatory fields.
      *position = 0;
      return kNextField;
    }
    if (!entry_skipped(*entry) && *position > 0) {
      --*position;
      if (*position == 0) return kNextField;
    }
    if (check_current_value(screen) != 0) {
      *position = 0;
      return kCheckFailed;
    }
  }
}

int16_t enter_fields(int16_t screen, int16_t occurrence, int16_t* position) {
  FieldEntryState& state = g_field_entry_state;
  Entry e;
  if (screen < 0) {
    screen = static_cast<int16_t>(-screen);
    e.cut_at_cursor = true;
  }
  e.screen = screen;
  if (locate_fields(screen, occurrence, &e.first, &e.row_offset, &e.column_offset) != 0) return 0;
  state.current = e.first;

  // The starting place.
  if (*position == kPositionLast) {
    last_field(screen);
    *position = 0;
  } else if (*position != 0) {
    if (next_field(screen, position) == kLeftFields) return 0;
  }
  while (state.current->screen() == screen && entry_skipped(*state.current)) ++state.current;
  if (state.current->screen() != screen) return 0;

  int16_t result = 0;
  Step step = Step::Enter;
  for (;;) {
    switch (step) {
      case Step::Enter:
        step = enter_current(e, position, &result);
        break;
      case Step::MoveOn:
        step = move_on(screen, false, position, &result);
        break;
      case Step::Return:
        return result;
    }
  }
}
