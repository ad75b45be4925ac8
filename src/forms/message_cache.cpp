#include "forms/message_cache.h"

#include <cstring>
#include <span>

#include "datafiles/record_header.h"
#include "system/format.h"
#include "system/process.h"
#include "system/sys_call.h"

namespace {

MessageCache g_message_cache;

// Message 62 is shown for every rejected entry; the other entries are free
// for messages that become as frequent.
constexpr int32_t kCacheList[kMessageCacheEntries] = {62};

}  // namespace

MessageCache& message_cache() { return g_message_cache; }

const int32_t* message_cache_list() { return kCacheList; }

int16_t load_message_cache() {
  MessageCache& cache = g_message_cache;
  if (cache.loaded) return 0;
  cache.loaded = 1;

  const char* directory = env_value("AFILES");
  char name[256];
  format_to_buffer(std::span<char>(name), "%s%s", directory ? directory : "", kMessageFileName);
  int16_t handle = -1;
  const bool open = sys_open(name, kOpenShared, &handle) == status::kOk;

  for (int i = 0; i < kMessageCacheEntries; ++i) {
    MessageCacheEntry& entry = cache.entries[i];
    entry = MessageCacheEntry{};
    if (!open || kCacheList[i] == 0) continue;
    entry.number = kCacheList[i];
    // A record that does not read, or a free one, holds no message: the
    // entry stays empty and the message is looked for in the file when it
    // is shown.
    if (sys_read(entry.record, entry.number, kMessageRecordLength, handle) != status::kOk ||
        is_deleted_marker(entry.record, kMessageRecordLength)) {
      entry = MessageCacheEntry{};
    }
  }
  if (open) sys_close(handle);
  return 0;
}

const MessageCacheEntry* find_cached_message(int32_t number) {
  const MessageCache& cache = g_message_cache;
  if (!cache.loaded || number == 0) return nullptr;
  for (const MessageCacheEntry& entry : cache.entries) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}
