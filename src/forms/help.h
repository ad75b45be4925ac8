// Help texts. A help entry is a run of consecutive 70-byte records of a
// help file, sorted by their first seven bytes: the program, the section
// (the screen for field help), the kind of item, 0, the item number and the
// line number. The standard entries (the standard keys, the prompts) are in
// UTILHELP.DAT, every module's own in "%sHELP.DAT", both in the AFILES
// directory.
//
// The key each F1 passes, (program, section, kind, number), and the file it
// is looked up in:
//
//   F1 in a field of screen s of program p    (p, s, source, field)  module
//       source is the field's byte 17 ('D' a file field, 'V' a variable);
//       field its field number (bytes 8-9)
//   F1 at the menu of program p               (0, p, 'X', 0)         module
//   F1 at a menu outside any program          (0, 0, 'O', 0)         module
//   F1 in a message or help window            (0, 0, 'X', 0)         UTILHELP
//       (the standard keys)
//   ARE YOU SURE   (Y/N)                      (0, 0, 'Y', 0)         UTILHELP
//   Please Enter RTN To Continue:             (0, 0, 'R', 0)         UTILHELP
//   Alignment Correct   (Y/N)                 (0, 0, 'A', 0)         UTILHELP
//   the select window (F6)                    (0, 0, 'W', 0)         UTILHELP
//
// The other prompts name their help by a topic number, and the topic number
// is the kind letter of an entry of the standard file: topic 67 is
// (0, 0, 'C', 0). Program, section and number 0 with any kind but 'O' is
// exactly the key that show_help looks up in UTILHELP.DAT, and these prompts
// belong to every module alike:
//
//   topic 67 'C'  the calculator (Ctrl-C)
//   topic 69 'E'  File already exists - Delete   (Y/N)
//   topic 70 'F'  File Name (output to a file)
//   topic 71 'G'  ... Not Found. Affect mmmm00PL.DAT   (Y/N)
//   topic 78 'N'  Printer No.
//   topic 80 'P'  Select- Screen,Printer,Compressed,Aux Port,File,Mode
//   topic 84 'T'  Do You Want To Wait   (Y/N) (printer not ready)
//   topic 90 'Z'  Enter Company cc's Authorization For ...
#pragma once

#include <cstdint>

constexpr const char* kStandardHelpFileName = "UTILHELP.DAT";
constexpr int kHelpRecordLength = 70;
namespace help_record {
constexpr int kProgram = 0;
constexpr int kSection = 1;
constexpr int kKind = 2;
constexpr int kZero = 3;
constexpr int kNumber = 4;     // big-endian
constexpr int kLine = 6;       // 1 for the first line of an entry
constexpr int kLineCount = 7;  // lines of the entry, in its first record
constexpr int kText = 8;       // 62 bytes, 60 shown
constexpr int kTextSize = 62;
constexpr int kKeyLength = 7;
}  // namespace help_record

// The kind letters of the standard entries (see the table above).
namespace help_kind {
constexpr char kStandardKeys = 'X';
constexpr char kMenu = 'X';  // with the program as section: its menu
constexpr char kOuterMenu = 'O';
constexpr char kConfirm = 'Y';
constexpr char kReturn = 'R';
constexpr char kAlignment = 'A';
constexpr char kSelectWindow = 'W';
constexpr char kCalculator = 'C';           // topic 67
constexpr char kFileExists = 'E';           // topic 69
constexpr char kFileName = 'F';             // topic 70
constexpr char kSharedReportFormats = 'G';  // topic 71
constexpr char kPrinterNumber = 'N';        // topic 78
constexpr char kDestination = 'P';          // topic 80
constexpr char kWaitForPrinter = 'T';       // topic 84
constexpr char kAuthorization = 'Z';        // topic 90
}  // namespace help_kind

// Site of the help routines' messages, and the message when the text of an
// entry does not fit the heap.
constexpr int16_t kSiteHelp = 149;
constexpr int16_t kMessageNoRoomForHelp = 26;

// Shows the help entry (program, section, kind, number) in a window.
// Returns 0 when it was shown, -1 when the file has no such entry (nothing
// is shown), or the number of a failure, already reported. With the
// environment variable AHELP set it shows the entry's key instead
// (help_key_window).
int16_t show_help(int16_t program, int16_t section, char kind, int16_t number);

// For the writer of help texts: a window naming the key a help entry needs,
// until Esc. Only when AHELP is set; returns 0.
int16_t help_key_window(int16_t program, int16_t section, char kind, int16_t number);
