// The path table "%sUTPATHTB.DAT" (AUSER directory): the directory of each
// data file, so that one module's data can be spread over drives. It is a
// record file of 52-byte records; record n (1 to the header's highest in
// use) holds the NUL-terminated directory of path index n, written so that
// a file name can follow it directly. Path index 0 is not valid.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t kPathRecordLength = 52;
constexpr char kPathTableName[] = "UTPATHTB.DAT";
constexpr int16_t kSitePathTable = 87;

// Results of the path table besides the service codes.
constexpr int16_t kPathNotInTable = -1;  // index 0 or above the highest record
constexpr int16_t kPathTableFull = -2;   // a table without room

// Copies the directory of path_index into destination (at most 52 bytes,
// always terminated) and returns 0; -1 when the index is 0 or above the
// table's highest record; otherwise the service error, shown with site 87.
// A missing table is created empty first, so the lookup then answers -1.
int16_t find_path(int16_t path_index, std::span<char> destination);

// The path table's error routine. -2 writes "Path Table Full\a" on line 23,
// waits for RTN and leaves a message pending (unless one is pending
// already); any other code is shown with site 87 and "UTPATHTB.DAT". The
// handle is closed when it is 0 or more. Returns code.
int16_t report_path_error(int16_t code, int16_t handle);
