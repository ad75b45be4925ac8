/*
 * Keeps keys and markers in one queue that read_byte uses up from the front: key bytes are 0 to
 * 255 and markers negative, so a sign test tells them apart.
 */
#include "scripted_terminal.h"

#include <stdexcept>

void ScriptedKeys::press(std::string_view keys) {
  for (const char c : keys) script_.push_back(static_cast<unsigned char>(c));
}

void ScriptedKeys::pause() { script_.push_back(kPause); }

void ScriptedKeys::snapshot() { script_.push_back(kSnapshot); }

void ScriptedKeys::take_snapshots() {
  while (!script_.empty() && script_.front() == kSnapshot) {
    shots_.push_back(screen());
    script_.pop_front();
  }
}

int ScriptedKeys::read_byte(int timeout_ms) {
  if (timeout_ms >= 0) {
    // The look-ahead and the wait inside a key sequence: a pause or a
    // snapshot is the operator not typing.
    if (script_.empty() || script_.front() < 0) {
      // A positive wait uses up one pause, while a zero look-ahead leaves it for the next read to
      // meet.
      if (timeout_ms > 0 && !script_.empty() && script_.front() == kPause) script_.pop_front();
      return -1;
    }
    if (timeout_ms == 0 && !typing_ahead_) return -1;
    const int byte = script_.front();
    script_.pop_front();
    return byte;
  }
  // A waiting read has no time limit, so pauses are dropped here, and the snapshots before and
  // after them are taken in script order.
  for (;;) {
    take_snapshots();
    if (!script_.empty() && script_.front() == kPause) {
      script_.pop_front();
      continue;
    }
    break;
  }
  if (script_.empty()) throw std::runtime_error("a key is awaited but none is scripted");
  const int byte = script_.front();
  script_.pop_front();
  return byte;
}
