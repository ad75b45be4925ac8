// Formatting one field's value: display_field writes the text into the
// field-text buffer and, for a screen position, shows it there. Field entry
// asks for the text only (row -1), report lines for the alignment pattern
// (-2) or a report sign style (below -2).
#include <cstring>
#include <span>

#include "datafiles/definitions.h"
#include "datafiles/record_file.h"
#include "forms/dates.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "forms/variable_value.h"
#include "system/bytes.h"
#include "system/format.h"
#include "system/numbers.h"
#include "system/screen.h"

namespace {

// Local room for any value: a double, an integer, or a text of up to 255
// characters and its terminator, with zeros after it.
constexpr int kValueSize = kFieldTextSize + 8;
constexpr int kSignReserve = 1;

// Copies a 'V' field's value from its storage. A text is taken up to its
// terminator, within capacity bytes with the terminator (the field's own
// cell), or as much as the field-text buffer can hold.
void copy_variable(uint8_t* value, const void* storage, char type, int capacity) {
  const auto* source = static_cast<const uint8_t*>(storage);
  if (type == 'T') {
    const int limit = capacity > 0 ? capacity - 1 : kFieldTextSize - 1;
    for (int i = 0; i < limit && source[i] != 0; ++i) value[i] = source[i];
    return;
  }
  std::memcpy(value, source, variable_number_size(type));
}

// The day number a 'V' date field keeps as a double, truncated; values
// that are no day number at all read as the empty date.
int32_t day_from_double(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

// The report sign styles of a negative amount, on the text format_double
// wrote with its trailing '-'.
void apply_sign_style(char* text, int16_t style) {
  const size_t length = std::strlen(text);
  if (length > 0) text[length - 1] = 0;
  if (style == kDisplayReportCredit) {
    std::strncat(text, "CR", static_cast<size_t>(kFieldTextSize) - 1 - std::strlen(text));
  } else if (style == kDisplayReportParentheses) {
    char number[kFieldTextSize];
    std::memcpy(number, text, kFieldTextSize);
    format_to_buffer(std::span<char>(text, kFieldTextSize), "(%s)", number[0] != 0 ? number + 1 : number);
  }
  // kDisplayReportNoSign: the sign column is dropped and nothing replaces it;
  // kDisplayReportMinus keeps it (no call).
}

}  // namespace

int16_t display_field(ScreenEntry* entry, int16_t row, int16_t column) {
  char* text = format_state().field_text;
  const uint8_t* bytes = entry->bytes;
  char flag;
  char source;
  if (row < kDisplayTextOnly) {
    flag = static_cast<char>(bytes[screen_entry::kFieldAttribute]);
    source = 'R';
  } else {
    flag = static_cast<char>(bytes[screen_entry::kDisplayFlag]);
    source = 'S';
    if (row >= 0 && column >= 0 && flag != 'D' && flag != 'Z') return 0;
  }
  const int width = bytes[screen_entry::kWidth];
  const uint8_t decimals = bytes[screen_entry::kDecimals];
  const uint8_t letter = bytes[screen_entry::kFieldAttribute];
  const int16_t flags = letter == 'H' || letter == 'h' ? 1 : 0;
  const bool show = row >= 0 && column >= 0;

  if (row == kDisplayPattern) {
    std::memset(text, 'X', static_cast<size_t>(width));
    text[width] = 0;
    return 0;
  }
  if (show) print_at(row, column, flags, "%*r", width, ' ');

  uint8_t value[kValueSize] = {};
  const char type = static_cast<char>(bytes[screen_entry::kValueType]);
  const bool variable = bytes[screen_entry::kSource] == kSourceVariable;
  if (variable) {
    void* storage = nullptr;
    int capacity = 0;
    const int16_t result =
        find_variable_storage(source, entry->screen(), get_be16(bytes + screen_entry::kFieldNumber),
                              &storage, &capacity);
    if (result != 0) return result;
    copy_variable(value, storage, type, capacity);
  } else {
    char module_code[6];
    std::memcpy(module_code, bytes + screen_entry::kModuleCode, 5);
    module_code[5] = 0;
    const int16_t handle = find_open_file(module_code, "00", bytes[screen_entry::kFileNumber]);
    if (handle < 0) return report_message(kSiteFieldFile, kMessageFileNotOpen, "");
    const int16_t result = fetch_field(bytes[screen_entry::kRecordType],
                                       get_be16(bytes + screen_entry::kFieldNumber), value, handle);
    if (result != 0) return result;
  }

  text[0] = 0;
  if (width == 0) return 0;
  const std::span<char> buffer(text, kFieldTextSize);
  switch (type) {
    case 'D':
    case 'F': {
      double number = 0.0;
      std::memcpy(&number, value, sizeof number);
      round_value(&number, 4, 'N');
      if ((flag == 'Z' || flag == 'F') && number == 0.0) return 0;
      // Report sign styles keep a column for the sign; rows below -6 ask
      // for the sign reversed, then a style of -3 to -6.
      const bool styled = (flag == 'D' || flag == 'F') && row < kDisplayPattern;
      int16_t style = row;
      int columns = width;
      if (styled) {
        columns -= kSignReserve;
        if (style < kDisplayReportNoSign) {
          number = -number;
          style = static_cast<int16_t>(style + 4);
        }
      }
      format_double(number, buffer, static_cast<int16_t>(columns), decimals,
                    static_cast<char>(bytes[screen_entry::kRounding]));
      if (styled && number < 0.0 &&
          (style == kDisplayReportCredit || style == kDisplayReportParentheses ||
           style == kDisplayReportNoSign)) {
        apply_sign_style(text, style);
      }
      break;
    }
    case 'I': {
      int16_t number = 0;
      std::memcpy(&number, value, sizeof number);
      if (flag == 'Z' && number == 0) return 0;
      format_int(number, buffer, static_cast<int16_t>(width), decimals);
      break;
    }
    case 'L': {
      int32_t number = 0;
      std::memcpy(&number, value, sizeof number);
      if (flag == 'Z' && number == 0) return 0;
      format_long(number, buffer, static_cast<int16_t>(width), decimals);
      break;
    }
    case 'J': {
      int32_t day = 0;
      if (variable) {
        double stored = 0.0;
        std::memcpy(&stored, value, sizeof stored);
        day = day_from_double(stored);
      } else {
        std::memcpy(&day, value, sizeof day);
      }
      if (flag == 'Z' && day == 0) return 0;
      format_to_buffer(buffer, "%-*s", width, format_date(day));
      break;
    }
    case 'T':
      format_to_buffer(buffer, "%-*s", width, reinterpret_cast<const char*>(value));
      break;
    case 'Y':
      if (flag == 'Z' && value[0] == 0) return 0;
      format_to_buffer(buffer, "%*d", width, value[0]);
      break;
    default:
      break;
  }

  if (show) {
    if (std::strlen(text) > static_cast<size_t>(width)) text[width] = 0;
    print_at(row, column, flags, "%s", text);
  }
  return 0;
}
