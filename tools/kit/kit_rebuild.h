// qxkit rebuild: the header of a data file and every key index of it made
// afresh from its live records, through the module's definitions file.
// The header's records in use, highest in use and next free are counted
// from the records (and a capacity beyond the records the file holds is
// lowered to them), as a station that died in the middle of an add or a
// delete may have left them wrong. The index files are emptied (their key
// length, maximum keys, maximum height and capacity kept, the damage mark
// cleared) and every key of every record that holds data is inserted
// again. Run it while no station uses the files: they are opened
// exclusively.
#pragma once

#include <string>
#include <vector>

#include "datafiles/record_header.h"
#include "kit_key_files.h"
#include "kit_setup.h"

// The header the records of the data file at handle give: records in use
// and highest in use counted, next free at the first free record (capacity
// + 1 when none is), the capacity that of header unless the file ends
// before it. Returns 0 or the read error.
int16_t kit_header_from_records(int16_t handle, uint16_t record_length, const RecordHeader& header,
                                RecordHeader* counted);

// Rebuilds the header and the 'P' and 'S' key indexes of file. Returns
// kKitExitOk with a line per file in *lines (and one for the header when
// it changed), or kKitExitUsage with the reason in *error (the files
// cannot be opened, read or written, or an index is too small for the
// keys: it is then left marked damaged as the insert left it).
int kit_rebuild(const KitDataFile& file, std::vector<std::string>* lines, std::string* error);

// qxkit rebuild AUSER-DIR MODULE COMPANY FILE-NUMBER
int kit_rebuild_command(const KitArgs& args, const KitStreams& streams);
