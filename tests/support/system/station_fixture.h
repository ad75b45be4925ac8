// A station for tests: fills the station configuration with the description
// of an xterm-like terminal, marks the configuration loaded and the station
// set up (so no start-up checks run), resets the screen state and installs a
// virtual terminal that takes the output and gives the scripted keys.
//
// Use it as a member of a test fixture or as a local in a test:
//
//   StationFixture station;                      // console terminal (method 0)
//   station.terminal().type(xterm_keys::kF1);    // script keys
//   edit_line(...);
//   EXPECT_EQ(station.terminal().row(5), "...");
//
//   StationFixture pc(StationFixture::Access::Direct);  // colour adapter method
//
// The destructor puts the standard terminal device back and clears the
// station configuration and the screen state again.
#pragma once

#include <cstdint>

#include "virtual_terminal.h"

// The terminal description the fixture writes into the station record.
namespace xterm_station {
constexpr const char* kDescription = "XTERM TEST STATION";
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";
// Cursor address ESC [ row ; column H, one-based, row first, two digits.
constexpr const char* kCursorPrefix = "\x1b[";
constexpr const char* kCursorSeparator = ";";
constexpr const char* kCursorSuffix = "H";
constexpr uint8_t kRowOffset = 1;
constexpr uint8_t kColumnOffset = 1;
constexpr uint8_t kRowFirst = 'Y';
constexpr uint8_t kCoordinateForm = 2;
// Attribute sequences: normal, then attribute bits 0 to 5. The bit-0
// sequence stands in for the normal one, so it resets the others first.
constexpr const char* kAttributeSequences[7] = {
    "\x1b[0m",    // normal
    "\x1b[0;7m",  // bit 0 (1): reverse
    "\x1b[1m",    // bit 1 (2): bold
    "\x1b[4m",    // bit 2 (4): underline
    "\x1b[7m",    // bit 3 (8): reverse (fields while they are edited)
    "\x1b[5m",    // bit 4 (16): blink
    "\x1b[2m",    // bit 5 (32): dim
};
constexpr uint8_t kFillChar = '.';
constexpr uint8_t kVerticalLine = '|';
constexpr uint8_t kHorizontalLine = '-';
constexpr uint8_t kCorner = '+';  // all four corners
constexpr const char* kScreenStart = "";
constexpr const char* kAuxPortOn = "";
constexpr const char* kAuxPortOff = "";
constexpr const char* kWorkingDate = "06/15/95";
}  // namespace xterm_station

// The sequences an xterm sends for the keys of the line editor's key table,
// in the order of the table's slots (slot k of the station record).
namespace xterm_keys {
constexpr const char* kUp = "\x1b[A";         // slot 0
constexpr const char* kDown = "\x1b[B";       // slot 1
constexpr const char* kLeft = "\x1b[D";       // slot 2
constexpr const char* kRight = "\x1b[C";      // slot 3
constexpr const char* kF1 = "\x1bOP";         // slots 4 to 12: F1 to F9
constexpr const char* kF2 = "\x1bOQ";
constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF6 = "\x1b[17~";
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kDelete = "\x1b[3~";    // slot 13
constexpr const char* kBackspace = "\x7f";    // slot 14
constexpr const char* kEsc = "\x1b";          // slot 15
// Plain keys that keep their codes.
constexpr const char* kEnter = "\r";
constexpr const char* kTab = "\t";
constexpr const char* kCtrlC = "\x03";
constexpr const char* kCtrlZ = "\x1a";
// All sixteen slots in order.
constexpr const char* kSlots[16] = {kUp, kDown, kLeft, kRight, kF1, kF2, kF3, kF4,
                                    kF5, kF6, kF7, kF8, kF9, kDelete, kBackspace, kEsc};
}  // namespace xterm_keys

// The video attributes of the direct variant: the first byte of each
// attribute sequence is the PC video attribute (normal, bits 0 to 5).
namespace pc_station {
constexpr uint8_t kVideoAttributes[7] = {
    0x07,  // normal: light grey on black
    0x70,  // bit 0: black on light grey
    0x0F,  // bit 1: white on black
    0x1F,  // bit 2: white on blue
    0x4F,  // bit 3: white on red
    0x87,  // bit 4: blinking light grey
    0x02,  // bit 5: green on black
};
constexpr uint8_t kScreenAccess = 2;  // colour adapter memory
}  // namespace pc_station

// Writes the xterm description into an 810-byte station record (the
// attribute sequences of the console variant).
void fill_xterm_station_record(uint8_t* record);

class StationFixture {
 public:
  enum class Access {
    Console,  // screen access 0: the station's sequences go to the terminal
    Direct,   // screen access 2: the emulated colour adapter memory
  };

  explicit StationFixture(Access access = Access::Console);
  ~StationFixture();
  StationFixture(const StationFixture&) = delete;
  StationFixture& operator=(const StationFixture&) = delete;

  VirtualTerminal& terminal() { return terminal_; }
  Access access() const { return access_; }

 private:
  Access access_;
  VirtualTerminal terminal_;
  bool saved_system_checked_ = false;
  bool saved_station_set_up_ = false;
};
