/*
 * Draws the header rows and the bottom line that frame a program's screen, and blanks the whole
 * screen or one screen's rectangle. draw_header picks the job from its mode: the special modes
 * clear, draw or do both, and another value goes to clear_screen_area as a screen number. Prints
 * are layered, later ones landing on top of earlier ones, so the order of the print_at calls
 * matters. The texts come from the program identity, the company record and the station settings.
 */
#include "forms/header.h"

#include <cstring>
#include <span>

#include "forms/screen_formats.h"
#include "system/format.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

constexpr int16_t kTitleRow = 0;
constexpr int16_t kCompanyRow = 1;
constexpr int16_t kFrameRow = 21;
constexpr int16_t kHelpColumn = 5;
constexpr int16_t kConsoleColumn = 58;
constexpr int16_t kCentreColumn = 40;

constexpr int16_t kFrameFlags = 4;
constexpr int16_t kTitleFlags = 1;

constexpr const char* kNoCompany = "00";
// Between the edition and the module code of row 0.
constexpr const char* kHeaderGap = "                       ";  // 23 spaces

bool is_module(const char* module_code, const char* name) { return std::strcmp(module_code, name) == 0; }

const char* edition_name(const char* module_code) {
  if (is_module(module_code, "UTIL")) return kPremierEdition;
  if (is_module(module_code, "QBXU")) return kBasicEdition;
  return company_text(company_field::kModuleTitle);
}

// Half the length is rounded down: 10 characters start at column 35, 9 at column 36.
int16_t centred_column(const char* text) {
  return static_cast<int16_t>(kCentreColumn - static_cast<int>(std::strlen(text)) / 2);
}

void draw_frame_and_header() {
  const uint8_t horizontal = station_byte(station::kHorizontalLine);
  print_at(kCompanyRow, 0, kFrameFlags, "%s", repeat_char(horizontal, kScreenColumns));
  print_at(kFrameRow, 0, kFrameFlags, "%s", repeat_char(horizontal, kScreenColumns));
  print_at(kFrameRow, kHelpColumn, kFrameFlags, "F1=Help");

  const ProgramIdentity& identity = program_identity();
  // The widths fill the row: 25+2+23 for the edition and gap, 9 for the version label, then
  // 4+2+1+5+1+8, 80 columns in total. The title goes over the gap, so it must be printed after
  // this line.
  print_at(kTitleRow, 0, kFrameFlags, "%-25.25s  %s     Ver.%4.4s%02.2d:%5.5s %8.8s",
           edition_name(identity.module_code), kHeaderGap, identity.module_code,
           identity.program_number, identity.version, station_text(station::kWorkingDate));
  print_at(kTitleRow, centred_column(identity.title), kTitleFlags, "%s", identity.title);

  const char* code = identity.company_code;
  // An empty code, one space or two spaces count as blank; " 1" does not.
  const bool blank_code = code[0] == 0 || (code[0] == ' ' && (code[1] == 0 || code[1] == ' '));
  if (!blank_code && std::strcmp(code, kNoCompany) != 0) {
    char name[company_field::kAddress - company_field::kName];
    format_to_buffer(std::span<char>(name), "%s", company_text(company_field::kName));
    // Trailing spaces would count in the length and push the label off centre.
    for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = 0;
    char label[48];
    // The outer spaces set the label off from the line already drawn on this row. Code "01" and
    // name "ACME" give 9 characters, starting at column 36.
    format_to_buffer(std::span<char>(label), " %2s-%s ", code, name);
    print_at(kCompanyRow, centred_column(label), kFrameFlags, "%s", label);
  }

  if (is_module(identity.module_code, "UTIL") || is_module(identity.module_code, "QBXU")) {
    print_at(kCompanyRow, kConsoleColumn, kFrameFlags, "Console:%02d", sys_terminal_number());
  }
}

// Blanks the rectangle of a screen's header entry.
void clear_screen_area(int16_t screen) {
  const ScreenEntry* entry = find_screen_entry(screen, kEntryHeader);
  if (entry == nullptr) return;
  const int16_t top = entry->bytes[screen_entry::kRow];
  const int16_t left = entry->bytes[screen_entry::kColumn];
  const int16_t bottom = entry->bytes[screen_entry::kBottomRow];
  const int16_t right = entry->bytes[screen_entry::kRightColumn];
  // Both edge columns belong to the area: 10 to 19 is a width of 10.
  const int16_t width = static_cast<int16_t>((right > left ? right - left : left - right) + 1);
  for (int16_t row = top; row <= bottom; ++row) print_at(row, left, kAttrNormal, "%*r", width, ' ');
}

}  // namespace

int16_t draw_header(int16_t mode) {
  if (mode != kHeaderFull && mode != kHeaderClearOnly && mode != kHeaderNoClear) {
    clear_screen_area(mode);
    return 0;
  }
  set_attribute(kAttrNormal);
  if (mode != kHeaderNoClear) clear_whole_screen(kFrameFlags);
  if (mode == kHeaderClearOnly) return 0;
  draw_frame_and_header();
  return 0;
}
