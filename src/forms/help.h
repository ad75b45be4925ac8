// Help texts. A help entry is a run of consecutive 70-byte records of a
// help file, sorted by their first seven bytes: the program, the section
// (the screen for field help), the kind of item, 0, the item number and the
// line number. The standard entries (the standard keys, the prompts) are in
// UTILHELP.DAT, every module's own in "%sHELP.DAT", both in the AFILES
// directory.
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

// Site of the help routines' messages.
constexpr int16_t kSiteHelp = 149;

// Shows the help entry (program, section, kind, number) in a window.
// Returns 0 when it was shown, -1 when the file has no such entry (nothing
// is shown), or the number of a failure, already reported. With the
// environment variable AHELP set it shows the entry's key instead
// (help_key_window).
int16_t show_help(int16_t program, int16_t section, char kind, int16_t number);

// For the writer of help texts: a window naming the key a help entry needs,
// until Esc. Only when AHELP is set; returns 0.
int16_t help_key_window(int16_t program, int16_t section, char kind, int16_t number);
