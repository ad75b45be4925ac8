// What every qxkit command shares: its arguments and streams, its exit
// codes, its own status code for parameters that make no file, and the
// state the process is put in before a command touches a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A command's arguments: the words after the command's name.
using KitArgs = std::vector<std::string>;

// Exit codes of the qxkit commands.
constexpr int kKitExitOk = 0;
constexpr int kKitExitFault = 1;  // a check found a fault
constexpr int kKitExitUsage = 2;  // usage error, or a file could not be read or written

namespace kit_status {
// Parameters that describe no valid file (the writers' own code; the
// service table's codes are all small positive numbers).
constexpr int16_t kBadParameters = -2;
}  // namespace kit_status

// Where a command writes: its report and its error lines.
struct KitStreams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// Puts the process into the state the kit works in: the start-up checks
// count as done (the kit is no station program and has no directories to
// probe), the OsType is os_type, the auxiliary handle is free for files, the
// heap and the open-file table are empty, and messages are held: record
// files and indexes return their codes without writing to the terminal, and
// the kit reports the codes itself. Every command calls it first; it throws
// away whatever the process held in the heap.
void kit_prepare_process(int16_t os_type = 5);

// The text of a service or record-file status code, for the kit's reports.
const char* kit_status_text(int16_t code);
