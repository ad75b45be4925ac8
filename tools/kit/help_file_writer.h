// The kit's writer of help files: the standard help "UTILHELP.DAT" and a
// module's "%sHELP.DAT". Each entry is a run of 70-byte records, one per
// line, sorted by program, section, kind, item number and line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HelpText {
  uint8_t program = 0;
  uint8_t section = 0;   // the screen number for field help
  char kind = 'X';       // 'D' file field, 'V' variable, 'X' menu or standard keys, ...
  uint16_t number = 0;   // the field number for field help
  std::vector<std::string> lines;  // at most 60 characters each; an entry has at least one
};

// The file image, entries in key order.
std::vector<uint8_t> help_file_image(const std::vector<HelpText>& entries);

// Writes the help file file_name (for example "QXPRHELP.DAT") into
// directory. Returns 0, or 1 with the reason in *error.
int write_help_file(const std::string& directory, const std::string& file_name,
                    const std::vector<HelpText>& entries, std::string* error = nullptr);
