/*
 * Turns a terminal's byte stream into a grid of characters, flags and video attributes. feed
 * gathers bytes in pending_ and has take use up one unit at a time: put handles plain bytes, csi
 * handles control sequences, and an incomplete tail waits for the next feed. Both work at the
 * cursor and share pending_wrap_, the state after a character was written in the last column. The
 * three arrays are cleared, erased and scrolled together, so that the parts of a cell stay
 * matched.
 */
#include "screen_grid.h"

#include <cstring>

namespace {

constexpr char kEsc = '\x1b';
constexpr int kMaxParameters = 16;
// Compared before a digit is added, so a parameter can still reach 999999, well within an int.
constexpr int kParameterLimit = 100000;
// Terminal colour numbers to PC colour numbers (the mapping is its own
// inverse).
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

int clamp(int value, int high) { return value < 0 ? 0 : value > high ? high : value; }

}  // namespace

// The three arrays have no initialisers; clear gives them their first values.
ScreenGrid::ScreenGrid() { clear(); }

// The current flags and colours, the bell and clear counts and a pending partial sequence stay as
// they are.
void ScreenGrid::clear() {
  std::memset(chars_, ' ', sizeof chars_);
  std::memset(flags_grid_, 0, sizeof flags_grid_);
  std::memset(video_grid_, kNormalVideo, sizeof video_grid_);
  row_ = 0;
  column_ = 0;
  pending_wrap_ = false;
}

void ScreenGrid::feed(std::string_view bytes) {
  pending_.append(bytes);
  size_t at = 0;
  while (at < pending_.size()) {
    size_t length = 0;
    // Match::None also advances, past the dropped ESC, so only an incomplete sequence ends the
    // loop.
    if (take(std::string_view(pending_).substr(at), &length) == Match::Partial) break;
    at += length;
  }
  // Erased after the loop, because take reads views into pending_.
  pending_.erase(0, at);
}

ScreenGrid::Match ScreenGrid::take(std::string_view s, size_t* length) {
  if (s.empty()) return Match::Partial;
  if (s[0] != kEsc) {
    put(static_cast<uint8_t>(s[0]));
    *length = 1;
    return Match::Full;
  }
  if (s.size() == 1) return Match::Partial;
  if (s[1] == '[') {
    // ESC [, parameter and intermediate bytes, one final byte.
    for (size_t i = 2; i < s.size(); ++i) {
      const auto c = static_cast<uint8_t>(s[i]);
      if (c >= 0x20 && c <= 0x3F) continue;
      if (c >= 0x40 && c <= 0x7E) {
        // For ESC [ 2 J the final byte is at i = 3: the parameters are "2" and the length is 4.
        csi(s.substr(2, i - 2), static_cast<char>(c));
        *length = i + 1;
        return Match::Full;
      }
      // Not a sequence: the ESC alone is dropped, the rest is text.
      *length = 1;
      return Match::None;
    }
    return Match::Partial;
  }
  if (s[1] == '(' || s[1] == ')' || s[1] == '#') {
    // Character set selection: one more byte.
    if (s.size() == 2) return Match::Partial;
    *length = 3;
    return Match::Full;
  }
  *length = 2;
  return Match::Full;
}

void ScreenGrid::csi(std::string_view parameters, char final) {
  int p[kMaxParameters] = {};
  int count = 0;
  bool any = false;
  // count is the number of parameters begun. "05;10" gives p[0] = 5 and p[1] = 10, which H turns
  // into row 4, column 9.
  for (const char c : parameters) {
    if (is_digit_byte(c)) {
      if (count == 0) count = 1;
      // A parameter beyond any screen stops growing instead of overflowing.
      if (p[count - 1] < kParameterLimit) p[count - 1] = p[count - 1] * 10 + (c - '0');
      any = true;
    } else if (c == ';' && count < kMaxParameters) {
      // A leading semicolon leaves the first parameter at its default: ";5" with H goes to row 0,
      // column 4.
      if (count == 0) count = 1;
      ++count;
    }
  }
  // A missing or zero distance moves the cursor by one.
  const int n = p[0] > 0 ? p[0] : 1;
  switch (final) {
    case 'H':
    case 'f':
      move_to((p[0] > 0 ? p[0] : 1) - 1, (p[1] > 0 ? p[1] : 1) - 1);
      break;
    case 'A':
      move_to(row_ - n, column_);
      break;
    case 'B':
      move_to(row_ + n, column_);
      break;
    case 'C':
      move_to(row_, column_ + n);
      break;
    case 'D':
      move_to(row_, column_ - n);
      break;
    case 'J':
      // The cursor stays where it is.
      if (p[0] == 2 || p[0] == 3) {
        for (int r = 0; r < kRows; ++r) erase(r, 0, kColumns);
        ++clears_;
      } else if (p[0] == 0) {
        erase(row_, column_, kColumns);
        for (int r = row_ + 1; r < kRows; ++r) erase(r, 0, kColumns);
      } else if (p[0] == 1) {
        for (int r = 0; r < row_; ++r) erase(r, 0, kColumns);
        erase(row_, 0, column_ + 1);
      }
      break;
    case 'K':
      if (p[0] == 2) {
        erase(row_, 0, kColumns);
      } else if (p[0] == 0) {
        erase(row_, column_, kColumns);
      } else {
        erase(row_, 0, column_ + 1);
      }
      break;
    case 'm':
      // ESC [ m has no digits; reading one parameter, which is 0, makes it a reset.
      if (!any) count = 1;
      for (int i = 0; i < count; ++i) {
        if (p[i] == 0) {
          video_ = kNormalVideo;
        } else if (p[i] == 1) {
          video_ |= 0x08;
        } else if (p[i] == 5) {
          video_ |= 0x80;
        } else if (p[i] >= 30 && p[i] <= 37) {
          // Only the three foreground bits change, so bold survives: 1 then 31 takes 0x07 to 0x0F
          // and then to 0x0C.
          video_ = (video_ & ~0x07) | kPcColour[p[i] - 30];
        } else if (p[i] >= 40 && p[i] <= 47) {
          // The background sits in bits 4 to 6: 44 takes 0x07 to 0x17 and leaves the blink bit
          // alone.
          video_ = (video_ & ~0x70) | (kPcColour[p[i] - 40] << 4);
        }
      }
      break;
    default:  // modes and the rest: nothing on a character screen
      break;
  }
}

// Erased cells get normal video, not the current colours. The early return keeps the unsigned
// count from wrapping.
void ScreenGrid::erase(int row, int from, int to) {
  const int end = to < kColumns ? to : kColumns;
  if (from >= end) return;
  const auto count = static_cast<size_t>(end - from);
  std::memset(&chars_[row][from], ' ', count);
  std::memset(&flags_grid_[row][from], 0, count);
  std::memset(&video_grid_[row][from], kNormalVideo, count);
}

// Positions off the screen stop at its edge, and a move cancels a wrap that is still due.
void ScreenGrid::move_to(int row, int column) {
  row_ = clamp(row, kRows - 1);
  column_ = clamp(column, kColumns - 1);
  pending_wrap_ = false;
}

void ScreenGrid::line_feed() {
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  // On the bottom row the cursor stays and the text moves up. Source and destination overlap, so
  // this must be memmove: 24 rows of 80 bytes, 1920 in each array.
  std::memmove(chars_[0], chars_[1], sizeof chars_ - sizeof chars_[0]);
  std::memmove(flags_grid_[0], flags_grid_[1], sizeof flags_grid_ - sizeof flags_grid_[0]);
  std::memmove(video_grid_[0], video_grid_[1], sizeof video_grid_ - sizeof video_grid_[0]);
  erase(kRows - 1, 0, kColumns);
}

void ScreenGrid::put(uint8_t byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      pending_wrap_ = false;
      return;
    case '\n':
      pending_wrap_ = false;
      line_feed();
      return;
    case '\b':
      if (pending_wrap_) {
        pending_wrap_ = false;
      } else if (column_ > 0) {
        --column_;
      }
      return;
    case '\t':
      // Goes to the next multiple of 8: column 10 becomes 16, and column 16 becomes 24.
      column_ = column_ / 8 * 8 + 8;
      if (column_ > kColumns - 1) column_ = kColumns - 1;
      return;
    case '\a':
      ++bells_;
      return;
    default:
      break;
  }
  // Other control bytes change nothing; 127 and above are stored as characters.
  if (byte < 32) return;
  // As an xterm: the 81st character of a line goes to the next one.
  if (pending_wrap_) {
    pending_wrap_ = false;
    column_ = 0;
    line_feed();
  }
  chars_[row_][column_] = byte;
  flags_grid_[row_][column_] = static_cast<uint8_t>(flags_);
  video_grid_[row_][column_] = static_cast<uint8_t>(video_);
  if (column_ < kColumns - 1) {
    ++column_;
  } else {
    // The cursor stays in column 79 until another character comes. Wrapping at once would scroll
    // the screen as soon as the last cell of row 24 was filled.
    pending_wrap_ = true;
  }
}

std::string ScreenGrid::row(int n) const { return text(n, 0, kColumns); }

// Columns off the screen are skipped, not padded: text(0, 78, 5) returns two characters.
std::string ScreenGrid::text(int n, int column, int length) const {
  std::string out;
  if (n < 0 || n >= kRows) return out;
  for (int c = column; c < column + length && c < kColumns; ++c) {
    if (c >= 0) out.push_back(static_cast<char>(chars_[n][c]));
  }
  return out;
}

std::string ScreenGrid::text() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    out += row(r);
    out += '\n';
  }
  return out;
}

// Searches each row by itself from the top, so a text wrapped over two rows is not found and an
// empty text matches row 0.
int ScreenGrid::row_of(std::string_view text) const {
  for (int r = 0; r < kRows; ++r) {
    if (row(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

char ScreenGrid::at(int row, int column) const {
  // put stores no byte below 32, so '\0' cannot be mistaken for a cell's content.
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return '\0';
  return static_cast<char>(chars_[row][column]);
}

int ScreenGrid::attribute(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
  return flags_grid_[row][column];
}

int ScreenGrid::video(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return -1;
  return video_grid_[row][column];
}
