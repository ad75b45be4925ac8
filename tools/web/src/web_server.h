// The server of qxweb: one page over HTTP and, for each WebSocket
// connection to /station, a station of its own on a pseudo-terminal whose
// bytes are relayed both ways. Single-threaded: every connection and every
// station is served by one event loop.
#pragma once

#include <cstdint>
#include <string>

#include "stations.h"
#include "web_page.h"

struct ServerSettings {
  StationLaunch launch;
  PageFiles pages;
  std::string password;  // "" when none is asked for
  std::string listen;
  uint16_t port = 0;
};

// Listens and serves until SIGINT or SIGTERM; then hangs every station up,
// waits a moment for them to end and returns. Prints the address to open
// on standard output once it listens. Returns the exit status: 0, or 1 when
// it could not listen.
int run_web_server(ServerSettings settings);
