// Option parsing of the qxkit commands: positional arguments, options with
// a value ("--capacity 100" or "--capacity=100") and flags ("--kill-one").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using KitArgs = std::vector<std::string>;

struct KitOptions {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // by name without the dashes
  std::set<std::string> flags;

  bool has(const std::string& name) const { return values.count(name) != 0; }
  bool flag(const std::string& name) const { return flags.count(name) != 0; }
};

// Parses args: value_names take a value, flag_names none; any other word
// starting with "--" is an error, as is a value option given twice or
// without its value. Returns true, or false with the reason in *error.
bool parse_kit_options(const KitArgs& args, const std::set<std::string>& value_names,
                       const std::set<std::string>& flag_names, KitOptions* options,
                       std::string* error);

// The value of option name as a whole decimal number in minimum..maximum.
// When the option is absent: *value = fallback and true if not required,
// false with an error if required.
bool option_number(const KitOptions& options, const std::string& name, int64_t minimum,
                   int64_t maximum, bool required, int64_t fallback, int64_t* value,
                   std::string* error);
