// The pages of a report and its end on the destination: the RTN prompt of
// the screen, blank lines to the page length or a form feed elsewhere, the
// last page and the close of an output file.
#include "forms/messages.h"
#include "forms/report_formats_file.h"
#include "reports/output_destination.h"
#include "reports/report_lines_internal.h"
#include "system/format.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/sys_call.h"

namespace {

bool report_format_in_use() { return report_table() != nullptr || report_read_from_file(); }

}  // namespace

int16_t report_layout(int16_t section, int16_t* usable_lines, int16_t* lines_on_page,
                      int16_t* section_lines, int16_t* occurrences_across) {
  ScreenEntry header;
  if (read_report_entry(kReadSectionHeader, section, &header) != 0) {
    return report_message(kSiteReportLayout, kMessageNoSectionHeader, "");
  }
  *usable_lines = static_cast<int16_t>(report_page_length() - report_bottom_lines());
  *lines_on_page = output_lines_on_page();
  *section_lines = header.bytes[report_record::kSectionLines];
  *occurrences_across = 0;
  if (header.bytes[report_record::kSectionType] == kSectionAcross) {
    ScreenEntry across;
    if (read_report_entry(kReadAcrossEntry, section, &across) == 0) {
      *occurrences_across = across.bytes[report_record::kAcrossCount];
    }
  }
  return 0;
}

int16_t new_page() {
  if (output_destination() == kDestinationScreen) {
    format_to_console("\n\n%-79.79s", kReturnPrompt);
    wait_for_report_key();
    format_to_console("\r");
  } else if (!report_format_in_use()) {
    // A form feed line (output_line leaves the line buffer blank).
    output_line("\f");
  } else {
    const uint8_t page_length = report_page_length();
    while (output_lines_on_page() < page_length) {
      blank_line();
      output_line(report_state().line);
    }
  }
  start_output_page();
  return 0;
}

int16_t finish_report() {
  // The report's formats may be released after it: its sections are not
  // looked for there again.
  forget_table_sections();
  switch (output_destination()) {
    case kDestinationAux:
      format_to_console("%s", station_text(station::kAuxPortOff));
      break;
    case kDestinationFile:
      if (output_file_open()) {
        if (output_lines_on_page() != 0) new_page();
        write_report_file();
        sys_close(output_file_handle());
        set_output_file_handle(kOutputFileChosen);
      } else {
        // Lines for a file that would not open fail as they always did.
        write_report_file();
      }
      break;
    case kDestinationScreen:
      if (output_lines_on_page() != 0) {
        format_to_console("\n\n%s", kReturnPrompt);
        get_key(0);
        clear_line(kMessageRow);
      }
      end_screen_output();
      discard_typed_keys();
      break;
    default:
      break;
  }
  return 0;
}
