/*
 * Recognises messages by their site and number, on the message line or in a window, by searching
 * the text that the screen or the output holds.
 */
#include "message_line.h"

#include <cstdio>

#include "forms/messages.h"
#include "system/screen.h"

bool shows_message(std::string_view text, int site, int number) {
  const std::string wanted = ":" + std::to_string(site) + "/" + std::to_string(number);
  for (size_t at = text.find(wanted); at != std::string_view::npos;
       at = text.find(wanted, at + 1)) {
    const size_t after = at + wanted.size();
    // The character after the match decides: a search for ":0/2" in ":0/22-" meets a further digit
    // and goes on, while ":0/2-" or a text that ends right there counts.
    if (after >= text.size() || text[after] < '0' || text[after] > '9') return true;
  }
  return false;
}

bool message_shown(const ScreenGrid& screen, int site, int number) {
  return message_pending() && shows_message(screen.row(kMessageRow), site, number);
}

bool window_shown(std::string_view output, int site, int number, const std::string& text) {
  char trailer[40];
  std::snprintf(trailer, sizeof trailer, "Message Number:%3d/%3d", site, number);
  const std::string body = "Message " + std::to_string(number) + ": " + text;
  return output.find(trailer) != std::string_view::npos &&
         output.find(body) != std::string_view::npos;
}

void clear_message() {
  set_message_pending(false);
  clear_line(kMessageRow);
}
