// qxkit dump: a record file's header and records, or a key index's header
// and tree, in readable form.
#pragma once

#include <cstdint>

#include "kit_file_layout.h"
#include "kit_setup.h"

// qxkit dump FILE [--record-length L | --node-length N] [--index | --data] [--hex]
// Returns the exit code (0, or 2 for a usage or I/O error).
int kit_dump_command(const KitArgs& args, const KitStreams& streams);

// The dumps of an open file (layout as open_file_for_layout found it).
// Return 0 or the service code of a failed read.
int16_t dump_record_file(int16_t handle, uint16_t record_length, bool hex, std::FILE* out);
int16_t dump_index_file(int16_t handle, uint16_t node_length, bool hex, std::FILE* out);
