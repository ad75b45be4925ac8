/*
 * Builds the whole configuration file in memory and then hands it to write_file_bytes in one call.
 * config_file_image goes over the stations and printers twice: the first pass finds the highest
 * record needed, the second copies each finished 810-byte record image to its place. The record
 * images start as zeros, and the text copying relies on that for the closing NUL, so a new field
 * must go into a zeroed record.
 */
#include "config_file_writer.h"

#include <algorithm>
#include <cstring>

#include "record_image.h"
#include "system/station_config.h"

namespace {

constexpr size_t kRecordLength = kConfigRecordLength;
constexpr size_t kTextWidth = kStationTextWidth;

// The areas of the printer record touch: the name fills bytes 0 to 24, ten start strings of 15
// bytes fill 25 to 174, and the end strings fill 175 to 324. Changing a width or the number of
// modes moves the starts that follow.
constexpr size_t kPrinterName = 0;
constexpr size_t kPrinterNameWidth = 25;
constexpr size_t kStartStrings = 25;
constexpr size_t kEndStrings = 175;
constexpr size_t kControlWidth = 15;

// Up to width - 1 bytes and a NUL.
void put_text(uint8_t* record, size_t offset, const std::string& text, size_t width) {
  // No NUL is written here: the byte after the text is already 0 in the fresh image. Longer text
  // is cut without notice, so 30 characters for a 25-byte field leave 24.
  std::memcpy(record + offset, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

std::vector<uint8_t> station_record_image(const StationRecord& s) {
  std::vector<uint8_t> image(kRecordLength, 0);
  uint8_t* r = image.data();
  put_text(r, station::kDescription, s.description, kTextWidth);
  put_text(r, station::kClearScreen, s.clear_screen, kTextWidth);
  for (size_t n = 0; n < s.attributes.size(); ++n) {
    put_text(r, station::kAttributes + n * kTextWidth, s.attributes[n], kTextWidth);
  }
  put_text(r, station::kAuxPortOn, s.aux_port_on, kTextWidth);
  put_text(r, station::kAuxPortOff, s.aux_port_off, kTextWidth);
  put_text(r, station::kScreenStart, s.screen_start, kTextWidth);
  for (size_t k = 0; k < s.keys.size(); ++k) {
    put_text(r, station::kKeySequences + k * kTextWidth, s.keys[k], kTextWidth);
  }
  r[station::kFillChar] = s.fill_char;
  r[station::kVerticalLine] = s.vertical_line;
  r[station::kHorizontalLine] = s.horizontal_line;
  r[station::kTopLeft] = s.top_left;
  r[station::kTopRight] = s.top_right;
  r[station::kBottomRight] = s.bottom_right;
  r[station::kBottomLeft] = s.bottom_left;
  put_text(r, station::kCursorPrefix, s.cursor_prefix, kTextWidth);
  put_text(r, station::kCursorSeparator, s.cursor_separator, kTextWidth);
  put_text(r, station::kCursorSuffix, s.cursor_suffix, kTextWidth);
  r[station::kRowOffset] = s.row_offset;
  r[station::kColumnOffset] = s.column_offset;
  r[station::kRowFirst] = s.row_first ? 'Y' : 'N';
  r[station::kCoordinateForm] = s.coordinate_form;
  // Eight characters such as MM/DD/YY and the NUL make the 9 bytes.
  put_text(r, station::kWorkingDate, s.working_date, 9);
  put_text(r, station::kLastUpdateDate, s.last_update_date, 9);
  r[station::kScreenAccess] = s.screen_access;
  return image;
}

std::vector<uint8_t> printer_record_image(const PrinterRecord& p) {
  std::vector<uint8_t> image(kRecordLength, 0);
  uint8_t* r = image.data();
  put_text(r, kPrinterName, p.name, kPrinterNameWidth);
  for (size_t m = 0; m < kPrinterModes; ++m) {
    put_text(r, kStartStrings + m * kControlWidth, p.start_strings[m], kControlWidth);
    put_text(r, kEndStrings + m * kControlWidth, p.end_strings[m], kControlWidth);
  }
  return image;
}

std::vector<uint8_t> config_file_image(const ConfigFile& config) {
  // Record 0 is not used by the system.
  size_t records = 1;
  for (const auto& [terminal, station] : config.stations) {
    if (terminal >= 0 && terminal < kConfigStationCount) {
      // Terminal t lies in record t + 1, so the file needs t + 2 records: terminal 0 alone gives 2
      // records, 1620 bytes, while printer 0 alone gives 34.
      records = std::max(records, static_cast<size_t>(terminal) + 2);
    }
  }
  for (const auto& [number, printer] : config.printers) {
    if (number >= 0) records = std::max(records, static_cast<size_t>(number + kConfigFirstPrinterRecord) + 1);
  }

  std::vector<uint8_t> image(records * kRecordLength, 0);
  auto place = [&image](size_t record, const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(record * kRecordLength));
  };
  for (const auto& [terminal, station] : config.stations) {
    // The same test as in the first pass: without it terminal 32 would land on the record of
    // printer 0, or beyond the end of the image.
    if (terminal >= 0 && terminal < kConfigStationCount) {
      place(static_cast<size_t>(terminal) + 1, station_record_image(station));
    }
  }
  for (const auto& [number, printer] : config.printers) {
    if (number >= 0) {
      place(static_cast<size_t>(number + kConfigFirstPrinterRecord), printer_record_image(printer));
    }
  }
  return image;
}

int write_config_file(const std::string& directory, const ConfigFile& config, std::string* error) {
  return write_file_bytes(directory + "UTCONFIG.DAT", config_file_image(config), error);
}
