// The command line of qxweb and the operator's password: where it listens,
// which installation its stations run on, and whether a browser must give
// a password before a station starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kDefaultListen[] = "127.0.0.1";
inline constexpr uint16_t kDefaultPort = 8090;

struct WebOptions {
  std::string installation;   // the installation directory, as given
  std::string listen = kDefaultListen;
  uint16_t port = kDefaultPort;  // 0: any free port (the one taken is printed)
  std::string password_file;  // "" for none
  bool help = false;
};

// Parses the arguments after the program name. "--name value" and
// "--name=value" both work; an unknown option, a missing value or an option
// given twice is an error. --installation is required unless --help is
// given. Returns true, or false with the reason in *error.
bool parse_web_options(const std::vector<std::string>& args, WebOptions* options,
                       std::string* error);

// True for an address that only this computer can reach: 127.0.0.0/8 and
// ::1 (also written as an IPv4-mapped address). Anything else, the
// wildcard addresses included, is reachable from the network.
bool is_loopback_address(const std::string& address);

// The operator's password: the first line of the password file when one is
// named, else the value of QXWEB_PASSWORD (env_password, nullptr when
// unset). *password is "" when neither gives one. An unreadable or empty
// file, or an empty variable, is an error: an operator who meant to set a
// password must not end up without one.
bool load_password(const std::string& password_file, const char* env_password,
                   std::string* password, std::string* error);

// Whether these options may run: listening on an address other than a
// loopback one needs a password. False with the reason in *error.
bool listen_allowed(const WebOptions& options, const std::string& password, std::string* error);
