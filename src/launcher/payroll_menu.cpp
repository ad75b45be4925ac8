#include "launcher/payroll_menu.h"

#include <cctype>
#include <cstring>
#include <span>

#include "control/navigation.h"
#include "control/program_init.h"
#include "control/startup.h"
#include "forms/header.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/message_window.h"
#include "forms/messages.h"
#include "forms/navigation_prompt.h"
#include "launcher/installed_programs.h"
#include "system/format.h"
#include "system/process_context.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

constexpr int16_t kPromptRow = 22;
constexpr int16_t kParkColumn = 79;
constexpr int16_t kFrameFlags = 4;      // as the header's frame
constexpr int16_t kHighlightFlags = 1;  // the keys to type, and notices
constexpr int kBell = 7;
constexpr int kNoticeSize = 160;

// The box of the menu and the columns inside it.
constexpr int16_t kBoxTop = 3;
constexpr int16_t kBoxBottom = 17;
constexpr int16_t kBoxLeft = 6;
constexpr int16_t kBoxRight = 73;
constexpr int16_t kKeyColumn = 9;
constexpr int16_t kTitleColumn = 13;
constexpr int16_t kSummaryColumn = 32;
constexpr int16_t kTypeColumn = 15;
constexpr int16_t kTypeTextColumn = 23;
constexpr int16_t kFirstItemRow = 5;
constexpr int16_t kLeaveRow = 15;
constexpr const char* kBoxHeading = " Programs ";

// The help of a menu outside any program, as menu_select asks for it.
constexpr char kMenuHelpKind = 'O';
constexpr int16_t kHelpFlags = 16;

// What F1 shows when the module's help file has no entry for the menu.
constexpr const char* kBuiltInHelp[] = {
    "The payroll menu starts the payroll programs.",
    "",
    "  1 to 4   the program of that number (or type the first",
    "           letter of its name: E, T, W or S)",
    "  Esc, Q   leave the system",
    "  Ctrl-Z   the navigation prompt",
    "",
    "Leaving a program (Quit in its menu) comes back here.",
};

struct MenuState {
  char notice[kNoticeSize] = "";
};

MenuState g_menu;

void set_identity() {
  ProgramIdentity& identity = program_identity();
  format_to_buffer(std::span<char>(identity.module_code), "%s", kPayrollModule);
  format_to_buffer(std::span<char>(identity.version), "%s", kPayrollMenuVersion);
  format_to_buffer(std::span<char>(identity.title), "%s", kPayrollMenuTitle);
  identity.program_number = 0;
}

void draw_box() {
  const uint8_t horizontal = station_byte(station::kHorizontalLine);
  const uint8_t vertical = station_byte(station::kVerticalLine);
  const int16_t inside = static_cast<int16_t>(kBoxRight - kBoxLeft - 1);
  print_at(kBoxTop, kBoxLeft, kFrameFlags, "%c%*r%c", station_byte(station::kTopLeft), inside,
           horizontal, station_byte(station::kTopRight));
  const int16_t heading = static_cast<int16_t>(std::strlen(kBoxHeading));
  print_at(kBoxTop, static_cast<int16_t>(kBoxLeft + (inside + 2 - heading) / 2), kFrameFlags, "%s",
           kBoxHeading);
  for (int16_t row = kBoxTop + 1; row < kBoxBottom; ++row) {
    print_at(row, kBoxLeft, kFrameFlags, "%c", vertical);
    print_at(row, kBoxRight, kFrameFlags, "%c", vertical);
  }
  print_at(kBoxBottom, kBoxLeft, kFrameFlags, "%c%*r%c", station_byte(station::kBottomLeft), inside,
           horizontal, station_byte(station::kBottomRight));
}

void draw_item(int16_t row, const InstalledProgram& program) {
  print_at(row, kKeyColumn, kHighlightFlags, "%c", program.key);
  print_at(row, kTitleColumn, kAttrNormal, "%s", program.title);
  print_at(row, kSummaryColumn, kAttrNormal, "%s", program.summary);
}

void draw_menu() {
  draw_box();
  int16_t row = kFirstItemRow;
  for (const InstalledProgram& program : kInstalledPrograms) {
    draw_item(row++, program);
    if (program.number != 25) continue;
    int type = 1;
    for (const char* text : kTaxReturnTypes) {
      print_at(row, kTypeColumn, kAttrNormal, "Type %d", type++);
      print_at(row++, kTypeTextColumn, kAttrNormal, "%s", text);
    }
  }
  print_at(kLeaveRow, kKeyColumn, kHighlightFlags, "Esc");
  print_at(kLeaveRow, kTitleColumn, kAttrNormal, "Leave the system");
}

// A line on the message row that stays until the next key.
void show_notice(const char* text) {
  clear_line(kMessageRow);
  print_at(kMessageRow, 0, kHighlightFlags, "%.79s", text);
}

void show_help_window() {
  if (show_help(0, 0, kMenuHelpKind, 0) == 0) return;
  // No entry in the module's help file (or no help file): the menu's own
  // few lines, so that F1 always answers.
  constexpr int kLines = sizeof kBuiltInHelp / sizeof kBuiltInHelp[0];
  char buffer[kLines * kWindowLineSize];
  for (int i = 0; i < kLines; ++i) {
    format_to_buffer(std::span<char>(buffer + i * kWindowLineSize, kWindowLineSize), "%-60.60s",
                     kBuiltInHelp[i]);
  }
  message_window(kLines, kHelpFlags, buffer);
}

// The installed program a key chooses: its number key or the first letter
// of its title.
const InstalledProgram* chosen_program(int16_t key) {
  if (key <= 0 || key > 255) return nullptr;
  const int upper = std::toupper(key);
  for (const InstalledProgram& program : kInstalledPrograms) {
    if (upper == program.key || upper == program.title[0]) return &program;
  }
  return nullptr;
}

[[noreturn]] void leave_system() {
  draw_header(kHeaderClearOnly);
  fatal_exit(0);
}

// Names the program as the successor, as a program's jump does; returns
// only when the company may not use it (said on the message row).
void start_program(const InstalledProgram& program) {
  char path[kProgramPathSize] = "";
  if (find_program_path(kPayrollModule, program.number, path) == 1) {
    char text[kNoticeSize];
    format_to_buffer(std::span<char>(text), "%s is not available for company %s.%c", program.title,
                     program_identity().company_code, kBell);
    show_notice(text);
    return;
  }
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, "%s Selected.", program.title);
  char name[8];
  format_to_buffer(std::span<char>(name), "P%02d", program.number);
  goto_program(name);
}

}  // namespace

void set_payroll_menu_notice(const char* text) {
  format_to_buffer(std::span<char>(g_menu.notice), "%s", text ? text : "");
}

int16_t payroll_menu_entry() {
  set_identity();
  init_program();
  draw_header(kHeaderFull);
  draw_menu();
  if (g_menu.notice[0] != 0) show_notice(g_menu.notice);

  const int16_t prompt_length = static_cast<int16_t>(std::strlen(kPayrollMenuPrompt));
  for (;;) {
    set_attribute(kAttrNormal);
    clear_line(kPromptRow);
    print_at(kPromptRow, 0, kAttrNormal, "%s", kPayrollMenuPrompt);
    const int16_t key = edit_line(kPromptRow, prompt_length, kHighlightFlags, 0, std::span<char>());
    // A notice is read by the time the next key comes.
    clear_line(kMessageRow);
    set_message_pending(false);
    move_cursor(kPromptRow, kParkColumn);

    if (key == kKeyEsc || key == 'q' || key == 'Q') leave_system();
    if (key == kKeyF1) {
      show_help_window();
      continue;
    }
    if (key == kKeyCtrlZ) {
      navigation_prompt(1);
      continue;
    }
    const InstalledProgram* program = chosen_program(key);
    if (program == nullptr) {
      put_char(kBell);
      flush_console();
      continue;
    }
    start_program(*program);
  }
}
