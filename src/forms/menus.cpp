/*
 * Runs a one-line menu as a loop: show the prompt, read an answer through edit_line, test it, then
 * return a choice or ask again. The tests run in a fixed order (F1, empty, '#', Quit, program
 * jump, item, number) and the first that fits decides, so moving one changes what an answer means.
 * Jumps and two of the quit modes leave through leave_for_program; when those calls come back, the
 * loop draws the menu again.
 */
#include "forms/menus.h"

#include <cctype>
#include <cstring>
#include <span>

#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "system/format.h"
#include "system/process.h"
#include "system/process_context.h"
#include "system/program_navigator.h"
#include "system/screen.h"

namespace {

constexpr int16_t kPromptRow = 22;
constexpr int16_t kParkColumn = 79;
// The 64 in it is kEditCapitals: typed small letters arrive as capitals, and the tests against 'Q'
// and 'P' rely on that.
constexpr int16_t kAnswerFlags = 65;  // highlighted, capitals
constexpr int16_t kNoticeFlags = 1;
constexpr int kPromptBufferSize = 256;
constexpr int kModuleCodeLength = 4;
constexpr int kBell = 7;

constexpr const char* kModuleMenu = "P00";
constexpr const char* kProductMenu = "MAINMENU";

// True when text, in capitals, begins with the whole answer.
bool begins_with(const char* text, const char* answer) {
  // An answer longer than the text fails, but an empty one would match any text, so menu_select
  // turns it away beforehand.
  for (size_t i = 0; answer[i] != 0; ++i) {
    if (text[i] == 0) return false;
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(answer[i]))) {
      return false;
    }
  }
  return true;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// A program jump typed at the menu: P and one or two digits (a program of
// the current module), or P, a module code of four letters (the second may
// be a digit) and up to two digits. Gives the module code and the number.
bool parse_jump(const char* answer, char* module, int16_t* number) {
  const size_t length = std::strlen(answer);
  const char* digits = nullptr;
  if (is_digit(answer[1])) {
    if (length < 2 || length > 3) return false;
    format_to_buffer(std::span<char>(module, kModuleCodeLength + 1), "%s",
                     program_identity().module_code);
    digits = answer + 1;
  } else {
    // The length test comes first so that answer[1] to answer[4] exist. PABCD12 gives module ABCD
    // and number 12, while P7 takes the branch above and gives 7 in the current module.
    if (length < 5 || length > 7) return false;
    for (int k = 1; k <= kModuleCodeLength; ++k) {
      const char c = answer[k];
      if (!is_letter(c) && !(k == 2 && is_digit(c))) return false;
    }
    if (answer[5] != 0 && !is_digit(answer[5])) return false;
    std::memcpy(module, answer + 1, kModuleCodeLength);
    module[kModuleCodeLength] = 0;
    digits = answer + 1 + kModuleCodeLength;
  }
  for (const char* d = digits; *d != 0; ++d) {
    if (!is_digit(*d)) return false;
  }
  *number = static_cast<int16_t>(decimal_value(digits));
  return *number >= 0 && *number <= 99;
}

void show_number_notice() {
  clear_line(kMessageRow);
  print_at(kMessageRow, 0, kNoticeFlags, "Please Enter A Number From The Above Menu%c", kBell);
  // The flag lets the next edit that ends by Enter, Down, Up or Tab clear the row, unless a window
  // is open.
  set_message_pending(true);
}

void show_selected(int16_t flags, const char* text) {
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, flags, "%s Selected.", text);
}

// Goes to the program of a jump; should it not start, to the module menu,
// then to the product menu.
void jump_to(const char* module, int16_t number) {
  char name[16];
  format_to_buffer(std::span<char>(name), "P%4.4s%02d", module, number);
  leave_for_program(name);
  leave_for_program(kModuleMenu);
  leave_for_program(kProductMenu);
}

}  // namespace

int16_t menu_select(const char* const* items, int16_t count, int16_t quit_mode) {
  char prompt[kPromptBufferSize];
  int used = format_to_buffer(std::span<char>(prompt), "Select- Quit,");
  int16_t p_item = 0;
  for (int16_t i = 1; i <= count; ++i) {
    used += format_to_buffer(std::span<char>(prompt + used, sizeof prompt - static_cast<size_t>(used)),
                             "%s,", items[i]);
    if (p_item == 0 && items[i][0] == 'P') p_item = i;
  }
  // The last comma becomes the colon: items Add and Change give "Select- Quit,Add,Change:", 24
  // characters, so the answer is typed from column 24.
  if (used > 0) prompt[used - 1] = ':';
  const bool takes_numbers = count > 0 && items[count][0] == '#';
  // Items beyond the cut can still be chosen, because answers are compared with the items and not
  // with the prompt.
  const int16_t shown = static_cast<int16_t>(used < kMenuPromptLimit ? used : kMenuPromptLimit);

  for (;;) {
    set_attribute(kAttrNormal);
    clear_line(kPromptRow);
    print_at(kPromptRow, 0, kAttrNormal, "%.64s", prompt);
    char answer[kMenuAnswerLength + 1] = "";
    const int16_t result = edit_line(kPromptRow, shown, kAnswerFlags, kMenuAnswerLength, answer);
    // Other results need no test, as the answer buffer decides: Tab at the first position leaves
    // it empty, and the prompt comes back.
    if (result == kKeyF1) {
      const uint8_t program = program_identity().program_number;
      if (program != 0) {
        show_help(0, program, help_kind::kMenu, 0);
      } else {
        show_help(0, 0, help_kind::kOuterMenu, 0);
      }
      continue;
    }
    set_attribute(kAttrNormal);
    move_cursor(kPromptRow, kParkColumn);

    const char first = answer[0];
    if (first == 0) continue;
    // Without this test a typed '#' would match the '#' item and be returned as a choice.
    if (first == '#') {
      show_number_notice();
      continue;
    }
    if (first == 'Q') {
      show_selected(kNoticeFlags, "Quit");
      switch (quit_mode) {
        case kQuitToModuleMenu:
          set_attribute(kAttrNormal);
          leave_for_program(kModuleMenu);
          leave_for_program(kProductMenu);
          break;
        case kQuitToProductMenu:
          set_attribute(kAttrNormal);
          leave_for_program(kProductMenu);
          break;
        case kQuitReturns:
        case kQuitReturnsNoJumps:
          return 0;
        default:
          break;
      }
      continue;
    }
    // With an item Print, P and PR choose it, while P12 does not begin its text and is a jump.
    if (first == 'P' && !(p_item != 0 && begins_with(items[p_item], answer))) {
      char module[kModuleCodeLength + 1];
      int16_t number = 0;
      if (!parse_jump(answer, module, &number)) continue;
      if (quit_mode == kQuitReturnsNoJumps) {
        report_message(kSiteMenuJump, kMessageJumpRefused, "");
        continue;
      }
      jump_to(module, number);
      continue;
    }

    for (int16_t i = 1; i <= count; ++i) {
      if (begins_with(items[i], answer)) {
        show_selected(kAttrNormal, items[i]);
        return i;
      }
    }
    if (is_digit(first) && takes_numbers) {
      const int32_t n = decimal_value(answer);
      // With 3 items, 5 returns 8 and 0 returns 3, which cannot mean the '#' item because '#' was
      // turned away above.
      if (n >= 0 && n <= 99) return static_cast<int16_t>(count + n);
    }
  }
}
