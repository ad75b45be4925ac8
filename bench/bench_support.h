// The start of a benchmark that runs the system's layers in its own
// process, and the directory its files go to.
#pragma once

#include <string>

// Connects the layers as the real start-up connects them (a record file's
// failure reaches the numbered messages, a fatal one the orderly end, Quit
// the dispatcher) and hands the command line to the benchmark library.
// False when the command line holds an argument the library does not know
// (it has said so).
bool start_bench(int* argc, char** argv);

// The directory a benchmark works in, ending in '/': QX_BENCH_DIR when it
// is set (made when missing, kept at the end), else a fresh directory
// /tmp/<prefix>.XXXXXX that *fresh says to remove at the end. Empty when no
// fresh directory could be made (errno tells why).
std::string bench_directory(const char* prefix, bool* fresh);
