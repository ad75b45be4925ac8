// Drawing a screen's background: texts, horizontal lines, vertical runs and
// number columns.
#include <cstring>

#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "system/format.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

int16_t attribute_of(const uint8_t* bytes) {
  const uint8_t letter = bytes[screen_entry::kAttributeLetter];
  return letter == 'H' || letter == 'h' ? 1 : 0;
}

// In screen text '|' stands for the station's vertical line character and
// '~' for its horizontal one. The table itself is changed, so that a screen
// drawn again writes the station's characters directly.
void use_line_characters(uint8_t* text, int size) {
  const uint8_t vertical = station_byte(station::kVerticalLine);
  const uint8_t horizontal = station_byte(station::kHorizontalLine);
  for (int i = 0; i < size && text[i] != 0; ++i) {
    if (text[i] == '|') text[i] = vertical;
    if (text[i] == '~') text[i] = horizontal;
  }
}

// A text of the entry, ended inside the entry whatever it holds.
void entry_text(const uint8_t* bytes, int offset, int size, char* text) {
  std::memcpy(text, bytes + offset, static_cast<size_t>(size));
  text[size] = 0;
}

void paint_text(uint8_t* bytes) {
  use_line_characters(bytes + screen_entry::kText, screen_entry::kTextSize);
  char text[screen_entry::kTextSize + 1];
  entry_text(bytes, screen_entry::kText, screen_entry::kTextSize, text);
  print_at(bytes[screen_entry::kRow], bytes[screen_entry::kColumn], attribute_of(bytes), "%.25s",
           text);
}

void paint_horizontal(uint8_t* bytes) {
  uint8_t& ch = bytes[screen_entry::kLineText];
  if (ch == '~') ch = station_byte(station::kHorizontalLine);
  const int length = bytes[screen_entry::kEndColumn] - bytes[screen_entry::kColumn] + 1;
  if (length <= 0) return;
  print_at(bytes[screen_entry::kRow], bytes[screen_entry::kColumn], attribute_of(bytes), "%*r",
           length, ch);
}

// A vertical run: the string on every row, or with a negative step a
// column of numbers counting up from the number the string holds, on every
// -step-th row.
void paint_vertical(uint8_t* bytes) {
  char text[screen_entry::kLineTextSize + 1];
  entry_text(bytes, screen_entry::kLineText, screen_entry::kLineTextSize, text);
  uint32_t number = 0;
  for (const char* p = text; is_digit(*p); ++p) number = number * 10 + static_cast<uint32_t>(*p - '0');
  if (bytes[screen_entry::kLineText] == '|') {
    bytes[screen_entry::kLineText] = station_byte(station::kVerticalLine);
    text[0] = static_cast<char>(bytes[screen_entry::kLineText]);
  }
  const uint8_t step_byte = bytes[screen_entry::kStep];
  const int step = step_byte > 128 ? step_byte - 256 : step_byte;
  const int width = static_cast<int8_t>(bytes[screen_entry::kNumberWidth]);
  const int16_t flags = attribute_of(bytes);
  const int16_t column = bytes[screen_entry::kColumn];
  for (int row = bytes[screen_entry::kRow]; row <= bytes[screen_entry::kEndRow];) {
    if (step >= 0) {
      print_at(static_cast<int16_t>(row), column, flags, "%s", text);
      row += 1;
    } else {
      print_at(static_cast<int16_t>(row), column, flags, "%*d", width,
               static_cast<int32_t>(number));
      number += 1;
      row += -step;
    }
  }
}

}  // namespace

int16_t paint_screen(int16_t screen) {
  ScreenEntry* header = find_screen_entry(screen, kEntryHeader);
  if (header == nullptr) return report_message(kSitePaint, kMessageNoEntry, "");
  for (ScreenEntry* entry = header + 1; entry->screen() == screen && entry->kind() < kEntryField;
       ++entry) {
    uint8_t* bytes = entry->bytes;
    switch (entry->kind()) {
      case kEntryText:
        paint_text(bytes);
        break;
      case kEntryLine:
        if (bytes[screen_entry::kEndRow] <= bytes[screen_entry::kRow]) {
          paint_horizontal(bytes);
        } else {
          paint_vertical(bytes);
        }
        break;
      default:
        break;
    }
  }
  return 0;
}
