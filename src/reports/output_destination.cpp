/*
 * Lets the operator choose where a report goes, then opens, feeds control codes to and shuts down
 * that destination. select_output loops over the destination question and hands printer and file
 * choices to sub-dialogues that can send it back to the question. begin_output and release_output
 * then switch on the stored letter, so they must follow a selection and bracket the report. The
 * letter and file handle live in the report format control block, while the name, printer, mode,
 * line count and printer record stay in g_output.
 */
#include "reports/output_destination.h"

#include <cstring>
#include <span>

#include "datafiles/record_wait.h"
#include "forms/header.h"
#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/messages.h"
#include "forms/screen_formats.h"
#include "reports/output_destination_internal.h"
#include "reports/report_lines.h"
#include "system/format.h"
#include "system/pause.h"
#include "system/process.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/station_startup.h"
#include "system/sys_call.h"

namespace {

OutputState g_output;

constexpr int16_t kPromptRow = 22;
constexpr int16_t kAnswerFlags = 65;  // highlighted, capitals
constexpr int16_t kFileNameFlags = 1; // highlighted; a file name keeps its case
// Each answer column leaves one blank after its question text. "File Name" fills columns 0 to 8,
// so its answer starts at 10. Rewording a question means moving its column too.
constexpr int16_t kDestinationColumn = 53;
constexpr int16_t kPrinterColumn = 12;
constexpr int16_t kWaitColumn = 20;
constexpr int16_t kFileNameColumn = 10;
constexpr int16_t kDeleteColumn = 29;
constexpr int16_t kMessageBadAnswer = 62;
constexpr int16_t kPrinterWaitRetries = 32767;
constexpr int kPathSize = 160;
// The questions' help: standard entries (0, 0, kind, 0).
void show_help_topic(char kind) { show_help(0, 0, kind, 0); }

// The row is cleared first because a shorter question would otherwise leave the tail of the
// previous text behind it.
void ask(const char* text) {
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, "%s", text);
}

void say(const char* format, const FormatArg& argument = FormatArg(), const char* text = "") {
  clear_line(kPromptRow);
  print_at(kPromptRow, 0, kAttrNormal, format, argument, text);
}

bool is_destination(uint8_t letter) {
  return letter == kDestinationScreen || letter == kDestinationPrinter ||
         letter == kDestinationMode || letter == kDestinationAux || letter == kDestinationFile;
}

// Edits a one-character Y/N answer at column of the prompt line; returns
// the key code of the edit and the answer.
int16_t ask_yes_no(const char* question, int16_t column, char* answer) {
  ask(question);
  char text[2] = "";
  const int16_t key = edit_line(kPromptRow, column, kAnswerFlags, 1, text);
  *answer = text[0];
  return key;
}

// Done ends select_output with success; Back makes it ask for the destination again.
enum class Step { Done, Back };

// Opens printer number, retrying while the operator wants to wait.
// Returns 0 when it is open, or 1 to ask for the number again.
int16_t open_chosen_printer(int16_t number) {
  // With no retries left at the start, the first attempt fails straight through to the question. A
  // 'Y' grants 32767 further attempts, each after a pause, and when those run out the operator is
  // asked again.
  int32_t retries = 0;
  for (;;) {
    int16_t result = sys_open_printer(number);
    while (result != status::kOk && retries > 0) {
      sys_sleep_ms(kLockedReadPauseMs);
      --retries;
      result = sys_open_printer(number);
    }
    if (result == status::kOk) return 0;
    report_message(kSiteOutputQuestion, result, "");
    char answer = 0;
    const int16_t key = ask_yes_no("Do You Want To Wait   (Y/N)", kWaitColumn, &answer);
    if (key == kKeyF1) {
      show_help_topic(help_kind::kWaitForPrinter);
      continue;
    }
    // Anything but 'Y' counts as no here, so a stray key returns to the printer number instead of
    // starting a long wait.
    if (key == kBackedOut || answer != 'Y') return 1;
    retries = kPrinterWaitRetries;
  }
}

// The printer number for 'P' and 'C'.
Step choose_printer(char destination) {
  const int16_t limit = printer_limit();
  char text[3] = "";
  for (;;) {
    clear_line(kPromptRow);
    print_at(kPromptRow, 0, kAttrNormal, "Printer No.    (0-%d)", limit);
    const int16_t key = edit_line(kPromptRow, kPrinterColumn, kAnswerFlags, 2, text);
    if (key == kKeyF1) {
      show_help_topic(help_kind::kPrinterNumber);
      continue;
    }
    if (key == kBackedOut) return Step::Back;
    const int32_t number = decimal_value(text);
    if (number < 0 || number > limit) {
      report_message(kSiteOutputQuestion, kMessageBadAnswer, "");
      continue;
    }
    // The number is stored only once the printer is open. A refused wait asks for another number
    // and leaves the previous printer_number untouched.
    if (open_chosen_printer(static_cast<int16_t>(number)) != 0) continue;
    g_output.printer_number = static_cast<int16_t>(number);
    char suffix[16] = "";
    if (destination == kDestinationMode) {
      if (g_output.printer_mode == 0) {
        format_to_buffer(std::span<char>(suffix), " Compressed");
      } else {
        format_to_buffer(std::span<char>(suffix), " Mode %d", g_output.printer_mode);
      }
      // A printer number of 0 or more only loads the printer's record into printer_config; nothing
      // is printed yet. begin_output and release_output later pick the mode's strings out of it.
      // If the read fails, the error is shown and the record is zeroed, so the printer stays
      // selected but gets no mode strings.
      send_printer_codes(g_output.printer_number, g_output.printer_mode);
    }
    say("Printer %d Selected%s.", g_output.printer_number, suffix);
    return Step::Done;
  }
}

// Builds the output file's path: the name as typed (create and open put
// its file part into capitals).
void output_path(char* path) {
  format_to_buffer(std::span<char>(path, kPathSize), "%s", g_output.file_name);
}

// The output file for 'F': a new file, or an existing one emptied.
Step choose_file() {
  for (;;) {
    ask("File Name");
    char name[kOutputFileNameLength + 1] = "";
    const int16_t key =
        edit_line(kPromptRow, kFileNameColumn, kFileNameFlags, kOutputFileNameLength, name);
    if (key == kKeyF1) {
      show_help_topic(help_kind::kFileName);
      continue;
    }
    if (key == kBackedOut) {
      g_output.file_name[0] = 0;
      set_output_file_handle(kOutputFileChosen);
      return Step::Back;
    }
    // Both arrays hold kOutputFileNameLength + 1 bytes, so the copy takes the terminator along.
    // Change their sizes together.
    std::memcpy(g_output.file_name, name, sizeof name);

    char path[kPathSize];
    output_path(path);
    int16_t handle = -1;
    // This open only tests whether the file exists. Success leads to the delete question,
    // kNotFound goes straight on to the create, and any other error is shown and the name asked
    // again.
    int16_t result = sys_open(path, kOpenExclusive, &handle);
    if (result == status::kOk) {
      // The handle is given back before the question, so the file is not held while the operator
      // thinks and the create below does not meet our own exclusive open.
      sys_close(handle);
      bool delete_it = false;
      for (;;) {
        char answer = 0;
        const int16_t reply =
            ask_yes_no("File already exists - Delete   (Y/N)", kDeleteColumn, &answer);
        if (reply == kKeyF1) {
          show_help_topic(help_kind::kFileExists);
          continue;
        }
        if (reply == kBackedOut || answer == 'N') break;
        if (answer == 'Y') {
          delete_it = true;
          break;
        }
        report_message(kSiteOutputQuestion, kMessageBadAnswer, "");
      }
      // 'N' or backing out keeps the existing file and asks for a new name, not for a new
      // destination.
      if (!delete_it) continue;
    } else if (result != status::kNotFound) {
      report_message(kSiteOutputQuestion, result, g_output.file_name);
      continue;
    }

    output_path(path);
    result = sys_create(path, kOpenExclusive, &handle);
    if (result != status::kOk) {
      report_message(kSiteOutputQuestion, result, g_output.file_name);
      continue;
    }
    sys_close(handle);
    say("File %s Selected.", g_output.file_name);
    // The file now exists but is closed. This marker tells begin_output to open it.
    set_output_file_handle(kOutputFileChosen);
    return Step::Done;
  }
}

// The text is passed as an argument, not as the format, so a percent sign in a station string is
// written as it stands.
void write_station_string(int offset) { format_to_console("%s", station_text(offset)); }

}  // namespace

OutputState& output_state() { return g_output; }

int16_t output_lines_on_page() { return g_output.lines_on_page; }

const char* output_file_name() { return g_output.file_name; }

// The count runs on across sections until a new page, so a long screen
// report that never starts one would overflow it (as one byte it wrapped
// after 255 lines, and 36 lines went by without a pause). It turns back
// from 30000 to 20: both are multiples of the screen's 20-line pause, so
// the pauses keep their rhythm, and no page is that long.
void count_line_on_page() {
  constexpr int16_t kTurnBackAt = 30000;
  constexpr int16_t kTurnBackTo = 20;
  // The count must not turn back to 0: output_line skips its screen pause at 0, and release_output
  // takes 0 to mean that no page needs ending.
  if (++g_output.lines_on_page >= kTurnBackAt) g_output.lines_on_page = kTurnBackTo;
}

void start_output_page() { g_output.lines_on_page = 0; }

void end_screen_output() {
  // The flag makes a second call harmless, so release_output can call this whether or not the
  // report was finished.
  if (!g_output.screen_output_active) return;
  end_scrolling_output();
  g_output.screen_output_active = 0;
}

char output_destination() {
  const uint8_t letter = format_state().report.destination;
  // A byte that is not one of the five letters reads as 0, so the switches on the destination fall
  // to their default and do nothing.
  return is_destination(letter) ? static_cast<char>(letter) : 0;
}

void set_output_destination(char destination) {
  set_report_destination(static_cast<uint8_t>(destination));
}

int16_t output_file_handle() { return format_state().report.word; }

void set_output_file_handle(int16_t handle) { set_report_word(handle); }

bool output_file_open() {
  // 0 to 2 are the console and 4 the printer: never an output file (the
  // loader leaves the word at 0).
  const int16_t handle = output_file_handle();
  return handle > 2 && handle < kHandleCount && handle != kPrinterHandle;
}

int16_t select_output() {
  char answer[2] = "P";
  for (;;) {
    ask("Select- Screen,Printer,Compressed,Aux Port,File,Mode   (S,P,C,A,F,Mode(0-9))");
    const int16_t key = edit_line(kPromptRow, kDestinationColumn, kAnswerFlags, 1, answer);
    if (key == kKeyF1) {
      show_help_topic(help_kind::kDestination);
      continue;
    }
    if (key == kBackedOut) {
      clear_line(kPromptRow);
      set_output_destination(0);
      return kBackedOut;
    }
    char choice = answer[0];
    // A digit is shorthand for a printer in that mode: '5' stores mode 5 and becomes 'C'. Typing
    // 'C' itself gives mode 0, the same as '0'.
    if (choice >= '0' && choice <= '9') {
      g_output.printer_mode = static_cast<int16_t>(choice - '0');
      choice = kDestinationMode;
    } else if (choice == kDestinationMode) {
      g_output.printer_mode = 0;
    }
    if (!is_destination(static_cast<uint8_t>(choice))) {
      report_message(kSiteOutputQuestion, kMessageBadAnswer, "");
      continue;
    }
    // The letter is stored before the printer or file is settled. If that step goes back, the loop
    // asks again, and the letter is either replaced by the next valid answer or cleared when the
    // operator backs out.
    set_output_destination(choice);
    g_output.lines_on_page = 0;

    switch (choice) {
      case kDestinationAux:
        say("Aux Port Selected.");
        return 0;
      case kDestinationScreen:
        say("Screen Selected.");
        return 0;
      case kDestinationPrinter:
      case kDestinationMode:
        if (choose_printer(choice) == Step::Done) return 0;
        break;
      default:
        if (choose_file() == Step::Done) return 0;
        break;
    }
  }
}

int16_t begin_output() {
  // This must come before the file is opened below: it drops leftover buffered lines only while no
  // output file is open, and after the open they would go into the new file.
  start_report_watch();
  switch (output_destination()) {
    case kDestinationAux:
      write_station_string(station::kAuxPortOn);
      break;
    case kDestinationMode:
      send_printer_codes(kSendStartCodes, g_output.printer_mode);
      break;
    case kDestinationFile:
      // pause_report writes out and closes the file and sets this marker again, so continuing a
      // paused print comes back here and appends after the lines already written. A handle that is
      // already open is left alone.
      if (output_file_handle() == kOutputFileChosen) {
        char path[kPathSize];
        output_path(path);
        int16_t handle = -1;
        const int16_t result = sys_open(path, kOpenAppendBit, &handle);
        if (result != status::kOk) return report_message(kSiteOutputFile, result, g_output.file_name);
        set_output_file_handle(handle);
      }
      break;
    case kDestinationScreen: {
      // Screen output already under way is neither cleared nor started twice, which keeps begin
      // and end paired.
      if (g_output.screen_output_active) break;
      use_attribute(1);
      if (screen_method() != 0) {
        screen_clear(normal_blank_attribute());
        move_cursor(0, 0);
      } else {
        print_at(0, 0, 1, "%s", station_text(station::kScreenStart));
      }
      move_cursor(kMessageRow, 0);
      // The terminal is shown the cleared screen before the report writes
      // to it line by line.
      flush_console();
      begin_scrolling_output();
      g_output.screen_output_active = 1;
      break;
    }
    default:
      break;
  }
  return 0;
}

int16_t release_output() {
  switch (output_destination()) {
    case kDestinationAux:
      if (g_output.lines_on_page != 0) {
        write_station_string(station::kAuxPortOn);
        new_page();
        write_station_string(station::kAuxPortOff);
      }
      break;
    case kDestinationPrinter:
    case kDestinationMode:
      // A count of 0 means nothing was sent since the last new page, so no empty page is put out.
      if (g_output.lines_on_page != 0) new_page();
      if (output_destination() == kDestinationMode) {
        // The end string has to go out while the printer is still open and printer_mode still
        // names the mode that was started.
        send_printer_codes(kSendEndCodes, g_output.printer_mode);
      }
      sys_close_printer();
      break;
    case kDestinationScreen:
      // A report that was not finished still holds the screen's recording
      // and the configuration's flag down.
      end_screen_output();
      draw_header(kHeaderClearOnly);
      break;
    default:
      break;
  }
  // The choice is cleared only after the switch, because the steps above still read the
  // destination.
  set_output_destination(0);
  g_output.file_name[0] = 0;
  g_output.lines_on_page = 0;
  set_output_file_handle(-1);
  return 0;
}

int16_t send_printer_codes(int16_t printer_number, int16_t mode) {
  if (printer_number >= 0) {
    const char* directory = env_value("AUSER");
    char path[kPathSize];
    format_to_buffer(std::span<char>(path), "%s%s", directory ? directory : "", kConfigFileName);
    int16_t handle = -1;
    int16_t result = sys_open(path, kOpenShared, &handle);
    if (result == status::kOk) {
      // Printer 2, for example, is record 2 + 33 = 35.
      result = sys_read(g_output.printer_config, printer_number + kFirstPrinterRecord,
                        kPrinterRecordLength, handle);
      sys_close(handle);
    }
    if (result != status::kOk) {
      // No codes rather than those of another printer.
      std::memset(g_output.printer_config, 0, sizeof g_output.printer_config);
      return report_message(kSiteOutputFile, result, kConfigFileName);
    }
    return 0;
  }
  if ((printer_number != kSendStartCodes && printer_number != kSendEndCodes) || mode < 0 ||
      mode >= printer_record::kModes) {
    return 0;
  }
  const int base =
      printer_number == kSendStartCodes ? printer_record::kStartStrings : printer_record::kEndStrings;
  // For mode 3 the start string is at 25 + 45 = 70 and the end string at 175 + 45 = 220. The mode
  // check above keeps the offset within the ten strings of each group.
  const auto* codes = g_output.printer_config + base + printer_record::kStringSize * mode;
  // The length is capped at 15 bytes, so a string that fills its slot without a NUL does not run
  // on into the next mode's. An empty string sends nothing and counts as success.
  const size_t length = strnlen(reinterpret_cast<const char*>(codes), printer_record::kStringSize);
  if (length == 0) return 0;
  return sys_print(codes, static_cast<uint16_t>(length));
}
