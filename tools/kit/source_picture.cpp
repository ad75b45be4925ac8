// Pictures: the text blocks of the screen and report sources that draw a
// screen or a report section as it looks (see source_picture.h for the
// rules a picture follows).
//
// The block is read line by line in the station's character set, each
// character becoming one cell of the grid: a space, a line cell, a cell of
// a field's place, or a text cell. Line cells that have no neighbour of
// their own direction are written as the one-character texts '|' and '~'
// (which the stations draw as line characters too); runs become line
// records. Text cells are gathered into runs and cut to the record's text
// length, at a space where one falls within it.
#include "source_picture.h"

#include <algorithm>
#include <cctype>

namespace {

enum class Cell { Space, Text, Horizontal, Vertical, Place };

// Code page 437 bytes of the box-drawing characters.
constexpr unsigned char kHorizontalBar = 0xC4;  // ─
constexpr unsigned char kVerticalBar = 0xB3;    // │
constexpr unsigned char kTopLeft = 0xDA;        // ┌
constexpr unsigned char kTopRight = 0xBF;       // ┐
constexpr unsigned char kBottomLeft = 0xC0;     // └
constexpr unsigned char kBottomRight = 0xD9;    // ┘
constexpr unsigned char kTeeRight = 0xC3;       // ├
constexpr unsigned char kTeeLeft = 0xB4;        // ┤
constexpr unsigned char kTeeDown = 0xC2;        // ┬
constexpr unsigned char kTeeUp = 0xC1;          // ┴
constexpr unsigned char kCross = 0xC5;          // ┼

bool joins_row(unsigned char c) {
  return c == kHorizontalBar || c == kTopLeft || c == kTopRight || c == kBottomLeft ||
         c == kBottomRight || c == kTeeDown || c == kTeeUp;
}

bool joins_column(unsigned char c) {
  return c == kVerticalBar || c == kTeeRight || c == kTeeLeft || c == kCross;
}

bool word_character(unsigned char c) {
  return c < 128 && (std::isalnum(c) != 0 || c == '\'');
}

std::string position_text(int row, int column) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

struct Grid {
  std::vector<std::string> rows;          // station bytes, trailing spaces removed
  std::vector<std::vector<Cell>> cells;
  std::vector<bool> usable;               // the row lies within the frame
};

// Cuts a run of text into record-sized pieces, at the last space that
// keeps a piece within the limit when there is one.
void add_text_pieces(const std::string& run, int row, int column, int line, size_t limit,
                     std::vector<PictureText>* texts) {
  size_t start = 0;
  while (start < run.size()) {
    size_t length = std::min(limit, run.size() - start);
    if (start + length < run.size()) {
      const size_t space = run.rfind(' ', start + length);
      if (space != std::string::npos && space > start) length = space - start;
    }
    std::string piece = run.substr(start, length);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (!piece.empty()) {
      texts->push_back(PictureText{row, column + static_cast<int>(start), piece, line});
    }
    start += length;
    while (start < run.size() && run[start] == ' ') ++start;
  }
}

}  // namespace

std::string place_text(const PicturePlace& place) {
  return "the place of " + std::string(1, place.mark) + " at " +
         position_text(place.row, place.column);
}

bool read_picture(SourceReader& source, const toml::table& table, std::string_view key,
                  const std::string& where, const PictureFrame& frame, const std::string& declared,
                  Picture* picture) {
  *picture = Picture{};
  picture->top = frame.top;
  picture->left = frame.left;
  const toml::node* node = table.get(key);
  if (node == nullptr) {
    source.problem(&table, where, key, "a picture is needed here and none is given");
    return false;
  }
  const auto* value = node->as_string();
  if (value == nullptr) {
    source.problem(node, where, key, "a picture is a text block between ''' marks");
    return false;
  }
  const std::string& text = value->get();
  const int newlines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  // The block's newlines are its own, so its first row is that many lines
  // above the line that closes it.
  picture->first_line = static_cast<int>(node->source().end.line) - newlines;
  const std::string name = SourceReader::join(where, key);
  bool ok = true;
  auto report = [&](int line, const std::string& what) {
    source.problem_line(line, name, what);
    ok = false;
  };

  // The block's lines as station bytes.
  Grid grid;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const int index = static_cast<int>(grid.rows.size());
    const int source_line = picture->first_line + index;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\t') != std::string::npos) {
      report(source_line, "a tab in a picture: draw it with spaces");
    }
    std::string bytes;
    if (!source_bytes(line, &bytes)) {
      report(source_line, "this line holds a character the stations cannot show");
    }
    for (char& c : bytes) {
      if (c == '\t') c = ' ';
    }
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    picture->width = std::max(picture->width, static_cast<int>(bytes.size()));
    const int row = frame.top + index;
    bool usable = true;
    if (!bytes.empty() && (row < frame.first_row || row > frame.last_row)) {
      report(source_line, "row " + std::to_string(row) + " is outside rows " +
                              std::to_string(frame.first_row) + " to " +
                              std::to_string(frame.last_row) + " of the " + frame.what);
      usable = false;
    }
    grid.rows.push_back(bytes);
    grid.usable.push_back(usable);
  }
  picture->rows = static_cast<int>(grid.rows.size());

  // Each cell: a space, a line, a place (a word of one repeated letter) or
  // text.
  for (size_t r = 0; r < grid.rows.size(); ++r) {
    const std::string& bytes = grid.rows[r];
    std::vector<Cell> cells(bytes.size(), Cell::Space);
    const int row = frame.top + static_cast<int>(r);
    const int source_line = picture->first_line + static_cast<int>(r);
    for (size_t i = 0; i < bytes.size();) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == ' ') {
        ++i;
        continue;
      }
      if (joins_row(c)) {
        cells[i++] = Cell::Horizontal;
        continue;
      }
      // A report has no vertical lines: its bars are texts.
      if (!frame.report && joins_column(c)) {
        cells[i++] = Cell::Vertical;
        continue;
      }
      if (!word_character(c)) {
        cells[i++] = Cell::Text;
        continue;
      }
      size_t j = i;
      while (j < bytes.size() && word_character(static_cast<unsigned char>(bytes[j]))) ++j;
      const bool repeated = std::isalpha(c) != 0 &&
                            std::all_of(bytes.begin() + static_cast<long>(i),
                                        bytes.begin() + static_cast<long>(j),
                                        [c](char x) { return static_cast<unsigned char>(x) == c; });
      const bool is_declared = declared.find(static_cast<char>(c)) != std::string::npos;
      if (repeated && (std::islower(c) != 0 || is_declared)) {
        PicturePlace place{static_cast<char>(c), row, frame.left + static_cast<int>(i),
                           static_cast<int>(j - i), source_line};
        if (!is_declared) {
          report(source_line, place_text(place) + " (" + bytes.substr(i, j - i) +
                                  ") has no entry in the picture's table of marks");
        } else if (grid.usable[r]) {
          picture->places.push_back(place);
        }
        for (size_t k = i; k < j; ++k) cells[k] = Cell::Place;
      } else {
        for (size_t k = i; k < j; ++k) cells[k] = Cell::Text;
      }
      i = j;
    }
    grid.cells.push_back(cells);
  }

  auto cell_at = [&](size_t r, size_t i) {
    if (r >= grid.cells.size() || i >= grid.cells[r].size()) return Cell::Space;
    return grid.cells[r][i];
  };

  // Line cells without a neighbour in their direction are one-character
  // texts; a report's vertical bars are texts as well.
  std::vector<std::string> shown = grid.rows;
  for (size_t r = 0; r < grid.cells.size(); ++r) {
    for (size_t i = 0; i < grid.cells[r].size(); ++i) {
      Cell& cell = grid.cells[r][i];
      if (cell == Cell::Horizontal && cell_at(r, i - 1) != Cell::Horizontal &&
          cell_at(r, i + 1) != Cell::Horizontal) {
        cell = Cell::Text;
        shown[r][i] = frame.report ? '-' : '~';
      } else if (cell == Cell::Vertical && cell_at(r - 1, i) != Cell::Vertical &&
                 cell_at(r + 1, i) != Cell::Vertical) {
        cell = Cell::Text;
        shown[r][i] = '|';
      } else if (frame.report && cell == Cell::Text &&
                 joins_column(static_cast<unsigned char>(shown[r][i]))) {
        shown[r][i] = '|';
      }
    }
  }

  // Everything that is drawn must lie within the columns of the frame.
  for (size_t r = 0; r < grid.cells.size(); ++r) {
    if (!grid.usable[r]) continue;
    const int last = frame.left + static_cast<int>(grid.cells[r].size()) - 1;
    if (last > frame.last_column && !grid.cells[r].empty()) {
      bool place_beyond = false;
      for (const PicturePlace& place : picture->places) {
        if (place.row == frame.top + static_cast<int>(r) &&
            place.column + place.width - 1 > frame.last_column) {
          report(place.line, place_text(place) + " is " + std::to_string(place.width) +
                                 " wide and runs past column " +
                                 std::to_string(frame.last_column));
          place_beyond = true;
        }
      }
      if (!place_beyond) {
        report(picture->first_line + static_cast<int>(r),
               "the picture runs past column " + std::to_string(frame.last_column) + " (to column " +
                   std::to_string(last) + ")");
      }
    }
  }

  for (size_t r = 0; r < grid.cells.size(); ++r) {
    if (!grid.usable[r]) continue;
    const int row = frame.top + static_cast<int>(r);
    const int source_line = picture->first_line + static_cast<int>(r);
    const std::vector<Cell>& cells = grid.cells[r];
    const int width = static_cast<int>(cells.size());
    const int allowed = std::min(width, frame.last_column - frame.left + 1);
    // Horizontal runs.
    for (int i = 0; i < allowed;) {
      if (cells[static_cast<size_t>(i)] != Cell::Horizontal) {
        ++i;
        continue;
      }
      int j = i;
      while (j < allowed && cells[static_cast<size_t>(j)] == Cell::Horizontal) ++j;
      picture->lines.push_back(
          PictureLine{row, frame.left + i, row, frame.left + j - 1, source_line});
      i = j;
    }
    // Texts: runs of text cells, single spaces inside a run kept.
    for (int i = 0; i < allowed;) {
      if (cells[static_cast<size_t>(i)] != Cell::Text) {
        ++i;
        continue;
      }
      int j = i;
      for (;;) {
        while (j < allowed && cells[static_cast<size_t>(j)] == Cell::Text) ++j;
        if (j + 1 < allowed && cells[static_cast<size_t>(j)] == Cell::Space &&
            cells[static_cast<size_t>(j + 1)] == Cell::Text) {
          ++j;
          continue;
        }
        break;
      }
      add_text_pieces(shown[r].substr(static_cast<size_t>(i), static_cast<size_t>(j - i)), row,
                      frame.left + i, source_line, frame.text_limit, &picture->texts);
      i = j;
    }
  }

  // Vertical runs, column by column, after the rows (they are drawn after
  // the texts and horizontal lines, which they never overlap).
  if (!frame.report) {
    size_t widest = 0;
    for (const auto& cells : grid.cells) widest = std::max(widest, cells.size());
    for (size_t i = 0; i < widest; ++i) {
      if (frame.left + static_cast<int>(i) > frame.last_column) break;
      for (size_t r = 0; r < grid.cells.size();) {
        if (cell_at(r, i) != Cell::Vertical || !grid.usable[r]) {
          ++r;
          continue;
        }
        size_t k = r;
        while (k < grid.cells.size() && cell_at(k, i) == Cell::Vertical && grid.usable[k]) ++k;
        picture->lines.push_back(PictureLine{frame.top + static_cast<int>(r),
                                             frame.left + static_cast<int>(i),
                                             frame.top + static_cast<int>(k) - 1,
                                             frame.left + static_cast<int>(i),
                                             picture->first_line + static_cast<int>(r)});
        r = k;
      }
    }
  }
  return ok;
}

bool field_width_fits(char type, int width, uint8_t decimals_byte, std::string* why) {
  const bool sign = (decimals_byte & 0x80) == 0;
  const int decimals = decimals_byte & 0x7F;
  switch (type) {
    case 'J':
      if (width != 8) {
        *why = "a date takes 8 columns, not " + std::to_string(width);
        return false;
      }
      return true;
    case 'Y':
      if (width > 3) {
        *why = "a byte shows at most 3 digits, so a place of " + std::to_string(width) +
               " does not fit it";
        return false;
      }
      return true;
    case 'D':
    case 'F': {
      const int needed = 1 + (decimals > 0 ? decimals + 1 : 0) + (sign ? 1 : 0);
      if (width < needed) {
        *why = "an amount with " + std::to_string(decimals) + " decimals" +
               (sign ? " and a sign column" : "") + " needs at least " + std::to_string(needed) +
               " columns, not " + std::to_string(width);
        return false;
      }
      return true;
    }
    case 'I':
    case 'L': {
      const int needed = 1 + (sign ? 1 : 0);
      const int most = (type == 'I' ? 5 : 10) + (sign ? 1 : 0);
      if (width < needed || width > most) {
        *why = std::string(type == 'I' ? "a 16-bit number" : "a 32-bit number") + " takes " +
               std::to_string(needed) + " to " + std::to_string(most) + " columns" +
               (sign ? " with its sign column" : "") + ", not " + std::to_string(width);
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}
