/*
 * Emulates a character screen in memory. Written bytes gather in a pending buffer, and settle
 * takes from its front whatever is complete: first the station's own sequences, then ANSI control
 * sequences, then single characters. Characters land in three parallel grids, holding the text,
 * the attribute flags and the PC video attribute, at a shared cursor that all the sequences move
 * or reset. The scripted keys are a queue of their own and do not affect the screen.
 */
#include "virtual_terminal.h"

#include <cstdio>
#include <cstring>

#include "system/screen.h"
#include "system/station_config.h"

namespace {

constexpr char kEsc = '\x1b';
// Terminal colour numbers to PC colour numbers (the mapping is its own
// inverse).
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

}  // namespace

VirtualTerminal::VirtualTerminal() { clear_screen(); }

// Resets the cells and the cursor but keeps the selected flags_ and video_, so the next character
// is written with the same attributes as before. Clears are not counted here; the callers that act
// on output do that.
void VirtualTerminal::clear_screen() {
  std::memset(chars_, ' ', sizeof chars_);
  std::memset(flags_grid_, 0, sizeof flags_grid_);
  std::memset(video_grid_, 0x07, sizeof video_grid_);
  cursor_row_ = 0;
  cursor_column_ = 0;
  pending_wrap_ = false;
}

void VirtualTerminal::write(const char* bytes, size_t count) {
  output_.append(bytes, count);
  for (size_t i = 0; i < count; ++i) {
    pending_.push_back(bytes[i]);
    // Settling after each byte lets a sequence split over two writes end up the same as one
    // written whole.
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
  // Without the cast a byte above 0x7F could come back negative where char is signed, and 0xFF
  // would look like the -1 for no key.
  for (const char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void VirtualTerminal::type_byte(int byte) { keys_.push_back(static_cast<uint8_t>(byte)); }

std::string VirtualTerminal::row(int n) const { return text(n, 0, kColumns); }

std::string VirtualTerminal::text(int n, int column, int length) const {
  std::string out;
  if (n < 0 || n >= kRows) return out;
  // Columns off the screen are skipped, not padded, so the result can be shorter than length: with
  // 80 columns, text(0, 78, 5) gives two characters.
  for (int c = column; c < column + length && c < kColumns; ++c) {
    if (c >= 0) out.push_back(static_cast<char>(chars_[n][c]));
  }
  return out;
}

char VirtualTerminal::at(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return '\0';
  return static_cast<char>(chars_[row][column]);
}

int VirtualTerminal::attribute(int row, int column) const {
  // Cells are stored from bytes, so -1 cannot be confused with the attribute of a real cell.
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
  return flags_grid_[row][column];
}

int VirtualTerminal::video(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
  return video_grid_[row][column];
}

VirtualTerminal::Match VirtualTerminal::match_text(std::string_view s, std::string_view sequence,
                                                   size_t* length) const {
  if (sequence.empty()) return Match::None;
  if (s.size() < sequence.size()) {
    // Text that is still shorter than the sequence is a partial match as long as it agrees so far.
    return sequence.substr(0, s.size()) == s ? Match::Partial : Match::None;
  }
  if (s.substr(0, sequence.size()) != sequence) return Match::None;
  *length = sequence.size();
  return Match::Full;
}

// Walks through prefix, coordinate, separator, coordinate and suffix with one shared position, at.
// The outputs are set only on a full match, so settle can ignore them otherwise.
VirtualTerminal::Match VirtualTerminal::match_cursor_address(std::string_view s, size_t* length,
                                                             int* row, int* column) const {
  const std::string_view prefix = station_text(station::kCursorPrefix);
  const std::string_view separator = station_text(station::kCursorSeparator);
  const std::string_view suffix = station_text(station::kCursorSuffix);
  const uint8_t form = station_byte(station::kCoordinateForm);
  // Without a prefix, ordinary text could be taken for the start of an address.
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
  auto coordinate = [&](int* value) -> Match {
    // The raw byte goes through uint8_t so that coordinates above 127 stay positive.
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
  // Assigns the two numbers by the station's order and takes off its offsets. A number smaller
  // than its offset gives a negative position, which settle clamps to 0.
  const bool row_first = station_byte(station::kRowFirst) == 'Y';
  *row = (row_first ? first : second) - station_byte(station::kRowOffset);
  *column = (row_first ? second : first) - station_byte(station::kColumnOffset);
  *length = at;
  return Match::Full;
}

VirtualTerminal::Match VirtualTerminal::match_csi(std::string_view s, size_t* length) const {
  // ESC [ parameters final, the parameters digits, ';' and '?'.
  if (s.empty() || s[0] != kEsc) return Match::None;
  // A lone ESC may still become a control sequence, so it waits for the next byte.
  if (s.size() == 1) return Match::Partial;
  if (s[1] != '[') return Match::None;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit_byte(c) || c == ';' || c == '?') continue;
    if (c >= 0x40 && c <= 0x7E) {
      *length = i + 1;
      return Match::Full;
    }
    // Any other byte means this is no control sequence. For ESC [ 1 ! settle then hands the ESC
    // alone to put_plain, which drops it, and looks at the rest afresh.
    return Match::None;
  }
  return Match::Partial;
}

void VirtualTerminal::apply_attribute_sequence(std::string_view sequence) {
  // The normal and the bit-0 sequence each start a selection; the
  // sequences of bits 1 to 5 add to it.
  for (int n = 0; n < 7; ++n) {
    // There is no break after a match: if several selections share one sequence, each is applied,
    // in ascending order.
    if (sequence != station_attribute_sequence(n)) continue;
    if (n == 0) {
      flags_ = 0;
    } else if (n == 1) {
      flags_ = 1;
    } else {
      flags_ |= 1 << (n - 1);
    }
  }
}

void VirtualTerminal::apply_csi(std::string_view s) {
  const char final = s.back();
  int params[16] = {};
  int count = 0;
  bool any = false;
  // Reads the parameters between "ESC [" and the final byte. An empty one stays 0 but keeps its
  // position: in ESC [ ; 5 H the first is 0 and the second 5, which puts the cursor at row 0,
  // column 4.
  for (size_t i = 2; i + 1 < s.size(); ++i) {
    if (is_digit_byte(s[i])) {
      if (count == 0) count = 1;
      params[count - 1] = params[count - 1] * 10 + (s[i] - '0');
      any = true;
    } else if (s[i] == ';' && count < 16) {
      if (count == 0) count = 1;
      ++count;
    }
  }
  switch (final) {
    case 'H':
    case 'f': {
      // ANSI positions count from 1, and a missing or zero parameter means 1. Positions past the
      // edge stop at the last row or column.
      const int r = count >= 1 && params[0] > 0 ? params[0] : 1;
      const int c = count >= 2 && params[1] > 0 ? params[1] : 1;
      cursor_row_ = r - 1 < kRows ? r - 1 : kRows - 1;
      cursor_column_ = c - 1 < kColumns ? c - 1 : kColumns - 1;
      pending_wrap_ = false;
      break;
    }
    case 'J':
      if (params[0] == 2) {
        // clear_screen sends the cursor home, but ESC [ 2 J leaves it where it is, so the position
        // is saved and put back.
        const int row = cursor_row_;
        const int column = cursor_column_;
        clear_screen();
        cursor_row_ = row;
        cursor_column_ = column;
        ++clears_;
      }
      break;
    case 'm':
      // ESC [ m without a number means a single 0, the reset; without this line the loop would not
      // run.
      if (!any) count = 1;
      for (int i = 0; i < count; ++i) {
        const int p = params[i];
        if (p == 0) {
          video_ = 0x07;
        } else if (p == 1) {
          video_ |= 0x08;
        } else if (p == 5) {
          video_ |= 0x80;
        } else if (p >= 30 && p <= 37) {
          // Only the three foreground bits change, so brightness set earlier stays, and the
          // background case below likewise keeps the blink bit. ESC [ 0 ; 31 ; 44 m goes from 0x07
          // to 0x04 and then to 0x14.
          video_ = (video_ & ~0x07) | kPcColour[p - 30];
        } else if (p >= 40 && p <= 47) {
          video_ = (video_ & ~0x70) | (kPcColour[p - 40] << 4);
        }
      }
      break;
    default:
      break;
  }
}

void VirtualTerminal::line_feed() {
  if (cursor_row_ < kRows - 1) {
    ++cursor_row_;
    return;
  }
  // On the last row the cursor stays and the screen scrolls up by one. The three grids must move
  // together, or characters would lose their attributes. memmove is needed because source and
  // destination overlap.
  std::memmove(chars_[0], chars_[1], sizeof chars_ - sizeof chars_[0]);
  std::memmove(flags_grid_[0], flags_grid_[1], sizeof flags_grid_ - sizeof flags_grid_[0]);
  std::memmove(video_grid_[0], video_grid_[1], sizeof video_grid_ - sizeof video_grid_[0]);
  std::memset(chars_[kRows - 1], ' ', kColumns);
  std::memset(flags_grid_[kRows - 1], 0, kColumns);
  std::memset(video_grid_[kRows - 1], 0x07, kColumns);
}

void VirtualTerminal::put_plain(uint8_t byte) {
  switch (byte) {
    case '\r':
      cursor_column_ = 0;
      pending_wrap_ = false;
      return;
    case '\n':
      pending_wrap_ = false;
      line_feed();
      return;
    case '\b':
      // While a wrap is pending the cursor still stands on the last column, so a backspace only
      // cancels the wrap.
      if (pending_wrap_) {
        pending_wrap_ = false;
      } else if (cursor_column_ > 0) {
        --cursor_column_;
      }
      return;
    case '\a':
      ++bells_;
      return;
    default:
      break;
  }
  // Other control bytes, among them an ESC that begins no sequence, leave no mark on the screen.
  if (byte < 32) return;
  // As an xterm: the 81st character of a line goes to the next one.
  if (pending_wrap_) {
    pending_wrap_ = false;
    cursor_column_ = 0;
    line_feed();
  }
  chars_[cursor_row_][cursor_column_] = byte;
  flags_grid_[cursor_row_][cursor_column_] = static_cast<uint8_t>(flags_);
  video_grid_[cursor_row_][cursor_column_] = static_cast<uint8_t>(video_);
  if (cursor_column_ < kColumns - 1) {
    ++cursor_column_;
  } else {
    // The cursor stays on the last column and the wrap is put off, so filling the bottom right
    // cell does not scroll the screen by itself.
    pending_wrap_ = true;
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
    // Candidates compete by length, and only a strictly longer one replaces the best so far, so
    // equal lengths go to the one tested first.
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
      clear_screen();
      ++clears_;
    } else if (kind == kAttribute) {
      apply_attribute_sequence(s.substr(0, best));
    } else if (kind == kAddress) {
      cursor_row_ = row < 0 ? 0 : row < kRows ? row : kRows - 1;
      cursor_column_ = column < 0 ? 0 : column < kColumns ? column : kColumns - 1;
      pending_wrap_ = false;
    } else {
      // The general parser comes last because a station sequence may itself have the form ESC [
      // ... and must then keep its station meaning.
      m = match_csi(s, &length);
      if (m == Match::Partial) return;
      if (m == Match::Full) {
        apply_csi(s.substr(0, length));
        best = length;
      } else {
        put_plain(static_cast<uint8_t>(s[0]));
        best = 1;
      }
    }
    // best is at least 1 on each path that gets here, so every round shortens the buffer and the
    // loop ends.
    pending_.erase(0, best);
  }
}
