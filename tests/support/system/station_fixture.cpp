/*
 * Builds an xterm station record and sets up the station state around a test. The constructor
 * resets the screen state and the configuration, loads the record, starts the screen, marks
 * start-up as done and then installs the virtual terminal. The destructor takes the terminal out,
 * clears the same state and restores the start-up flags. Because of that clearing, the lifetimes
 * of two fixtures must not overlap.
 */
#include "station_fixture.h"

#include <cstring>

#include "system/station_startup.h"
#include "system/screen.h"
#include "system/station_config.h"

namespace {

void put_text(uint8_t* record, int offset, const char* text) {
  // At most kStationTextWidth - 1 bytes are copied over the zeroed field, so a longer text is cut
  // and the last byte still ends it.
  std::memset(record + offset, 0, kStationTextWidth);
  std::strncpy(reinterpret_cast<char*>(record + offset), text, kStationTextWidth - 1);
}

}  // namespace

void fill_xterm_station_record(uint8_t* record) {
  std::memset(record, 0, kStationRecordLength);
  put_text(record, station::kDescription, xterm_station::kDescription);
  put_text(record, station::kClearScreen, xterm_station::kClearScreen);
  // Entry 0 is the normal sequence and entry n belongs to attribute bit n - 1.
  for (int n = 0; n < 7; ++n) {
    put_text(record, station::kAttributes + n * kStationTextWidth,
             xterm_station::kAttributeSequences[n]);
  }
  put_text(record, station::kAuxPortOn, xterm_station::kAuxPortOn);
  put_text(record, station::kAuxPortOff, xterm_station::kAuxPortOff);
  put_text(record, station::kScreenStart, xterm_station::kScreenStart);
  // kStationKeyCount must not exceed the sixteen entries of kSlots.
  for (int k = 0; k < kStationKeyCount; ++k) {
    put_text(record, station::kKeySequences + k * kStationTextWidth, xterm_keys::kSlots[k]);
  }
  record[station::kFillChar] = xterm_station::kFillChar;
  record[station::kVerticalLine] = xterm_station::kVerticalLine;
  record[station::kHorizontalLine] = xterm_station::kHorizontalLine;
  record[station::kTopLeft] = xterm_station::kCorner;
  record[station::kTopRight] = xterm_station::kCorner;
  record[station::kBottomRight] = xterm_station::kCorner;
  record[station::kBottomLeft] = xterm_station::kCorner;
  put_text(record, station::kCursorPrefix, xterm_station::kCursorPrefix);
  put_text(record, station::kCursorSeparator, xterm_station::kCursorSeparator);
  put_text(record, station::kCursorSuffix, xterm_station::kCursorSuffix);
  record[station::kRowOffset] = xterm_station::kRowOffset;
  record[station::kColumnOffset] = xterm_station::kColumnOffset;
  record[station::kRowFirst] = xterm_station::kRowFirst;
  record[station::kCoordinateForm] = xterm_station::kCoordinateForm;
  // The dates are eight bare characters without a terminator, unlike the text fields.
  std::memcpy(record + station::kWorkingDate, xterm_station::kWorkingDate, 8);
  std::memcpy(record + station::kLastUpdateDate, xterm_station::kWorkingDate, 8);
  record[station::kScreenAccess] = 0;
}

StationFixture::StationFixture(Access access) : access_(access) {
  reset_screen_state();
  clear_station_config();
  uint8_t record[kStationRecordLength];
  fill_xterm_station_record(record);
  if (access == Access::Direct) {
    // On a PC station each attribute "sequence" is the video attribute.
    for (int n = 0; n < 7; ++n) {
      uint8_t* text = record + station::kAttributes + n * kStationTextWidth;
      // Clears the whole xterm sequence, so that nothing of it follows the single attribute byte:
      // for bit 0, 0x70 replaces ESC [0;7m.
      std::memset(text, 0, kStationTextWidth);
      text[0] = pc_station::kVideoAttributes[n];
    }
    record[station::kScreenAccess] = choose_screen_method(pc_station::kScreenAccess);
  }
  set_station_record(record);
  set_station_loaded(true);
  start_station_screen();
  // The station counts as set up: no start-up checks, no signal handlers.
  saved_system_checked_ = system_check_done();
  // Both flags must be read before set_startup_done overwrites them, or the destructor would
  // restore the wrong values.
  saved_station_set_up_ = station_is_set_up();
  set_startup_done(true, true);
  install_terminal_device(&terminal_);
}

StationFixture::~StationFixture() {
  // The device must be replaced before terminal_ is destroyed, which happens right after this
  // body.
  install_terminal_device(nullptr);
  clear_station_config();
  reset_screen_state();
  set_startup_done(saved_system_checked_, saved_station_set_up_);
}
