// Printer access of the service table. Printer n is named by the
// environment variable QXPRINTER<n>: a path (a device or a file, opened for
// appending) or "|command", a command that reads the print job on its
// standard input (for example "|lp -d office"). An unset printer cannot be
// opened. Under the network shell (OsType 6) printer 0 is the standard
// printer, which is always there: QXPRINTER0 names where its output goes.
//
// Print (sys_print) answers 0 when the printer took every byte, -10 when no
// printer is open and none can be opened (or the one open has nothing
// behind it), 4 when the printer's file has no room, and 5 when it took
// fewer bytes than it was given for any other reason.
#pragma once

#include <cstddef>
#include <cstdint>

// The printer number last asked for (0 before any): form alignment opens
// the same printer again.
int16_t current_printer_number();

// Writes to the open printer: 0, 4 when its file has no room, or 5 when not
// all bytes could be written otherwise.
int16_t printer_write(const void* buffer, size_t length);
