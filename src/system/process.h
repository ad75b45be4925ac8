// Process services for the control layer: the environment, the machine
// name, signal routing, replacing the process by another executable and
// the end of the process. Only the system layer talks to the operating
// system; start-up and the dispatcher reach it through these calls.
#pragma once

#include <cstdint>

// The value of an environment variable, or nullptr when it is not set.
const char* env_value(const char* name);
// Sets an environment variable for this process and the executables it is
// replaced by; false when it could not be set. Values env_value gave out
// before may no longer be valid afterwards.
bool set_env_value(const char* name, const char* value);

// Reads a decimal integer the way the run-time library's atoi does:
// leading blanks, an optional sign, then digits; no digits give 0.
int32_t decimal_value(const char* text);

// The first byte of this machine's name (a signed byte), 0 when it has none.
int16_t machine_name_first_byte();

// The run-time library's last error number (errno).
int library_error_number();
void set_library_error_number(int value);
// True when the error number means that memory was short (ENOMEM).
bool library_error_is_out_of_memory(int value);

// Signal routing of a station. The abnormal-end signals (hang-up, quit,
// illegal instruction, abort, bus error, floating-point error, segmentation
// fault, broken pipe, terminate, the two user signals) go to handler with
// the signal number; keyboard interrupt and terminal stop are ignored;
// everything else keeps its default handling.
using SignalHandler = void (*)(int);
void route_station_signals(SignalHandler handler);
// Puts the handling of the signals 1 to 22 back to the default.
void restore_default_signals();

// Replaces the process by the executable at path (relative paths are taken
// from the current directory, no search of PATH) with the arguments given
// (argv ends in nullptr) and the environment passed on unchanged. Returns
// only when that failed, with the error number.
int replace_process(const char* path, const char* const* argv);

// Ends the process with the exit status.
[[noreturn]] void end_process(int status);
// Ends the process at once, without exit handlers or static destructors:
// the way out of a signal handler, which may have interrupted them or the
// allocator they call.
[[noreturn]] void end_process_at_once(int status);
