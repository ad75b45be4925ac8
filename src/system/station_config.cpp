#include "system/station_config.h"
#include "system/station_config_internal.h"

#include <cstring>

namespace {
StationConfig g_station_config;
}

StationConfig& station_config() { return g_station_config; }

void clear_station_config() { g_station_config = StationConfig{}; }

void set_station_record(const uint8_t record[kStationRecordLength]) {
  std::memcpy(g_station_config.record, record, kStationRecordLength);
}

void set_station_bytes(int offset, const void* bytes, int length) {
  // A change that would run past the record is cut at its end.
  if (offset < 0 || length <= 0 || offset >= kStationRecordLength) return;
  if (length > kStationRecordLength - offset) length = kStationRecordLength - offset;
  std::memcpy(g_station_config.record + offset, bytes, static_cast<size_t>(length));
}

void set_station_loaded(bool loaded) { g_station_config.loaded = loaded ? 1 : 0; }

bool station_loaded() { return g_station_config.loaded != 0; }

const uint8_t* station_record() { return g_station_config.record; }

const char* station_text(int offset) {
  // Every text field is 25 bytes or less and the record ends in unused
  // bytes, but a record from disk need not hold its terminators: keep the
  // last byte of the area a zero so a text never runs off the end.
  g_station_config.record[kStationRecordLength - 1] = 0;
  return reinterpret_cast<const char*>(g_station_config.record + offset);
}

const char* station_attribute_sequence(int n) {
  return station_text(station::kAttributes + n * kStationTextWidth);
}

const char* station_key_sequence(int k) {
  return station_text(station::kKeySequences + k * kStationTextWidth);
}

uint8_t station_byte(int offset) { return g_station_config.record[offset]; }
