// The key table over the station's key sequences, and the replay buffer.
#include "forms/key_table.h"
#include "forms/key_table_internal.h"

#include <cstring>
#include <string_view>

#include "system/screen.h"
#include "system/station_config.h"

namespace {

constexpr int16_t kCodes[kKeyTableEntries] = {
    kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyF1, kKeyF2,     kKeyF3,        kKeyF4,
    kKeyF5, kKeyF6,   kKeyF7,   kKeyF8,    kKeyF9, kKeyDelete, kKeyBackspace, kKeyEsc};

KeyDecoderState g_key_decoder_state;

// The sequence of slot k. A slot holds at most 24 characters and its
// terminator; a slot from disk without one is cut there rather than read on
// into the next slot. An empty slot names no key.
std::string_view slot_sequence(int k) {
  const char* s = station_key_sequence(k);
  return std::string_view(s, strnlen(s, kKeySequenceLimit));
}

// First characters are compared in their low 7 bits: a station may keep a
// key whose first byte is 0 (the prefix of PC function keys) as 80h.
bool starts_with_key(std::string_view sequence, int key) {
  return !sequence.empty() && (static_cast<uint8_t>(sequence[0]) & 0x7F) == (key & 0x7F);
}

void clear_replay() {
  std::memset(g_key_decoder_state.replay, 0, sizeof g_key_decoder_state.replay);
  g_key_decoder_state.replay_index = 0;
}

// The key of a byte that arrived alone: the entry whose whole sequence it is.
int16_t lone_byte_key(int16_t first) {
  for (int k = 0; k < kKeyTableEntries; ++k) {
    const std::string_view sequence = slot_sequence(k);
    if (sequence.size() == 1 && starts_with_key(sequence, first)) return kCodes[k];
  }
  return first;
}

}  // namespace

int16_t key_table_code(int entry) {
  return entry >= 0 && entry < kKeyTableEntries ? kCodes[entry] : 0;
}

KeyDecoderState& key_decoder_state() { return g_key_decoder_state; }

bool replay_pending() { return g_key_decoder_state.replay_index != 0; }

void reset_key_decoder() { g_key_decoder_state = KeyDecoderState{}; }

int16_t read_key() {
  KeyDecoderState& st = g_key_decoder_state;
  if (st.replay_index > 0 && st.replay_index < kReplayBufferSize) {
    const uint8_t byte = st.replay[st.replay_index];
    if (byte != 0) {
      // The buffer is emptied as soon as its last byte is given, so that no
      // key 0 is ever made up after a replay.
      ++st.replay_index;
      if (st.replay_index >= kReplayBufferSize || st.replay[st.replay_index] == 0) clear_replay();
      return byte;
    }
  }
  if (st.replay_index != 0) clear_replay();

  const int16_t key = get_key(0);
  for (int k = 0; k < kKeyTableEntries; ++k) {
    const std::string_view sequence = slot_sequence(k);
    if (!starts_with_key(sequence, key)) continue;
    // The first entry with this first character decides.
    if (sequence.size() == 1) return kCodes[k];
    return decode_key_sequence(key);
  }
  return key;
}

int16_t decode_key_sequence(int16_t first) {
  KeyDecoderState& st = g_key_decoder_state;
  clear_replay();
  st.replay[0] = static_cast<uint8_t>(first);
  for (int i = 1; i < kKeySequenceLimit; ++i) {
    const int16_t key = get_key_timed(kSequencePauseMs);
    if (key < 0) {
      if (i == 1) {
        clear_replay();
        return lone_byte_key(first);
      }
      break;  // the sequence stopped short: give its bytes back
    }
    st.replay[i] = static_cast<uint8_t>(key);
    // Bytes 1 to i must go on some sequence that begins like this one; the
    // first sequence they spell completely is the key.
    bool can_continue = false;
    for (int k = 0; k < kKeyTableEntries; ++k) {
      const std::string_view sequence = slot_sequence(k);
      if (!starts_with_key(sequence, first) || sequence.size() <= static_cast<size_t>(i)) continue;
      if (std::memcmp(sequence.data() + 1, st.replay + 1, i) != 0) continue;
      if (sequence.size() == static_cast<size_t>(i) + 1) {
        clear_replay();
        return kCodes[k];
      }
      can_continue = true;
    }
    if (!can_continue) break;
  }
  st.replay_index = 1;
  return first;
}
