// A screen's fields as a whole: the positions of one occurrence of a repeat
// group, and showing or blanking every field at them.
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "system/bytes.h"
#include "system/screen.h"

namespace {

constexpr int16_t kBlankFlags = 1;

bool has_repeat_group(const ScreenEntry& field) {
  return get_be32(field.bytes + screen_entry::kRepeatMark) != 0;
}

// The repeat-positions entry of the screen whose field begins at first:
// the kind-5 entry at the first field's row and column.
ScreenEntry* repeat_positions(ScreenEntry* first) {
  for (ScreenEntry* entry = first; entry->screen() == first->screen(); ++entry) {
    if (entry->kind() == kEntryRepeat && entry->row() == first->row() &&
        entry->column() == first->column()) {
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

int16_t locate_fields(int16_t screen, int16_t occurrence, ScreenEntry** first, int16_t* row_offset,
                      int16_t* column_offset) {
  *row_offset = 0;
  *column_offset = 0;
  ScreenEntry* field = find_screen_entry(screen, kEntryField);
  *first = field;
  if (field == nullptr) return report_message(kSiteLocate, kMessageNoField, "");
  if (!has_repeat_group(*field) || occurrence <= 1) return 0;
  ScreenEntry* positions = repeat_positions(field);
  if (positions == nullptr) return 0;
  const int occurrences = positions->bytes[screen_entry::kOccurrences] + 1;
  int k = occurrence - 1;
  if (k >= occurrences) k %= occurrences;
  if (k == 0) return 0;
  // Occurrences 2 to 13 are in the kind-5 entry, 14 to 25 in the entry
  // after it, and so on. An entry that the screen does not have (a table
  // cut short) leaves the fields at their own positions.
  const int entries_after = (k - 1) / screen_entry::kPairsPerEntry;
  const ScreenEntry* holder = positions;
  for (int i = 0; i < entries_after; ++i) {
    ++holder;
    if (holder->screen() != field->screen()) return 0;
  }
  const int pair = (k - 1) % screen_entry::kPairsPerEntry + 1;
  const int row = holder->bytes[7 + 2 * pair];
  const int column = holder->bytes[8 + 2 * pair];
  *row_offset = static_cast<int16_t>(row - field->row());
  *column_offset = static_cast<int16_t>(column - field->column());
  return 0;
}

int16_t repeat_count(int16_t screen, int16_t* count) {
  *count = 0;
  ScreenEntry* field = find_screen_entry(screen, kEntryField);
  if (field == nullptr) return report_message(kSiteRepeatCount, kMessageNoField, "");
  if (!has_repeat_group(*field)) return 0;
  const ScreenEntry* positions = repeat_positions(field);
  if (positions != nullptr) *count = static_cast<int16_t>(positions->bytes[screen_entry::kOccurrences] + 1);
  return 0;
}

namespace {

// Calls visit(entry, row, column) for every field of the screen, at its
// place in the occurrence given. Returns 0, or locate_fields' failure.
template <class Visit>
int16_t for_each_field(int16_t screen, int16_t occurrence, Visit visit) {
  ScreenEntry* first = nullptr;
  int16_t row_offset = 0;
  int16_t column_offset = 0;
  const int16_t result = locate_fields(screen, occurrence, &first, &row_offset, &column_offset);
  if (result != 0) return result;
  for (ScreenEntry* entry = first; entry->screen() == screen && entry->kind() == kEntryField;
       ++entry) {
    visit(entry, static_cast<int16_t>(entry->row() + row_offset),
          static_cast<int16_t>(entry->column() + column_offset));
  }
  return 0;
}

}  // namespace

int16_t show_fields(int16_t screen, int16_t occurrence) {
  return for_each_field(screen, occurrence, [](ScreenEntry* entry, int16_t row, int16_t column) {
    const int16_t shown = display_field(entry, row, column);
    if (shown != 0) report_message(kSiteShowFields, shown, "");
  });
}

int16_t blank_fields(int16_t screen, int16_t occurrence) {
  return for_each_field(screen, occurrence, [](ScreenEntry* entry, int16_t row, int16_t column) {
    print_at(row, column, kBlankFlags, "%*r", entry->bytes[screen_entry::kWidth], ' ');
  });
}
