// qxweb: the payroll office in a browser. Serves one page and, for each
// browser tab, runs a station of the installation on a pseudo-terminal of
// its own, relaying the bytes both ways over a WebSocket. Exit codes: 0
// after SIGINT or SIGTERM, 1 when it cannot listen, 2 for a usage error or
// a missing file.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "web_options.h"
#include "web_server.h"

namespace {

const char kUsage[] =
    "usage: qxweb --installation DIR [--listen ADDRESS] [--port N] [--password-file FILE]\n"
    "       qxweb --help\n"
    "\n"
    "Serves the payroll office of the installation DIR to browsers: each tab that\n"
    "opens the page is a station of its own (stations 1 to 32, terminal numbers 0\n"
    "to 31), running the payroll menu on a terminal of 80 x 25.\n"
    "\n"
    "  --installation DIR    the installation directory (AUSER and AFILES)\n"
    "  --listen ADDRESS      the address to listen on, default 127.0.0.1: only this\n"
    "                        computer. Any other address needs a password.\n"
    "  --port N              the port, default 8090 (0: any free port)\n"
    "  --password-file FILE  the password is the first line of FILE; without this\n"
    "                        option it is the value of QXWEB_PASSWORD, if set. When a\n"
    "                        password is set the page asks for it before a station\n"
    "                        starts.\n"
    "\n"
    "The connection is plain HTTP; for use across a network put qxweb behind a\n"
    "reverse proxy that speaks TLS (see docs/web.md).\n";

constexpr int kExitUsage = 2;

// The directory of this executable, ending in "/": the system's
// executables are installed beside it.
std::string own_directory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "./";
  std::string directory(path, static_cast<size_t>(length));
  return directory.substr(0, directory.rfind('/') + 1);
}

bool is_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  WebOptions options;
  std::string error;
  if (!parse_web_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "qxweb: %s\n\n%s", error.c_str(), kUsage);
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string password;
  if (!load_password(options.password_file, std::getenv("QXWEB_PASSWORD"), &password, &error) ||
      !listen_allowed(options, password, &error)) {
    std::fprintf(stderr, "qxweb: %s\n", error.c_str());
    return kExitUsage;
  }

  ServerSettings settings;
  char resolved[PATH_MAX];
  if (realpath(options.installation.c_str(), resolved) == nullptr) {
    std::fprintf(stderr, "qxweb: there is no installation directory %s\n",
                 options.installation.c_str());
    return kExitUsage;
  }
  settings.launch.installation = std::string(resolved) + "/";
  if (!is_file(settings.launch.installation + "UTCONFIG.DAT")) {
    std::fprintf(stderr, "qxweb: %s is not an installation: it has no UTCONFIG.DAT\n",
                 settings.launch.installation.c_str());
    return kExitUsage;
  }
  settings.launch.programs = own_directory();
  if (!is_file(settings.launch.programs + "QXALLC.EXE")) {
    std::fprintf(stderr, "qxweb: the launcher QXALLC.EXE is not beside qxweb in %s\n",
                 settings.launch.programs.c_str());
    return kExitUsage;
  }
  // The page and its scripts: build/web beside build/bin.
  const std::string web_dir = settings.launch.programs + "../web/";
  if (!load_page_files(web_dir, &settings.pages, &error)) {
    std::fprintf(stderr,
                 "qxweb: %s; the build fetches the page's scripts with npm (the target "
                 "qxweb_page)\n",
                 error.c_str());
    return kExitUsage;
  }
  settings.password = password;
  settings.listen = options.listen;
  settings.port = options.port;
  return run_web_server(std::move(settings));
}
