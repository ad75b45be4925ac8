// The parts of qxweb that decide who gets a station and what it runs: the
// command line, the password, the Host and Origin checks, the allotment of
// stations and the station's environment.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "stations.h"
#include "web_access.h"
#include "web_options.h"
#include "web_page.h"

namespace {

// One command line and what parsing it must give. listen and port are compared only when ok is
// true, and error_part, a fragment of the expected message, only when it is false.
struct OptionsCase {
  std::vector<std::string> args;
  bool ok;
  std::string listen;
  int port;
  std::string error_part;
};

TEST(WebOptions, CommandLines) {
  const OptionsCase cases[] = {
      {{"--installation", "/srv/pay"}, true, "127.0.0.1", 8090, ""},
      {{"--installation=/srv/pay", "--port=0"}, true, "127.0.0.1", 0, ""},
      {{"--installation", "/srv/pay", "--listen", "::1", "--port", "9000"}, true, "::1", 9000, ""},
      {{"--installation", "/srv/pay", "--listen", "0.0.0.0"}, true, "0.0.0.0", 8090, ""},
      {{"--port", "8090"}, false, "", 0, "--installation DIR is required"},
      {{"--installation", "/a", "--installation", "/b"}, false, "", 0, "given twice"},
      {{"--installation"}, false, "", 0, "needs a value"},
      {{"--installation", "/a", "--port", "65536"}, false, "", 0, "0 to 65535"},
      {{"--installation", "/a", "--port", "80x"}, false, "", 0, "0 to 65535"},
      {{"--installation", "/a", "--listen", "localhost"}, false, "", 0, "an IP address"},
      {{"--installation", "/a", "--program", "QXPR2202.OVR"}, false, "", 0, "unknown argument"},
      {{"--installation", "/a", "extra"}, false, "", 0, "unknown argument"},
  };
  for (const OptionsCase& c : cases) {
    // Fresh for each row, so a value parsed from one command line cannot satisfy the next.
    WebOptions options;
    std::string error;
    const bool ok = parse_web_options(c.args, &options, &error);
    // The failure message reads args[0], so every row needs at least one argument.
    EXPECT_EQ(ok, c.ok) << c.args[0] << " ... " << error;
    if (ok) {
      EXPECT_EQ(options.listen, c.listen);
      EXPECT_EQ(options.port, c.port);
    } else {
      // An empty error_part would be found in any text, so a refused row has to name a real
      // fragment.
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

// A lone --port is refused for want of --installation, yet a lone --help must parse.
TEST(WebOptions, HelpNeedsNoInstallation) {
  WebOptions options;
  std::string error;
  ASSERT_TRUE(parse_web_options({"--help"}, &options, &error)) << error;
  EXPECT_TRUE(options.help);
}

TEST(WebOptions, LoopbackAddresses) {
  const std::map<std::string, bool> cases = {
      {"127.0.0.1", true},   {"127.1.2.3", true},        {"::1", true},
      {"::ffff:127.0.0.1", true}, {"0.0.0.0", false},    {"::", false},
      {"192.168.1.10", false}, {"128.0.0.1", false},      {"::ffff:10.0.0.1", false},
      {"localhost", false},  {"", false},
  };
  for (const auto& [address, loopback] : cases) {
    EXPECT_EQ(is_loopback_address(address), loopback) << address;
  }
}

TEST(WebOptions, AnotherAddressNeedsAPassword) {
  struct Case {
    const char* listen;
    const char* password;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1", "", true},  {"::1", "", true},         {"0.0.0.0", "", false},
      {"10.1.2.3", "", false},  {"0.0.0.0", "secret", true}, {"127.0.0.1", "secret", true},
  };
  for (const Case& c : cases) {
    WebOptions options;
    options.listen = c.listen;
    std::string error;
    EXPECT_EQ(listen_allowed(options, c.password, &error), c.allowed) << c.listen;
    if (!c.allowed) {
      EXPECT_NE(error.find("set a password first"), std::string::npos);
    }
  }
}

// Gives each test a temporary directory of its own. The password file does not exist until the
// test calls write().
class PasswordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; the finished name is then
    // copied to dir_.
    char pattern[] = "/tmp/qxweb_password_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only empty directories, so the file has to go first. In a test that never
    // wrote one, unlink merely fails and the result is ignored.
    unlink(path().c_str());
    rmdir(dir_.c_str());
  }
  std::string path() const { return dir_ + "/password"; }
  // Binary mode keeps "\r\n" exactly as given. The temporary stream closes at the end of the
  // statement, so the text is on disk before load_password reads it, and each call replaces the
  // earlier contents.
  void write(const std::string& text) { std::ofstream(path(), std::ios::binary) << text; }

  std::string dir_;
};

TEST_F(PasswordFile, FirstLineOfTheFileBeforeTheVariable) {
  struct Case {
    const char* contents;
    const char* env;
    bool ok;
    const char* password;
  };
  // Only the first line counts, without its LF or CRLF. If that line is empty, loading fails: it
  // neither moves on to "hidden below" nor falls back to the variable.
  const Case cases[] = {
      {"open sesame\nsecond line\n", nullptr, true, "open sesame"},
      {"crlf\r\n", nullptr, true, "crlf"},
      {"no newline", nullptr, true, "no newline"},
      {"from the file\n", "from the variable", true, "from the file"},
      {"\nhidden below\n", nullptr, false, ""},
      {"", "from the variable", false, ""},
  };
  for (const Case& c : cases) {
    write(c.contents);
    // Starts out filled so that a successful load must replace the old value, not append to it or
    // leave it alone.
    std::string password = "left over", error;
    EXPECT_EQ(load_password(path(), c.env, &password, &error), c.ok) << c.contents;
    if (c.ok) {
      EXPECT_EQ(password, c.password);
    }
  }
}

TEST_F(PasswordFile, VariableOrNone) {
  std::string password, error;
  EXPECT_TRUE(load_password("", "from the variable", &password, &error));
  EXPECT_EQ(password, "from the variable");
  // A null variable means unset, which succeeds with no password. The string still holds the
  // previous result here, so the next check also proves that it gets cleared.
  EXPECT_TRUE(load_password("", nullptr, &password, &error));
  EXPECT_EQ(password, "");
  // Set but empty is an error, unlike unset: an empty password has to come from giving none at
  // all.
  EXPECT_FALSE(load_password("", "", &password, &error));
  EXPECT_FALSE(load_password(dir_ + "/none", nullptr, &password, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(WebAccess, PasswordMatches) {
  struct Case {
    const char* secret;
    const char* typed;
    bool matches;
  };
  // Near misses on both sides: one character short, one too many, a different case, a different
  // last letter. An empty secret matches nothing, not even empty input.
  const Case cases[] = {
      {"payday", "payday", true},   {"payday", "payda", false},  {"payday", "paydays", false},
      {"payday", "Payday", false},  {"payday", "paydaz", false}, {"payday", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(password_matches(c.secret, c.typed), c.matches) << c.secret << " / " << c.typed;
  }
  // A typed text whose bytes past the secret's end are zeros is still longer.
  EXPECT_FALSE(password_matches("pay", std::string("pay\0", 4)));
}

TEST(WebAccess, LocalHosts) {
  // The port is optional and case is ignored, but an IPv6 host needs its closing bracket, and an
  // empty host is not local.
  const std::map<std::string, bool> cases = {
      {"127.0.0.1:8090", true}, {"localhost:8090", true}, {"LOCALHOST", true},
      {"[::1]:8090", true},     {"127.0.0.1", true},      {"payroll.example:8090", false},
      {"evil.example", false},  {"[::1", false},          {"", false},
      {"10.0.0.5:8090", false},
  };
  for (const auto& [host, local] : cases) EXPECT_EQ(host_is_local(host), local) << host;
}

TEST(WebAccess, OnlyTheOwnPageOpensStations) {
  struct Case {
    const char* origin;
    const char* host;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8090", "127.0.0.1:8090", true},
      {"https://payroll.example", "payroll.example", true},
      {"HTTP://LocalHost:8090", "localhost:8090", true},
      {"", "127.0.0.1:8090", true},
      {"http://evil.example", "127.0.0.1:8090", false},
      {"http://127.0.0.1:9999", "127.0.0.1:8090", false},
      {"null", "127.0.0.1:8090", false},
      {"file://127.0.0.1:8090", "127.0.0.1:8090", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(origin_allowed(c.origin, c.host), c.allowed) << c.origin << " on " << c.host;
  }
}

TEST(Stations, LowestFreeFirstAndThirtyTwoAtMost) {
  StationTable table;
  for (int station = 1; station <= kWebStations; ++station) EXPECT_EQ(table.take(), station);
  // 0 means that no station is free; real stations count from 1.
  EXPECT_EQ(table.take(), 0);
  EXPECT_EQ(table.in_use(), kWebStations);
  // Released in the order 7, 3 but handed out as 3, 7, which shows that the lowest number wins and
  // not the order of release.
  table.release(7);
  table.release(3);
  EXPECT_EQ(table.take(), 3);
  EXPECT_EQ(table.take(), 7);
  EXPECT_EQ(table.take(), 0);
  table.release(0);   // no such station: nothing changes
  table.release(33);
  EXPECT_EQ(table.in_use(), kWebStations);
}

TEST(Stations, TerminalNumbersAreTheSystemsZeroToThirtyOne) {
  // Stations count from 1 and terminals from 0, so station 5 gets TERMNO=4 in the environment test
  // below.
  EXPECT_EQ(terminal_number_of(1), 0);
  EXPECT_EQ(terminal_number_of(kWebStations), 31);
}

// Stands in for getenv, returning null for an unset name. The map is static so that the returned
// pointers stay valid after the call.
const char* fake_env(const char* name) {
  static const std::map<std::string, std::string> values = {
      {"PATH", "/usr/bin:/bin"}, {"LD_PRELOAD", "/tmp/evil.so"}, {"AUSER", "/elsewhere/"},
      {"QXPRINTER2", "|lp -d office"}, {"TZ", "America/Chicago"}, {"HOME", "/root"},
  };
  auto found = values.find(name);
  return found == values.end() ? nullptr : found->second.c_str();
}

TEST(Stations, EnvironmentIsBuiltNotPassedOn) {
  const StationLaunch launch{"/srv/pay/", "/opt/qx/bin/"};
  std::vector<std::string> env = station_environment(launch, 5, fake_env);
  // Sorting makes the order of the entries irrelevant, while comparing the whole list still
  // catches an extra one. LD_PRELOAD and HOME must be gone and AUSER must point at the
  // installation, whereas PATH, TZ and QXPRINTER2 come through unchanged.
  std::sort(env.begin(), env.end());
  const std::vector<std::string> expected = {
      "AFILES=/srv/pay/",
      "APROGS=/opt/qx/bin/",
      "AUSER=/srv/pay/",
      "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin",
      "QXPRINTER1=/srv/pay/printer1.txt",
      "QXPRINTER2=|lp -d office",
      "TERM=xterm-256color",
      "TERMNO=4",
      "TZ=America/Chicago",
  };
  EXPECT_EQ(env, expected);
}

TEST(Stations, OperatorsPrinterOneIsKept) {
  const StationLaunch launch{"/srv/pay/", "/opt/qx/bin/"};
  std::vector<std::string> env =
      station_environment(launch, 1, [](const char* name) -> const char* {
        return std::string(name) == "QXPRINTER1" ? "/dev/usb/lp0" : nullptr;
      });
  EXPECT_NE(std::find(env.begin(), env.end(), "QXPRINTER1=/dev/usb/lp0"), env.end());
  // rfind with position 0 tests for a prefix. Exactly one match shows that the printer1.txt
  // default was not added beside the operator's value.
  EXPECT_EQ(std::count_if(env.begin(), env.end(),
                          [](const std::string& e) { return e.rfind("QXPRINTER1=", 0) == 0; }),
            1);
  // The lookup above knows no PATH, so the built-in one is used.
  EXPECT_NE(std::find(env.begin(), env.end(), "PATH=/usr/local/bin:/usr/bin:/bin"), env.end());
}

TEST(WebPage, ServesOnlyItsTable) {
  char pattern[] = "/tmp/qxweb_page_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = std::string(pattern) + "/";
  const std::vector<std::string> files = {
      "page/index.html", "page/qxweb.js", "page/qxweb.css",
      "node_modules/@xterm/xterm/lib/xterm.js", "node_modules/@xterm/xterm/css/xterm.css",
      "node_modules/@xterm/addon-fit/lib/addon-fit.js"};
  PageFiles pages;
  std::string error;
  // The directory is still empty, so loading must fail and name a missing file.
  EXPECT_FALSE(load_page_files(dir, &pages, &error));
  EXPECT_NE(error.find("page/index.html"), std::string::npos) << error;
  for (const std::string& file : files) {
    const std::string path = dir + file;
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()), 0);
    // The stream closes at the semicolon, so the contents are written out before load_page_files
    // reads them.
    std::ofstream(path) << "contents of " << file;
  }
  ASSERT_TRUE(load_page_files(dir, &pages, &error)) << error;
  // Asserted, not merely expected, because the next line dereferences the result.
  ASSERT_NE(pages.find("/"), nullptr);
  EXPECT_EQ(pages.find("/")->body, "contents of page/index.html");
  EXPECT_EQ(pages.find("/xterm.js")->body, "contents of node_modules/@xterm/xterm/lib/xterm.js");
  // Targets are looked up as exact names, not as paths: files that exist on disk under page/ or
  // node_modules/ are not found by their own path. /station is no page either.
  for (const char* target : {"/page/index.html", "/../page/index.html", "/index.html", "",
                             "/node_modules/@xterm/xterm/lib/xterm.js", "/station"}) {
    EXPECT_EQ(pages.find(target), nullptr) << target;
  }
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
