// Where a report goes: the screen, a printer (plain, compressed or in one
// of nine special modes), the printer on the terminal's auxiliary port, or
// a file. select_output asks the operator on the prompt line (row 22) and
// prepares the destination; begin_output starts output on it; the report
// lines (reports/report_lines.h) send lines to it; release_output ends its
// use and clears the choice. The printer modes take their control strings
// from the printer records of the configuration file UTCONFIG.DAT.
//
// The destination letter and the output file handle are kept in the report
// format control block (forms/screen_formats.h), in its byte and its
// 16-bit word; the rest of the output state is the module's own
// (reports/output_destination_internal.h) and is read through the
// operations below.
#pragma once

#include <cstdint>

// Destinations.
constexpr char kDestinationScreen = 'S';
constexpr char kDestinationPrinter = 'P';
constexpr char kDestinationMode = 'C';  // a printer in a mode (0 compressed, 1 to 9)
constexpr char kDestinationAux = 'A';
constexpr char kDestinationFile = 'F';

// The output file handle while the file is chosen but not open.
constexpr int16_t kOutputFileChosen = 0xFF;
constexpr int kOutputFileNameLength = 50;

// The configuration file's printer records: printer p is record p + 33,
// 810 bytes; for mode m the start string at 25 + 15m and the end string at
// 175 + 15m, each NUL-terminated.
constexpr const char* kConfigFileName = "UTCONFIG.DAT";
constexpr int kPrinterRecordLength = 810;
constexpr int kFirstPrinterRecord = 33;
namespace printer_record {
constexpr int kStartStrings = 25;
constexpr int kEndStrings = 175;
constexpr int kStringSize = 15;
constexpr int kModes = 10;
}  // namespace printer_record

// send_printer_codes' printer numbers for sending.
constexpr int16_t kSendStartCodes = -1;
constexpr int16_t kSendEndCodes = -2;

// Sites of this module.
constexpr int16_t kSiteOutputQuestion = 69;
constexpr int16_t kSiteOutputFile = 78;

// The lines sent since the last new page. A count that reaches 30000
// without a new page turns back to 20 (see count_line_on_page).
int16_t output_lines_on_page();
// The output file's name as the operator typed it ("" when none is chosen).
const char* output_file_name();

// The destination chosen: 'S', 'P', 'C', 'A', 'F', or 0 for none.
char output_destination();
void set_output_destination(char destination);
// The output file handle: -1 none, 0xFF chosen but not open, else open.
int16_t output_file_handle();
void set_output_file_handle(int16_t handle);
bool output_file_open();

// Asks for the destination. Returns 0 when one was chosen (a numbered
// printer is then open; a file is created empty and closed), 45 when the
// operator backed out of the question (no destination).
int16_t select_output();

// Starts output: the keyboard watch of the report lines on, then the
// auxiliary port switched on, the start string of a printer mode sent, the
// output file opened for appending, or the screen cleared for a report
// that scrolls. Returns 0, or the open error of the output file (shown,
// site 78).
int16_t begin_output();

// The lines on the page: one more sent, or a new page begun.
void count_line_on_page();
void start_output_page();

// Screen output begun by begin_output ends (finish_report, or
// release_output for a report left unfinished): the screen's recording and
// the configuration loaded flag are raised again. Nothing happens when no
// screen output is active.
void end_screen_output();

// Ends the use of the destination (the last page ended on a printer or the
// auxiliary port, a printer mode's end string, the printer closed, the
// screen cleared) and clears the choice. Returns 0.
int16_t release_output();

// Printer number 0 or more: reads that printer's record into the printer
// configuration (an error is shown with site 78 and the file's name, and
// returned). -1 sends the start string of mode to the printer, -2 its end
// string. Returns 0 or the error.
int16_t send_printer_codes(int16_t printer_number, int16_t mode);
