/*
 * Sorts a command's words into positional words, flags and named values, then reads one named
 * value as a bounded whole number. Parsing comes first, because option_number looks only in the
 * map the parser filled. Both report failure as false with a sentence in *error and print nothing
 * themselves.
 */
#include "kit_options.h"

#include <cerrno>
#include <cstdlib>

bool parse_kit_options(const KitArgs& args, const std::set<std::string>& value_names,
                       const std::set<std::string>& flag_names, KitOptions* options,
                       std::string* error) {
  *options = KitOptions{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A lone "--" is too short to name an option and "-5" lacks the second dash, so both are
    // positional.
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      options->positional.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    std::string value;
    bool value_given = false;
    // Only the first '=' splits: "--a=b=c" gives a the value "b=c", and "--a=" gives an empty
    // value that still counts as given.
    const size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      value_given = true;
    }
    if (flag_names.count(name) != 0) {
      if (value_given) {
        *error = "option --" + name + " takes no value";
        return false;
      }
      options->flags.insert(name);
      continue;
    }
    if (value_names.count(name) == 0) {
      *error = "unknown option --" + name;
      return false;
    }
    if (!value_given) {
      if (i + 1 >= args.size()) {
        *error = "option --" + name + " needs a value";
        return false;
      }
      // The next word is taken even if it starts with "--"; advancing i keeps it from being parsed
      // again.
      value = args[++i];
    }
    if (options->values.count(name) != 0) {
      *error = "option --" + name + " is given twice";
      return false;
    }
    options->values[name] = value;
  }
  return true;
}

bool option_number(const KitOptions& options, const std::string& name, int64_t minimum,
                   int64_t maximum, bool required, int64_t fallback, int64_t* value,
                   std::string* error) {
  const auto found = options.values.find(name);
  if (found == options.values.end()) {
    if (required) {
      *error = "option --" + name + " is required";
      return false;
    }
    *value = fallback;
    return true;
  }
  const std::string& text = found->second;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == nullptr || *end != 0 || errno == ERANGE) {
    *error = "option --" + name + ": \"" + text + "\" is not a whole number";
    return false;
  }
  if (number < minimum || number > maximum) {
    *error = "option --" + name + ": " + text + " lies outside " + std::to_string(minimum) +
             " to " + std::to_string(maximum);
    return false;
  }
  *value = number;
  return true;
}
