#include "kit_command_line.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "kit_key_files.h"

namespace {

// The kit's help: the usage lines before the description (CLI11 puts the
// description first and makes its own usage line from the options).
class KitHelpFormatter : public CLI::Formatter {
 public:
  explicit KitHelpFormatter(std::string usage) : usage_(std::move(usage)) { column_width(24); }

  std::string make_usage(const CLI::App*, std::string) const override {
    return "usage: " + usage_ + "\n";
  }

  // The words are told by the usage lines and the description; only the
  // options are listed.
  std::string make_positionals(const CLI::App*) const override { return ""; }

  // An option and its value's name: the usage lines tell which options are
  // required and which exclude each other.
  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return "";
    return " " + option->get_type_name();
  }

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::string help = make_usage(app, name);
    const std::string& description = app->get_description();
    if (!description.empty()) help += "\n" + description + "\n";
    help += make_groups(app, mode) + make_subcommands(app, mode);
    const std::string& footer = app->get_footer();
    if (!footer.empty()) help += "\n" + footer + "\n";
    return help;
  }

 private:
  std::string usage_;
};

// Checks that an option's value is a whole decimal number in
// minimum..maximum; CLI11 words the failure "--name: what".
CLI::Validator whole_number(int64_t minimum, int64_t maximum) {
  return CLI::Validator(
      [minimum, maximum](std::string& text) -> std::string {
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || end == nullptr || *end != 0 || errno == ERANGE) {
          return "\"" + text + "\" is not a whole number";
        }
        if (number < minimum || number > maximum) {
          return text + " lies outside " + std::to_string(minimum) + " to " +
                 std::to_string(maximum);
        }
        return "";
      },
      "");
}

}  // namespace

void kit_help_layout(CLI::App* app, const std::string& usage) {
  app->formatter(std::make_shared<KitHelpFormatter>(usage));
  app->option_defaults()->group("options");
  app->set_help_flag("-h,--help", "prints this help");
}

KitCommandLine::KitCommandLine(const std::string& command, const std::string& usage,
                               const std::string& description)
    : command_(command), app_(description, "qxkit " + command) {
  kit_help_layout(&app_, usage);
  // Words that are no option of the command are gathered, not refused at
  // once: parse() names the first of them before any other problem, as a
  // misspelt option is the likeliest cause of the rest.
  app_.allow_extras();
}

void KitCommandLine::words(std::vector<std::string>* words) {
  app_.add_option("WORDS", *words);
}

CLI::Option* KitCommandLine::number(const std::string& name, const std::string& value_name,
                                    int64_t minimum, int64_t maximum, int64_t* value,
                                    const std::string& description) {
  return number(name, value_name, minimum, maximum, [value](int64_t n) { *value = n; },
                description);
}

CLI::Option* KitCommandLine::number(const std::string& name, const std::string& value_name,
                                    int64_t minimum, int64_t maximum,
                                    std::function<void(int64_t)> store,
                                    const std::string& description) {
  // The validator runs before the callback: the text is a number in range.
  return app_
      .add_option_function<std::string>(
          name,
          [store](const std::string& text) { store(std::strtoll(text.c_str(), nullptr, 10)); },
          description)
      ->type_name(value_name)
      ->check(whole_number(minimum, maximum));
}

bool KitCommandLine::parse(const KitArgs& args, const KitStreams& streams, int* exit_code) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  std::string error;
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app_.help().c_str(), streams.out);
    *exit_code = kKitExitOk;
    return false;
  } catch (const CLI::ParseError& failure) {
    error = failure.what();
  }
  // What is left are options the command does not know (CLI11 keeps the
  // "--" that ends the options there as well).
  for (const std::string& word : app_.remaining()) {
    if (word == "--") continue;
    error = "unknown option " + word.substr(0, word.find('='));
    break;
  }
  if (error.empty()) return true;
  std::fprintf(streams.err, "qxkit %s: %s\n", command_.c_str(), error.c_str());
  *exit_code = kKitExitUsage;
  return false;
}

void KitCommandLine::source_option(std::string* source) {
  *source = QX_DATA_DIR;
  app_.add_option("--source", *source, "the sources to build, by default the kit's data directory")
      ->type_name("SRC");
}

bool kit_data_file_command(const std::string& command, const std::string& description,
                           const KitArgs& args, const KitStreams& streams, KitDataFile* file,
                           int* exit_code) {
  KitCommandLine line(command, "qxkit " + command + " AUSER-DIR MODULE COMPANY FILE-NUMBER",
                      description);
  std::vector<std::string> words;
  line.words(&words);
  *exit_code = kKitExitOk;
  if (!line.parse(args, streams, exit_code)) return false;
  std::string error;
  if (!kit_data_file_from_args(words, file, &error)) {
    std::fprintf(streams.err, "qxkit %s: %s\n", command.c_str(), error.c_str());
    *exit_code = kKitExitUsage;
    return false;
  }
  kit_prepare_process();
  return true;
}
