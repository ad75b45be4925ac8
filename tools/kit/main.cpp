// qxkit: the suite's file tool. It writes the files that the suite's other
// programs would have written, and dumps, checks and exercises record files
// and key indexes. Exit codes: 0 success, 1 a fault was found, 2 a usage
// error or a file that could not be read or written.
//
// The command line is read with CLI11: the first word names the command,
// which reads the rest itself and has its own help (qxkit COMMAND --help);
// the top level lists the commands (qxkit --help).
#include <cstdio>
#include <string>
#include <vector>

#include "kit_build.h"
#include "kit_check.h"
#include "kit_check_keys.h"
#include "kit_command_line.h"
#include "kit_demo.h"
#include "kit_dump.h"
#include "kit_export.h"
#include "kit_import.h"
#include "kit_locktest.h"
#include "kit_newfile.h"
#include "kit_rebuild.h"
#include "kit_repair.h"
#include "kit_setup.h"
#include "kit_synth.h"

namespace {

constexpr char kUsage[] =
    "qxkit COMMAND ...\n"
    "       qxkit COMMAND --help   (the command's arguments and options)";

constexpr char kDescription[] =
    "the suite's file tool: writes the files of an installation, fills a demo company, and\n"
    "dumps, checks, rebuilds and exercises record files and key indexes.";

constexpr char kFooter[] =
    "Exit codes: 0 success, 1 a fault was found, 2 a usage error or a file that could not\n"
    "be read or written.";

using Command = int (*)(const KitArgs&, const KitStreams&);

struct CommandEntry {
  const char* name;
  Command run;
  const char* summary;  // its line in qxkit --help
};

constexpr CommandEntry kCommands[] = {
    {"build", kit_build_command, "compiles the readable sources of an installation into it"},
    {"demo", kit_demo_command, "builds the installation and fills the demo company"},
    {"synth", kit_synth_command, "the installation with N made-up employees, for benchmarks"},
    {"check", kit_check_command,
     "checks files, a data file with its key indexes, or a whole installation"},
    {"check-keys", kit_check_keys_command,
     "checks a data file and its key indexes against each other"},
    {"newfile", kit_newfile_command, "writes an empty record file"},
    {"newindex", kit_newindex_command, "writes an empty key index"},
    {"dump", kit_dump_command, "shows the header and records of a record file or key index"},
    {"rebuild", kit_rebuild_command, "counts a data file's header and its key indexes afresh"},
    {"repair", kit_repair_command,
     "after a station died: the key check, the rebuild and the key check again"},
    {"export", kit_export_command, "writes the live records of a data file as CSV"},
    {"import", kit_import_command, "adds the rows of a CSV to a data file, keeping every index"},
    {"locktest", kit_locktest_command,
     "stations working on one data file at once, then every key verified"},
};

constexpr char kHelpCommand[] = "help";

// The top level's help: the commands, a line each. (App::help would give
// the help of the command named on the command line.)
std::string command_list(const CLI::App& app) {
  return app.get_formatter()->make_help(&app, "qxkit", CLI::AppFormatMode::Normal);
}

const CommandEntry* find_command(const std::string& name) {
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const KitStreams streams{stdout, stderr};
  // The words after a command's name are the command's to read as they
  // are: its options, its "--" and its --help.
  if (argc >= 2) {
    const CommandEntry* entry = find_command(argv[1]);
    if (entry != nullptr) return entry->run(KitArgs(argv + 2, argv + argc), streams);
  }

  // Anything else is the top level's: the command list, help COMMAND,
  // --help COMMAND, or a word that names no command.
  CLI::App app(kDescription, "qxkit");
  kit_help_layout(&app, kUsage);
  app.get_formatter()->column_width(14);
  app.footer(kFooter);
  app.require_subcommand(0, 1);
  app.allow_extras();
  for (const CommandEntry& entry : kCommands) {
    CLI::App* command = app.add_subcommand(entry.name, entry.summary);
    command->prefix_command();
    command->set_help_flag();
    command->group("commands");
  }
  CLI::App* help = app.add_subcommand(kHelpCommand, "lists the commands; help COMMAND tells one");
  help->prefix_command();
  help->set_help_flag();
  help->group("commands");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const CommandEntry* entry = chosen.empty() ? nullptr : find_command(chosen[0]->get_name());
    if (entry != nullptr) return entry->run({"--help"}, streams);
    std::fputs(command_list(app).c_str(), stdout);
    return kKitExitOk;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "qxkit: %s\n", error.what());
    return kKitExitUsage;
  }

  const std::vector<std::string> unknown = app.remaining();
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (!unknown.empty() || chosen.empty()) {
    if (!unknown.empty()) {
      const std::string& word = unknown.front();
      std::fprintf(stderr, "qxkit: unknown %s \"%s\"\n\n", word[0] == '-' ? "option" : "command",
                   word.c_str());
    }
    std::fputs(command_list(app).c_str(), stderr);
    return kKitExitUsage;
  }
  const KitArgs args = chosen[0]->remaining();
  if (chosen[0] != help) return find_command(chosen[0]->get_name())->run(args, streams);
  if (args.empty()) {
    std::fputs(command_list(app).c_str(), stdout);
    return kKitExitOk;
  }
  const CommandEntry* entry = find_command(args[0]);
  if (entry == nullptr || args.size() > 1) {
    std::fprintf(stderr, "qxkit help: give one command, not \"%s\"\n", args.back().c_str());
    return kKitExitUsage;
  }
  return entry->run({"--help"}, streams);
}
