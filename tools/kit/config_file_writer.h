// The kit's writer of the configuration file "UTCONFIG.DAT": fixed
// 810-byte records without a record header. Record t + 1 is the station
// record of terminal number t (0 to 31), record p + 33 the printer record
// of printer p. Records the file holds but no station or printer fills are
// zeros.
//
// Station record: the terminal description (texts of at most 24
// characters, each NUL-terminated in its 25-byte field), the key
// sequences, the line characters, the working date and the screen-access
// byte; see system/station_config.h for the offsets.
//
// Printer record:
//   0    25       the printer's name (the kit's own; not read by the system)
//   25   10 x 15  start strings: for mode m the control string at 25 + 15m
//   175  10 x 15  end strings: for mode m the string at 175 + 15m
// Control strings hold at most 14 bytes and may contain any byte but NUL.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

constexpr int kConfigRecordLength = 810;
constexpr int kConfigStationCount = 32;
constexpr int kConfigFirstPrinterRecord = 33;
constexpr int kPrinterModes = 10;

struct StationRecord {
  std::string description;   // "UNDEFINED" or blank: the station is not set up
  std::string clear_screen;
  std::array<std::string, 7> attributes;  // normal, then attribute bits 0 to 5
  std::string aux_port_on;
  std::string aux_port_off;
  std::string screen_start;
  std::array<std::string, 16> keys;  // Up, Down, Left, Right, F1-F9, Delete, Backspace, Esc
  uint8_t fill_char = '.';
  uint8_t vertical_line = '|';
  uint8_t horizontal_line = '-';
  uint8_t top_left = '+';
  uint8_t top_right = '+';
  uint8_t bottom_right = '+';
  uint8_t bottom_left = '+';
  std::string cursor_prefix;
  std::string cursor_separator;
  std::string cursor_suffix;
  uint8_t row_offset = 0;
  uint8_t column_offset = 0;
  bool row_first = true;
  uint8_t coordinate_form = 2;  // 1 one character, 3 three digits, other two digits
  std::string working_date;     // MM/DD/YY or MM.DD.YY
  std::string last_update_date;
  uint8_t screen_access = 0;    // 0 console terminal, 1 monochrome, 2 colour, other BIOS
};

struct PrinterRecord {
  std::string name;
  std::array<std::string, kPrinterModes> start_strings;
  std::array<std::string, kPrinterModes> end_strings;
};

struct ConfigFile {
  std::map<int, StationRecord> stations;  // by terminal number, 0 to 31
  std::map<int, PrinterRecord> printers;  // by printer number, 0 and up
};

std::vector<uint8_t> station_record_image(const StationRecord& station);
std::vector<uint8_t> printer_record_image(const PrinterRecord& printer);

// The file image: up to the highest record any station or printer needs.
// Terminal numbers outside 0 to 31 and negative printer numbers are left
// out (they have no record).
std::vector<uint8_t> config_file_image(const ConfigFile& config);

// Writes UTCONFIG.DAT into directory (ending in '/', or empty for the
// current one). Returns 0, or 1 with the reason in *error.
int write_config_file(const std::string& directory, const ConfigFile& config,
                      std::string* error = nullptr);
