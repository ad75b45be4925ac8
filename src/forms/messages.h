// Numbered messages. Every status code of the system is also the number of
// the message that describes it; report_message shows it with the site (the
// place that reported), the program and its version.
//
// The texts live in the message file UTMESSAG.DAT of the AFILES directory:
// record n is message n. The first few messages every program needs are
// kept in the message cache (forms/message_cache.h), read once per process.
//
// Record files and the definitions loader, below the forms layer, reach
// report_message through the file reporter (datafiles/file_reporter.h)
// that control connects at start-up.
#pragma once

#include <cstdint>

// The message pending flag: 1 after a message was shown, until the operator
// leaves the next input (the line editor and the RTN prompt clear it); while
// it is set, report_message shows nothing. A notice shown outside
// report_message marks itself pending.
bool message_pending();
void set_message_pending(bool pending);

// The message file and its 68-byte records.
constexpr const char* kMessageFileName = "UTMESSAG.DAT";
constexpr int kMessageRecordLength = 68;
namespace message_record {
constexpr int kSeverity = 0;   // shown after the number; 'F' ends the program
constexpr int kStyle = 1;      // 'W': always shown in a window
constexpr int kLines = 2;      // lines of the message, 0 counts as 1
constexpr int kText = 3;       // 61 bytes, NUL-terminated; in a window a format
constexpr int kTextSize = 61;
constexpr int kNextLine = 64;  // big-endian record of the next line, 0 none
}  // namespace message_record

constexpr char kSeverityFatal = 'F';
constexpr char kStyleWindow = 'W';

// The text shown when the message file does not give the message.
constexpr const char* kNoMessageText = "Please refer to manual for error description.";

// Shows message number with the site and the caller's text (may be null or
// empty). Returns 0 for number 0 (nothing shown), otherwise the number; a
// message of severity 'F' ends the process through fatal_exit instead.
int16_t report_message(int16_t site, int16_t number, const char* text);

// A notice without a message number: unless a message is pending, text on
// the message line, a wait for RTN, and the message marked pending.
void show_waiting_notice(const char* text);

// Shows one message: on the console before the station configuration is
// loaded, on line 23, or in a window (style 'W', or whenever a window is
// open). record is a 68-byte message record; handle is the open message
// file, from which continuation lines are read, or -1. Sets the message
// pending flag.
void show_message(int16_t site, int16_t number, const uint8_t* record, int16_t handle,
                  const char* text);
