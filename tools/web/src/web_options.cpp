/*
 * Turns the argument list into a WebOptions and finds the password that goes with it.
 * parse_web_options walks the arguments once, matching each with names_option and fetching values
 * through take_value, which may move the walk forward by one. listen_allowed weighs the listen
 * address against the password, so it has to run after both the parse and load_password. Failures
 * return false with a message in *error; nothing is printed here.
 */
#include "web_options.h"

#include <arpa/inet.h>

#include <cstring>
#include <fstream>

namespace {

// *i is the caller's loop index. It moves on only when the value is a separate argument, so
// "--port 80" uses up two arguments and "--port=80" one. The separate argument is taken whatever
// it looks like, even if it starts with "--".
bool take_value(const std::vector<std::string>& args, size_t* i, const std::string& name,
                std::string* value, bool* seen, std::string* error) {
  const std::string& arg = args[*i];
  const std::string with_equals = "--" + name + "=";
  if (*seen) {
    *error = "--" + name + " is given twice";
    return false;
  }
  *seen = true;
  if (arg.compare(0, with_equals.size(), with_equals) == 0) {
    *value = arg.substr(with_equals.size());
  } else if (*i + 1 < args.size()) {
    *value = args[++*i];
  } else {
    *error = "--" + name + " needs a value";
    return false;
  }
  // Catches "--port=" as well as a separate argument that is empty.
  if (value->empty()) {
    *error = "--" + name + " needs a value";
    return false;
  }
  return true;
}

bool names_option(const std::string& arg, const std::string& name) {
  // The "=" is part of the second comparison, so "--portable" is not taken for "--port".
  const std::string option = "--" + name;
  return arg == option || arg.compare(0, option.size() + 1, option + "=") == 0;
}

bool parse_port(const std::string& text, uint16_t* port) {
  // At most five digits keep value at 99999 or below, so the arithmetic cannot overflow before the
  // range test; 65535 passes and 65536 does not.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

bool is_address(const std::string& text) {
  unsigned char bytes[16];
  return inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

}  // namespace

bool parse_web_options(const std::vector<std::string>& args, WebOptions* options,
                       std::string* error) {
  bool seen_installation = false, seen_listen = false, seen_port = false,
       seen_password_file = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string port_text;
    if (arg == "--help" || arg == "-h") {
      // The walk goes on after --help, so a bad argument further along still fails the parse.
      options->help = true;
    } else if (names_option(arg, "installation")) {
      if (!take_value(args, &i, "installation", &options->installation, &seen_installation, error))
        return false;
    } else if (names_option(arg, "listen")) {
      if (!take_value(args, &i, "listen", &options->listen, &seen_listen, error)) return false;
      if (!is_address(options->listen)) {
        *error = "--listen wants an IP address such as 127.0.0.1 or ::1, not \"" +
                 options->listen + "\"";
        return false;
      }
    } else if (names_option(arg, "port")) {
      if (!take_value(args, &i, "port", &port_text, &seen_port, error)) return false;
      if (!parse_port(port_text, &options->port)) {
        *error = "--port wants a number from 0 to 65535, not \"" + port_text + "\"";
        return false;
      }
    } else if (names_option(arg, "password-file")) {
      if (!take_value(args, &i, "password-file", &options->password_file, &seen_password_file,
                      error))
        return false;
    } else {
      *error = "unknown argument \"" + arg + "\"";
      return false;
    }
  }
  if (!options->help && options->installation.empty()) {
    *error = "--installation DIR is required";
    return false;
  }
  return true;
}

bool is_loopback_address(const std::string& address) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return false;
  static const unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (std::memcmp(bytes, kLoopback6, 16) == 0) return true;
  // ::ffff:127.x.y.z is an IPv4 loopback address in IPv6 dress.
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(bytes, kMapped, 12) == 0 && bytes[12] == 127;
}

bool load_password(const std::string& password_file, const char* env_password,
                   std::string* password, std::string* error) {
  password->clear();
  // A named file settles the matter: env_password is not consulted, even when the file cannot be
  // read.
  if (!password_file.empty()) {
    std::ifstream in(password_file, std::ios::binary);
    if (!in) {
      *error = "cannot read the password file " + password_file;
      return false;
    }
    std::getline(in, *password);
    // A file written on another system may end its line with CR LF.
    if (!password->empty() && password->back() == '\r') password->pop_back();
    if (password->empty()) {
      *error = "the password file " + password_file + " holds no password on its first line";
      return false;
    }
    return true;
  }
  if (env_password != nullptr) {
    *password = env_password;
    if (password->empty()) {
      *error = "QXWEB_PASSWORD is set but empty";
      return false;
    }
  }
  return true;
}

bool listen_allowed(const WebOptions& options, const std::string& password, std::string* error) {
  if (is_loopback_address(options.listen) || !password.empty()) return true;
  *error = "listening on " + options.listen +
           " lets other computers reach the stations: set a password first "
           "(--password-file FILE or QXWEB_PASSWORD), or listen on 127.0.0.1";
  return false;
}
