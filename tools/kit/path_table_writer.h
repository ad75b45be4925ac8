// The kit's writer of the path table "UTPATHTB.DAT": record n holds the
// directory of path index n, NUL-terminated in 52 bytes, written so that a
// file name can follow it directly (with its trailing '/').
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file image: directories[0] is path index 1. capacity 0: just the
// entries given. Directories longer than 51 characters are cut.
std::vector<uint8_t> path_table_image(const std::vector<std::string>& directories,
                                      int32_t capacity = 0);

// Writes UTPATHTB.DAT into directory (ending in '/', or empty for the
// current one). Returns 0, or 1 with the reason in *error.
int write_path_table(const std::string& directory, const std::vector<std::string>& directories,
                     std::string* error = nullptr, int32_t capacity = 0);
