// The command line of a qxkit command, read with CLI11. A command sets up
// a KitCommandLine with its usage lines and description, adds its options
// to app() and its words (the arguments that are no options) with words(),
// and parses its arguments:
//
//   KitCommandLine line("newfile", "qxkit newfile FILE --capacity C", "writes ...");
//   std::vector<std::string> files;
//   int64_t capacity = 0;
//   line.words(&files);
//   line.number("--capacity", "C", 0, 100, &capacity, "records 1 to C")->required();
//   int exit_code = 0;
//   if (!line.parse(args, streams, &exit_code)) return exit_code;
//
// --help (or -h) prints the usage lines, the description and the options
// to the command's output and exits 0. Any other problem with the options
// is one line on the error stream, "qxkit COMMAND: what", naming the
// option, and exit 2. The command itself tells how many words it takes.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit_setup.h"

struct KitDataFile;

class KitCommandLine {
 public:
  // usage: the synopsis lines after "usage: " (further lines indented by
  // the caller); description: what the command does, in lines of at most
  // 88 characters.
  KitCommandLine(const std::string& command, const std::string& usage,
                 const std::string& description);

  CLI::App& app() { return app_; }

  // Every word that is no option lands in *words, in order.
  void words(std::vector<std::string>* words);

  // An option with a whole decimal number in minimum..maximum as its value;
  // *value keeps what it holds when the option is not given. CLI11's own
  // conversion is not used: it would read 010 as 8 and 0x10 as 16.
  CLI::Option* number(const std::string& name, const std::string& value_name, int64_t minimum,
                      int64_t maximum, int64_t* value, const std::string& description);
  // The same, the number handed to store.
  CLI::Option* number(const std::string& name, const std::string& value_name, int64_t minimum,
                      int64_t maximum, std::function<void(int64_t)> store,
                      const std::string& description);

  // --source SRC: the directory of the installation's readable sources,
  // *source the kit's data directory until the option gives another.
  void source_option(std::string* source);

  // Parses args. Returns true when the command goes on; false with
  // *exit_code kKitExitOk when the help was printed, kKitExitUsage when an
  // error was.
  bool parse(const KitArgs& args, const KitStreams& streams, int* exit_code);

 private:
  std::string command_;
  CLI::App app_;
};

// Lays out app's help the kit's way: "usage: " and the usage lines first,
// then the description, the options, the subcommands and the footer.
void kit_help_layout(CLI::App* app, const std::string& usage);

// The start of a command on one data file, "qxkit COMMAND AUSER-DIR MODULE
// COMPANY FILE-NUMBER" and no options: parses args, reads the four words
// into *file and sets the process up. Returns true when the command goes
// on; false with *exit_code set when the help was printed or the words were
// wrong (one line "qxkit COMMAND: why" on the error stream).
bool kit_data_file_command(const std::string& command, const std::string& description,
                           const KitArgs& args, const KitStreams& streams, KitDataFile* file,
                           int* exit_code);
