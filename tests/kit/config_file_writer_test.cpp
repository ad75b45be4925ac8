// The configuration file writer: where station and printer records go and
// what a printer record holds. The station record's own layout is checked
// where a station loads it (the program initialisation's tests).
#include "config_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text_at(const std::vector<uint8_t>& image, size_t offset) {
  return std::string(reinterpret_cast<const char*>(image.data() + offset));
}

TEST(ConfigFileWriter, RecordsByTerminalAndPrinterNumber) {
  ConfigFile config;
  config.stations[0].description = "FRONT DESK";
  config.stations[31].description = "BACK OFFICE";
  config.stations[32].description = "NO SUCH TERMINAL";
  config.stations[-1].description = "NOR THIS";
  PrinterRecord laser;
  laser.name = "LASER";
  laser.start_strings[0] = "\x1b(s16.66H";
  laser.end_strings[0] = "\x1b(s10H";
  laser.start_strings[9] = "0123456789ABCDEF";  // 14 bytes fit
  laser.end_strings[9] = "\x1b" "E";
  config.printers[2] = laser;
  config.printers[-1] = laser;

  const std::vector<uint8_t> image = config_file_image(config);
  ASSERT_EQ(image.size(), (2 + 33 + 1) * 810u);  // up to printer 2, record 35
  struct Case {
    size_t offset;
    std::string text;
  };
  const size_t printer = 35 * 810;
  const Case cases[] = {
      {1 * 810, "FRONT DESK"},
      {32 * 810, "BACK OFFICE"},
      {printer, "LASER"},
      {printer + 25, "\x1b(s16.66H"},
      {printer + 175, "\x1b(s10H"},
      {printer + 25 + 15 * 9, "0123456789ABCD"},
      {printer + 175 + 15 * 9, "\x1b" "E"},
      {printer + 25 + 15 * 1, ""},
      {0, ""},        // record 0 is not used
      {33 * 810, ""}, // printer 0 not given
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_at(image, c.offset), c.text) << "offset " << c.offset;
  }
  // Nothing of the records given runs into the next record.
  EXPECT_EQ(image[2 * 810], 0);
  EXPECT_EQ(image[printer + 810 - 1], 0);
}

}  // namespace
