// The answers of the two executables to --help and --version. Without them
// the group executable would take "--help" for the name of the program to
// run first and the launcher for the name of an executable to start.
#pragma once

enum class UsageOf { GroupExecutable, Launcher };

// When the first argument is --help (or -h) or --version, prints the usage
// or the version on standard output and ends the process with status 0,
// before any start-up check or station set-up; otherwise returns.
void answer_usage_request(int argc, char** argv, UsageOf which);
