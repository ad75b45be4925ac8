// The station work file: each station has a file of its own for a
// program's temporary data, "%s%02dWK.DAT" (module code, terminal number).
// It lives in the directory that the work-file record of the module's
// definitions file names: the highest-numbered record of "%s%s%sFR.DAT"
// (AUSER directory, module code, company code), laid out like a file
// record, whose path index (byte 28) is looked up in the path table.
//
// Module and company are those of the running program. Failures are shown
// through the file reporter (site 96, datafiles/file_reporter.h).
#pragma once

#include <cstdint>
#include <span>

constexpr int16_t kSiteWorkFile = 96;

// Room for a work-file name: a path table directory (51 characters) and
// the name after it.
constexpr int kWorkFileNameSize = 72;

// Builds the station's work-file name, directory included, into
// destination and returns 0. When the definitions file does not open, the
// error is shown (with "%s%sFR.DAT") and returned, and destination holds the
// name without a directory. A read error of the definitions file (shown) or
// a path table failure is returned the same way; a path index the table
// does not hold (-1) is shown as message 39.
int16_t work_file_name(std::span<char> destination);

// Creates the station's work file (an existing one is emptied), writes
// length bytes of buffer at its beginning and leaves it open in *handle.
// Returns 0, the naming error, or the error of the create or the write,
// shown with the work file's name. A file that could not be created is
// deleted; one that was created but not written stays open in *handle for
// the caller to close.
int16_t create_work_file(const void* buffer, uint16_t length, int16_t* handle);

// Deletes the station's work file when its name can be built and is not
// blank. Returns 0 or the naming error.
int16_t delete_work_file();
