// The station configuration's area. Only the station configuration's own
// operations (station_config.h) write it; tests may include this header to
// look at it or to set a case up.
#pragma once

#include <cstdint>

#include "system/station_config.h"

struct StationConfig {
  uint8_t record[kStationRecordLength] = {};
  int16_t loaded = 0;  // the configuration loaded flag
};

StationConfig& station_config();
