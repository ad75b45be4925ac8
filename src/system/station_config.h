// The station configuration: the station's 810-byte record of the
// configuration file, kept in one process-wide area. Texts are NUL-terminated
// within their fields. It is cleared at start-up and filled when the program
// initialisation loads the station record; tests fill it with a terminal
// description of their own. The area itself is in station_config_internal.h.
#pragma once

#include <cstdint>

constexpr int kStationRecordLength = 810;
constexpr int kStationTextWidth = 25;
constexpr int kStationKeyCount = 16;

// Byte offsets of the station record.
namespace station {
constexpr int kDescription = 0;       // "UNDEFINED" or blank: not set up
constexpr int kClearScreen = 25;      // clear-screen sequence of a console terminal
constexpr int kAttributes = 50;       // 7 x 25: normal, attribute bit 0, bits 1 to 5
constexpr int kAuxPortOn = 225;
constexpr int kAuxPortOff = 250;
constexpr int kScreenStart = 275;     // written at top left when screen output begins
constexpr int kKeySequences = 300;    // 16 x 25, slot k for key table entry k
constexpr int kFillChar = 700;
constexpr int kVerticalLine = 701;
constexpr int kHorizontalLine = 702;
constexpr int kTopLeft = 703;
constexpr int kTopRight = 704;
constexpr int kBottomRight = 705;
constexpr int kBottomLeft = 706;
constexpr int kCursorPrefix = 707;
constexpr int kCursorSeparator = 732;
constexpr int kCursorSuffix = 757;
constexpr int kRowOffset = 782;       // unsigned byte added to the row
constexpr int kColumnOffset = 783;    // unsigned byte added to the column
constexpr int kRowFirst = 784;        // 'Y': the row is sent first
constexpr int kCoordinateForm = 785;  // 1 one character, 3 three digits, other two digits
constexpr int kWorkingDate = 786;     // 9: MM/DD/YY or MM.DD.YY
constexpr int kLastUpdateDate = 795;  // 9
constexpr int kScreenAccess = 807;    // 0 console; after loading 1 mono, 2 colour, 3 BIOS
}  // namespace station

// The whole record and the loaded flag cleared (the process's start: no
// station is known yet).
void clear_station_config();
// The station record read from the configuration file takes the place of
// the one in memory.
void set_station_record(const uint8_t record[kStationRecordLength]);
// Bytes of the record in memory (the screen method chosen for this machine,
// the working date) changed; the file is written by its own code.
void set_station_bytes(int offset, const void* bytes, int length);
// The configuration loaded flag: raised by program initialisation once the
// station record is read; lowered while a report scrolls on the screen (the
// screen then goes the console way) and when the station is released with a
// direct screen method, which is chosen again with the next record.
void set_station_loaded(bool loaded);
// The configuration loaded flag as it stands.
bool station_loaded();
// The whole record in memory, to read (its bytes change only through the
// operations above).
const uint8_t* station_record();

// A text field of the record (always terminated inside the record).
const char* station_text(int offset);
// Attribute sequence n (0 normal, 1 bit 0, ... 6 bit 5).
const char* station_attribute_sequence(int n);
// Key sequence of key table slot k (0 to 15).
const char* station_key_sequence(int k);
uint8_t station_byte(int offset);
