// The kit's writer of the message file "UTMESSAG.DAT": record n holds the
// first line of message n; the further lines of a message follow the last
// message in records of their own, each naming the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MessageText {
  int16_t number = 0;      // 1 to 32767
  char severity = ' ';     // shown after the number; 'F' ends the program
  char style = ' ';        // 'W': always shown in a window
  // The lines, at most 60 characters each (longer ones are cut). In a
  // window every line is a format that receives the caller's text (%s).
  std::vector<std::string> lines;
};

// The file image. Numbers without a message are free records; messages
// with a number below 1 are left out.
std::vector<uint8_t> message_file_image(const std::vector<MessageText>& messages);

// Writes UTMESSAG.DAT into directory (ending in '/', or empty for the
// current one). Returns 0, or 1 with the reason in *error.
int write_message_file(const std::string& directory, const std::vector<MessageText>& messages,
                       std::string* error = nullptr);
