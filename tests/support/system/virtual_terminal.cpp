/*
 * Takes written bytes one at a time into a pending buffer and, after each, looks for a station
 * sequence at its start: clear screen, attribute selection or cursor address. A recognised
 * sequence acts on the screen grid, and bytes that begin none go to the grid's own parser. An
 * incomplete sequence stays in the buffer until later bytes decide it. Keys are a separate queue,
 * filled by type and type_byte and emptied from the front by read_byte.
 */
#include "virtual_terminal.h"

#include <cstdio>
#include <cstring>

#include "system/screen.h"
#include "system/station_config.h"

namespace {

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void VirtualTerminal::write(const char* bytes, size_t count) {
  output_.append(bytes, count);
  for (size_t i = 0; i < count; ++i) {
    pending_.push_back(bytes[i]);
    settle();
  }
}

int VirtualTerminal::read_byte(int timeout_ms) {
  if (!keys_.empty()) {
    const int byte = keys_.front();
    keys_.pop_front();
    return byte;
  }
  if (timeout_ms < 0) {
    ++waits_past_end_;
    std::fprintf(stderr, "virtual terminal: a key is awaited but none is scripted\n");
  }
  return -1;
}

void VirtualTerminal::type(std::string_view bytes) {
  // Through uint8_t a byte such as 0xFF is read back as 255, not as the -1 that means no key.
  for (const char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void VirtualTerminal::type_byte(int byte) { keys_.push_back(static_cast<uint8_t>(byte)); }

VirtualTerminal::Match VirtualTerminal::match_text(std::string_view s, std::string_view sequence,
                                                   size_t* length) const {
  // An empty sequence would match any text with length 0, so it counts as absent.
  if (sequence.empty()) return Match::None;
  if (s.size() < sequence.size()) {
    return sequence.substr(0, s.size()) == s ? Match::Partial : Match::None;
  }
  if (s.substr(0, sequence.size()) != sequence) return Match::None;
  *length = sequence.size();
  return Match::Full;
}

VirtualTerminal::Match VirtualTerminal::match_cursor_address(std::string_view s, size_t* length,
                                                             int* row, int* column) const {
  const std::string_view prefix = station_text(station::kCursorPrefix);
  const std::string_view separator = station_text(station::kCursorSeparator);
  const std::string_view suffix = station_text(station::kCursorSuffix);
  const uint8_t form = station_byte(station::kCoordinateForm);
  if (prefix.empty()) return Match::None;
  size_t at = 0;
  // Each part either matches completely, or the text ends inside it.
  auto literal = [&](std::string_view part) -> Match {
    for (const char c : part) {
      if (at == s.size()) return Match::Partial;
      if (s[at] != c) return Match::None;
      ++at;
    }
    return Match::Full;
  };
  // Form 1 is one raw byte; form 3 is three digits and other forms two, so "05" gives 5.
  auto coordinate = [&](int* value) -> Match {
    if (form == 1) {
      if (at == s.size()) return Match::Partial;
      *value = static_cast<uint8_t>(s[at++]);
      return Match::Full;
    }
    const int digits = form == 3 ? 3 : 2;
    *value = 0;
    for (int d = 0; d < digits; ++d) {
      if (at == s.size()) return Match::Partial;
      if (!is_digit_byte(s[at])) return Match::None;
      *value = *value * 10 + (s[at++] - '0');
    }
    return Match::Full;
  };
  int first = 0;
  int second = 0;
  Match m;
  if ((m = literal(prefix)) != Match::Full) return m;
  if ((m = coordinate(&first)) != Match::Full) return m;
  if ((m = literal(separator)) != Match::Full) return m;
  if ((m = coordinate(&second)) != Match::Full) return m;
  if ((m = literal(suffix)) != Match::Full) return m;
  // Anything but 'Y' means the column comes first. With both offsets 1, the numbers 5 and 10 give
  // row 4, column 9 for 'Y', and row 9, column 4 otherwise.
  const bool row_first = station_byte(station::kRowFirst) == 'Y';
  *row = (row_first ? first : second) - station_byte(station::kRowOffset);
  *column = (row_first ? second : first) - station_byte(station::kColumnOffset);
  *length = at;
  return Match::Full;
}

void VirtualTerminal::apply_attribute_sequence(std::string_view sequence) {
  // The normal and the bit-0 sequence each start a selection; the
  // sequences of bits 1 to 5 add to it.
  for (int n = 0; n < 7; ++n) {
    // The search goes on after a match, so a sequence shared by n = 2 and n = 3 adds both bit 1
    // and bit 2.
    if (sequence != station_attribute_sequence(n)) continue;
    if (n == 0) {
      grid_.set_flags(0);
    } else if (n == 1) {
      grid_.set_flags(1);
    } else {
      grid_.set_flags(grid_.flags() | 1 << (n - 1));
    }
  }
}

void VirtualTerminal::settle() {
  // The attribute sequences mean something only on a console terminal; on
  // a direct method their first bytes are video attributes, not output.
  const bool console = screen_method() == 0;
  while (!pending_.empty()) {
    const std::string_view s = pending_;
    bool partial = false;
    size_t best = 0;
    enum { kNone, kClear, kAttribute, kAddress } kind = kNone;
    int row = 0;
    int column = 0;
    size_t length = 0;
    Match m = match_text(s, station_text(station::kClearScreen), &length);
    if (m == Match::Partial) partial = true;
    // The longest complete match wins. At equal length the earlier candidate stays: clear screen
    // before attributes, attributes before the cursor address.
    if (m == Match::Full && length > best) {
      best = length;
      kind = kClear;
    }
    if (console) {
      for (int n = 0; n < 7; ++n) {
        m = match_text(s, station_attribute_sequence(n), &length);
        if (m == Match::Partial) partial = true;
        if (m == Match::Full && length > best) {
          best = length;
          kind = kAttribute;
        }
      }
    }
    int r = 0;
    int c = 0;
    m = match_cursor_address(s, &length, &r, &c);
    if (m == Match::Partial) partial = true;
    if (m == Match::Full && length > best) {
      best = length;
      kind = kAddress;
      row = r;
      column = c;
    }
    // A longer station sequence may still be on its way.
    if (partial) return;
    if (kind == kClear) {
      grid_.clear();
      grid_.count_clear();
    } else if (kind == kAttribute) {
      apply_attribute_sequence(s.substr(0, best));
    } else if (kind == kAddress) {
      grid_.move_to(row, column);
    } else {
      // best is passed by address because the erase below removes that many bytes; if it stayed 0
      // the loop would not advance.
      if (grid_.take(s, &best) == Match::Partial) return;
    }
    pending_.erase(0, best);
  }
}
