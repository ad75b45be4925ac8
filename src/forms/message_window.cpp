/*
 * Shows a block of text lines in a vertically centred window and waits for a key. The line count
 * fixes the layout before the window opens: the body, an optional two-line trailer repeated on
 * every page, and the page size. draw_page then fills the same rows each time, and length-0 calls
 * of edit_line deliver the keys that turn pages, open help or close the window.
 */
#include "forms/message_window.h"

#include <cstring>
#include <span>

#include "forms/help.h"
#include "forms/key_table.h"
#include "forms/line_editor.h"
#include "forms/windows.h"
#include "system/screen.h"

namespace {

constexpr int kPageLines = 18;
constexpr int kTrailerLines = 2;
constexpr int16_t kWindowLeft = 9;
constexpr int16_t kWindowColumns = 61;
constexpr int16_t kCentreRow = 10;
constexpr int16_t kStandardKeysColumn = 5;
constexpr int16_t kMoreColumn = 1;
constexpr int16_t kContinueColumn = 34;
// The key prompt starts at column 34 and is 26 characters long, so the cursor waits right behind
// it.
constexpr int16_t kKeyColumn = 60;

// Line i of the buffer, cut to 60 characters whatever the buffer holds.
void copy_line(const char* buffer, int i, char* line) {
  std::memcpy(line, buffer + static_cast<size_t>(i) * kWindowLineSize, kWindowLineWidth);
  line[kWindowLineWidth] = 0;
}

struct Page {
  const char* buffer;
  int body = 0;      // body lines
  int trailer = 0;   // 0 or 2
  int size = 0;      // body lines per page
  bool paging = false;
  int16_t flags = 0;
};

void draw_page(const Page& page, int first) {
  char line[kWindowLineSize];
  int16_t row = 1;
  for (int i = 0; i < page.size; ++i, ++row) {
    const int n = first + i;
    if (n < page.body) {
      copy_line(page.buffer, n, line);
    } else {
      // An empty line, padded to 60 characters, wipes what the page before left in this row.
      line[0] = 0;
    }
    print_at(row, 1, page.flags, "%-60.60s", line);
  }
  for (int i = 0; i < page.trailer; ++i, ++row) {
    copy_line(page.buffer, page.body + i, line);
    print_at(row, 1, page.flags, "%-60.60s", line);
  }
  if (page.paging) print_at(row, kMoreColumn, page.flags, "Up/Dn Arrows to see more.");
  print_at(row, kContinueColumn, page.flags, "Touch any key to continue:");
}

}  // namespace

int16_t message_window(int16_t lines, int16_t flags, const char* buffer) {
  const int n = lines < 0 ? -lines : lines;
  Page page;
  page.buffer = buffer;
  page.flags = flags;
  char last[kWindowLineSize] = "";
  // With zero lines there is no last line, and index -1 would lie before the buffer.
  if (n > 0) copy_line(buffer, n - 1, last);
  page.trailer = n >= kTrailerLines && std::strncmp(last, "Message", 7) == 0 ? kTrailerLines : 0;
  page.body = n - page.trailer;
  page.size = page.body;
  if (n > kPageLines) {
    // 40 lines with a trailer leave 38 body lines in pages of 16, starting at 0, 16 and 32; the
    // last page shows 6 lines and 10 blank rows.
    page.size = kPageLines - page.trailer;
    page.paging = true;
  }

  const int16_t text_rows = static_cast<int16_t>(page.size + page.trailer);
  if (open_window(static_cast<int16_t>(kCentreRow - (text_rows + 1) / 2), kWindowLeft,
                  static_cast<int16_t>(text_rows + 2), kWindowColumns, flags) != 0) {
    // Nine windows are open: there is no place to show the lines, and
    // closing would take away a window that is not ours.
    return 0;
  }
  if (lines >= 0) {
    print_at(static_cast<int16_t>(text_rows + 2), kStandardKeysColumn, flags, "F1=Standard Keys");
  }

  int first = 0;
  draw_page(page, first);
  for (;;) {
    const int16_t key = edit_line(static_cast<int16_t>(text_rows + 1), kKeyColumn, flags, 0, {});
    // In a paged text Up and Down do not close the window, even at either end; without paging they
    // close it like other keys.
    if (page.paging && key == kKeyDown) {
      if (first + page.size < page.body) {
        first += page.size;
        draw_page(page, first);
      }
      continue;
    }
    if (page.paging && key == kKeyUp) {
      if (first > 0) {
        first -= page.size;
        if (first < 0) first = 0;
        draw_page(page, first);
      }
      continue;
    }
    // With a negative line count F1 is just another key that closes the window.
    if (key == kKeyF1 && lines >= 0) {
      show_help(0, 0, help_kind::kStandardKeys, 0);
      continue;
    }
    break;
  }
  close_window();
  return 0;
}
