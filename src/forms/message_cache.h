// The message cache: the records of the few messages every program shows
// often (62, the answer to every rejected entry), read from the message file
// once per process, so that showing them needs no file access.
#pragma once

#include <cstdint>

#include "forms/messages.h"

constexpr int kMessageCacheEntries = 20;

struct MessageCacheEntry {
  int32_t number = 0;  // 0: empty entry
  uint8_t record[kMessageRecordLength] = {};
};

struct MessageCache {
  MessageCacheEntry entries[kMessageCacheEntries];
  int16_t loaded = 0;  // the cache was filled (once per process)
};

MessageCache& message_cache();

// The message numbers the cache holds, in entry order; 0 leaves an entry
// empty.
const int32_t* message_cache_list();

// Fills the cache from the message file of the AFILES directory, the first
// time it is called in a process; later calls do nothing. An entry whose
// record cannot be read (the file does not open, the read fails, the record
// is free) stays empty. Returns 0.
int16_t load_message_cache();

// The cache entry for a message number, or nullptr (also before the cache
// is loaded, and for number 0).
const MessageCacheEntry* find_cached_message(int32_t number);
