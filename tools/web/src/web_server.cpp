#include "web_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
// Boost 1.74's Asio uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "web_access.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The page's WebSocket address; everything else is a file of the page.
constexpr char kStationTarget[] = "/station";

constexpr auto kHttpTimeout = std::chrono::seconds(30);
// A browser that has gone without closing (a laptop shut, a cable pulled)
// answers no ping: its station is hung up after this long.
constexpr auto kIdleTimeout = std::chrono::seconds(40);
// After a wrong password the answer waits this long, and so does every
// other password check: guesses come one at a time, however many
// connections bring them.
constexpr auto kWrongPasswordDelay = std::chrono::seconds(2);
constexpr size_t kMaxWaitingChecks = 8;
// A station that has not ended this long after its hang-up is made to.
constexpr auto kHangUpGrace = std::chrono::seconds(5);
constexpr int kMaxConnections = 256;
constexpr size_t kMaxMessage = 64 * 1024;  // a paste of keys, or a password
constexpr size_t kScreenChunk = 16 * 1024;

// The page's headers: nothing but the page itself may run scripts, open
// connections or show it in a frame (a frame of another site could steal
// keystrokes). xterm.js sets styles of its own, hence 'unsafe-inline' for
// styles only.
constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'none'";

void log_line(const std::string& text) {
  std::fprintf(stderr, "qxweb: %s\n", text.c_str());
  std::fflush(stderr);
}

class StationSession;

// Everything the connections share: the settings, the stations taken, the
// processes running and the password check.
class Server {
 public:
  Server(net::io_context& io, ServerSettings settings)
      : io_(io), settings_(std::move(settings)), acceptor_(io), accept_timer_(io), gate_timer_(io),
        signals_(io, SIGINT, SIGTERM), children_signal_(io, SIGCHLD), stop_timer_(io) {}

  bool listen(std::string* error);
  void start();

  net::io_context& io() { return io_; }
  const ServerSettings& settings() const { return settings_; }
  StationTable& stations() { return stations_; }
  bool asks_password() const { return !settings_.password.empty(); }
  bool stopping() const { return stopping_; }

  // Connections counted while they are open, to keep file descriptors for
  // the stations however many connections a client opens.
  const std::shared_ptr<int>& connections() { return connections_; }

  // Queues a password check for session; false when too many wait already.
  bool submit_password(const std::shared_ptr<StationSession>& session, std::string typed);

  // A station's process was started; serial names this start.
  uint64_t station_started(pid_t pid, int station);
  // The browser of the station started as serial has gone: the station's
  // terminal has been closed, which hangs it up. If it does not end, it is
  // ended.
  void station_hung_up(pid_t pid, uint64_t serial);

 private:
  struct Child {
    int station;
    uint64_t serial;
    std::shared_ptr<net::steady_timer> timer;
  };
  struct PendingCheck {
    std::weak_ptr<StationSession> session;
    std::string typed;
  };

  void accept();
  void check_passwords();
  void wait_children();
  void reap_children();
  void escalate(pid_t pid, uint64_t serial, int signal_number);
  void stop();
  void wait_for_stations_then_exit(int tries);

  net::io_context& io_;
  ServerSettings settings_;
  tcp::acceptor acceptor_;
  StationTable stations_;
  std::map<pid_t, Child> children_;
  uint64_t next_serial_ = 1;
  std::shared_ptr<int> connections_ = std::make_shared<int>(0);
  net::steady_timer accept_timer_;

  std::deque<PendingCheck> checks_;
  net::steady_timer gate_timer_;
  Clock::time_point gate_open_at_{};
  bool gate_waiting_ = false;

  net::signal_set signals_;
  net::signal_set children_signal_;
  net::steady_timer stop_timer_;
  bool stopping_ = false;
};

// Counts a connection while it is open. The count is shared rather than
// the server's own member: connections still waiting when the event loop
// stops are destroyed with it, after the server.
class ConnectionToken {
 public:
  explicit ConnectionToken(Server& server) : count_(server.connections()) { ++*count_; }
  ~ConnectionToken() { --*count_; }
  ConnectionToken(const ConnectionToken&) = delete;
  ConnectionToken& operator=(const ConnectionToken&) = delete;

 private:
  std::shared_ptr<int> count_;
};

std::string peer_of(const tcp::socket& socket) {
  boost::system::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  return ec ? std::string("an unknown address") : peer.address().to_string();
}

// One browser tab's station: the WebSocket, the pseudo-terminal and the
// station's process. Browser to station: after the password (when one is
// asked for) every message is keys, written to the terminal as they are.
// Station to browser: text messages are the page's notices (JSON), binary
// messages the terminal's bytes.
class StationSession : public std::enable_shared_from_this<StationSession> {
 public:
  StationSession(Server& server, beast::tcp_stream&& stream)
      : server_(server), token_(server), ws_(std::move(stream)), delay_timer_(server.io()) {
    peer_ = peer_of(beast::get_lowest_layer(ws_).socket());
  }

  void run(http::request<http::empty_body> request) {
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kHttpTimeout;
    timeouts.idle_timeout = kIdleTimeout;
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    ws_.read_message_max(kMaxMessage);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->on_accepted();
    });
  }

  // The answer of the password check: right opens the station; wrong is
  // told after the delay, and the connection closes.
  void password_checked(bool right) {
    if (right) {
      open_station();
      return;
    }
    log_line("a wrong password from " + peer_);
    delay_timer_.expires_after(kWrongPasswordDelay);
    delay_timer_.async_wait([self = shared_from_this()](beast::error_code) {
      self->refuse("The password is not right.");
    });
  }

 private:
  void on_accepted() {
    if (server_.stopping()) {
      refuse("The payroll office is closing.");
      return;
    }
    if (!server_.asks_password()) {
      open_station();
      return;
    }
    send_notice("{\"type\":\"password\"}", [self = shared_from_this()] { self->read_password(); });
  }

  void read_password() {
    ws_.async_read(input_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      std::string typed = beast::buffers_to_string(self->input_.data());
      self->input_.consume(self->input_.size());
      if (!self->server_.submit_password(self, std::move(typed))) {
        self->refuse("Too many passwords are being tried just now; try again in a minute.");
      }
    });
  }

  void open_station() {
    const int station = server_.stations().take();
    if (station == 0) {
      send_notice("{\"type\":\"full\"}", [self = shared_from_this()] { self->close(); });
      return;
    }
    int master = -1;
    const pid_t pid = start_station(server_.settings().launch, station, &master);
    if (pid < 0) {
      server_.stations().release(station);
      log_line("no terminal or process could be made for a station");
      refuse("The station could not be started.");
      return;
    }
    station_ = station;
    pid_ = pid;
    serial_ = server_.station_started(pid, station);
    log_line("station " + std::to_string(station) + " started (terminal number " +
             std::to_string(terminal_number_of(station)) + ", process " + std::to_string(pid) +
             ") for " + peer_);
    terminal_.emplace(server_.io(), master);
    send_notice("{\"type\":\"station\",\"station\":" + std::to_string(station) +
                    ",\"terminal\":" + std::to_string(terminal_number_of(station)) + "}",
                [self = shared_from_this()] {
                  self->read_screen();
                  self->read_keys();
                });
  }

  // Station to browser: read what the station wrote, send it, read again.
  // The next read waits for the send, so a slow browser slows the station
  // down instead of filling the server's memory.
  void read_screen() {
    terminal_->async_read_some(
        net::buffer(screen_), [self = shared_from_this()](beast::error_code ec, size_t length) {
          if (ec) {
            // The station has ended (the terminal answers EIO once the
            // program has closed it), or the browser has gone and the
            // terminal was closed.
            self->station_ended();
            return;
          }
          self->ws_.binary(true);
          self->ws_.async_write(net::buffer(self->screen_.data(), length),
                                [self](beast::error_code write_ec, size_t) {
                                  if (write_ec) {
                                    self->hang_up();
                                    return;
                                  }
                                  self->read_screen();
                                });
        });
  }

  // Browser to station: every message is keys, written as they are.
  void read_keys() {
    ws_.async_read(input_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) {
        // The tab was closed or the connection dropped.
        self->hang_up();
        return;
      }
      if (!self->terminal_ || !self->terminal_->is_open()) return;
      net::async_write(*self->terminal_, self->input_.data(),
                       [self](beast::error_code write_ec, size_t) {
                         self->input_.consume(self->input_.size());
                         if (write_ec) return;  // the station has ended
                         self->read_keys();
                       });
    });
  }

  void station_ended() {
    const bool browser_gone = hung_up_;
    hang_up();
    if (browser_gone) return;
    send_notice("{\"type\":\"ended\"}", [self = shared_from_this()] { self->close(); });
  }

  // Closes the station's terminal: the program gets the hang-up and ends
  // as at any terminal hang-up, releasing its locks.
  void hang_up() {
    if (hung_up_) return;
    hung_up_ = true;
    if (terminal_ && terminal_->is_open()) {
      beast::error_code ignored;
      terminal_->close(ignored);
    }
    if (pid_ > 0) server_.station_hung_up(pid_, serial_);
  }

  void refuse(const std::string& reason) {
    // The reasons are this file's own texts: no quotes or backslashes.
    send_notice("{\"type\":\"refused\",\"reason\":\"" + reason + "\"}",
                [self = shared_from_this()] { self->close(); });
  }

  template <typename Then>
  void send_notice(std::string notice, Then then) {
    notice_ = std::move(notice);
    ws_.text(true);
    ws_.async_write(net::buffer(notice_),
                    [self = shared_from_this(), then](beast::error_code ec, size_t) {
                      if (ec) {
                        self->hang_up();
                        return;
                      }
                      then();
                    });
  }

  void close() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {});
  }

  Server& server_;
  ConnectionToken token_;
  websocket::stream<beast::tcp_stream> ws_;
  net::steady_timer delay_timer_;
  std::optional<net::posix::stream_descriptor> terminal_;
  beast::flat_buffer input_;
  std::array<char, kScreenChunk> screen_{};
  std::string notice_;
  std::string peer_;
  int station_ = 0;
  pid_t pid_ = -1;
  uint64_t serial_ = 0;
  bool hung_up_ = false;
};

// One HTTP connection: the page's files, or the hand-over of a WebSocket
// request to a station session.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(Server& server, tcp::socket&& socket)
      : server_(server), token_(std::make_unique<ConnectionToken>(server)),
        stream_(std::move(socket)) {}

  void run() { read(); }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    stream_.expires_after(kHttpTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) {
                         self->shut();
                         return;
                       }
                       self->on_request();
                     });
  }

  void on_request() {
    const http::request<http::empty_body>& request = parser_->get();
    const std::string host(request[http::field::host]);
    // Without a password the server is for this computer alone: a request
    // that names another host reached it through a name that points here.
    if (!server_.asks_password() && !host_is_local(host)) {
      respond(plain(http::status::forbidden,
                    "This payroll office answers only at this computer's own address "
                    "(127.0.0.1).\n"));
      return;
    }
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(request)) {
      if (path != kStationTarget) {
        respond(plain(http::status::not_found, "Not found.\n"));
        return;
      }
      if (!origin_allowed(std::string(request[http::field::origin]), host)) {
        log_line("a station was refused to a page of another site (" +
                 std::string(request[http::field::origin]) + ")");
        respond(plain(http::status::forbidden, "Stations open only from the payroll page.\n"));
        return;
      }
      stream_.expires_never();
      // The session counts the connection from here on.
      token_.reset();
      std::make_shared<StationSession>(server_, std::move(stream_))->run(parser_->release());
      return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      respond(plain(http::status::method_not_allowed, "Only pages are served here.\n"));
      return;
    }
    if (path == kStationTarget) {
      respond(plain(http::status::bad_request,
                    "This is the address of the page's terminal connection; open / instead.\n"));
      return;
    }
    const PageFile* file = server_.settings().pages.find(path);
    if (file == nullptr) {
      respond(plain(http::status::not_found, "Not found.\n"));
      return;
    }
    if (path == "/" && server_.stations().in_use() == kWebStations) {
      respond(page(http::status::service_unavailable, "text/html; charset=utf-8",
                   all_stations_in_use_page()));
      return;
    }
    respond(page(http::status::ok, file->content_type, file->body));
  }

  http::response<http::string_body> page(http::status status, const char* type,
                                         const std::string& body) {
    http::response<http::string_body> response{status, parser_->get().version()};
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("X-Frame-Options", "DENY");
    response.set("Referrer-Policy", "no-referrer");
    response.set("Content-Security-Policy", kContentSecurityPolicy);
    response.keep_alive(parser_->get().keep_alive());
    response.body() = parser_->get().method() == http::verb::head ? std::string() : body;
    response.prepare_payload();
    if (parser_->get().method() == http::verb::head) {
      response.content_length(body.size());
    }
    return response;
  }

  http::response<http::string_body> plain(http::status status, const char* text) {
    return page(status, "text/plain; charset=utf-8", text);
  }

  void respond(http::response<http::string_body> response) {
    auto message = std::make_shared<http::response<http::string_body>>(std::move(response));
    stream_.expires_after(kHttpTimeout);
    http::async_write(stream_, *message,
                      [self = shared_from_this(), message](beast::error_code ec, size_t) {
                        if (ec || message->need_eof()) {
                          self->shut();
                          return;
                        }
                        self->read();
                      });
  }

  void shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  Server& server_;
  std::unique_ptr<ConnectionToken> token_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
};

bool Server::listen(std::string* error) {
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(settings_.listen, ec);
  if (ec) {
    *error = "\"" + settings_.listen + "\" is not an address";
    return false;
  }
  const tcp::endpoint endpoint(address, settings_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + settings_.listen + " port " + std::to_string(settings_.port) +
             ": " + ec.message();
    return false;
  }
  settings_.port = acceptor_.local_endpoint().port();
  return true;
}

void Server::start() {
  signals_.async_wait([this](beast::error_code ec, int) {
    if (!ec) stop();
  });
  wait_children();
  accept();
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open()) return;  // stopping
    if (ec) {
      // Out of file descriptors, most likely: try again in a moment
      // rather than at once and for ever.
      accept_timer_.expires_after(std::chrono::milliseconds(100));
      accept_timer_.async_wait([this](beast::error_code) { accept(); });
      return;
    }
    if (*connections_ >= kMaxConnections) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      std::make_shared<HttpSession>(*this, std::move(socket))->run();
    }
    accept();
  });
}

bool Server::submit_password(const std::shared_ptr<StationSession>& session, std::string typed) {
  if (checks_.size() >= kMaxWaitingChecks) return false;
  checks_.push_back({session, std::move(typed)});
  check_passwords();
  return true;
}

void Server::check_passwords() {
  while (!checks_.empty()) {
    const Clock::time_point now = Clock::now();
    if (now < gate_open_at_) {
      if (!gate_waiting_) {
        gate_waiting_ = true;
        gate_timer_.expires_at(gate_open_at_);
        gate_timer_.async_wait([this](beast::error_code) {
          gate_waiting_ = false;
          check_passwords();
        });
      }
      return;
    }
    PendingCheck check = std::move(checks_.front());
    checks_.pop_front();
    std::shared_ptr<StationSession> session = check.session.lock();
    if (!session) continue;  // the browser went while it waited
    const bool right = password_matches(settings_.password, check.typed);
    if (!right) gate_open_at_ = now + kWrongPasswordDelay;
    session->password_checked(right);
  }
}

uint64_t Server::station_started(pid_t pid, int station) {
  const uint64_t serial = next_serial_++;
  children_[pid] = Child{station, serial, nullptr};
  return serial;
}

void Server::station_hung_up(pid_t pid, uint64_t serial) {
  auto child = children_.find(pid);
  if (child == children_.end() || child->second.serial != serial) return;  // ended already
  escalate(pid, serial, SIGTERM);
}

// Waits kHangUpGrace, then sends signal_number to a station that has not
// ended; after SIGTERM comes SIGKILL.
void Server::escalate(pid_t pid, uint64_t serial, int signal_number) {
  auto timer = std::make_shared<net::steady_timer>(io_, kHangUpGrace);
  children_[pid].timer = timer;
  timer->async_wait([this, pid, serial, signal_number](beast::error_code ec) {
    if (ec) return;
    auto child = children_.find(pid);
    if (child == children_.end() || child->second.serial != serial) return;
    log_line("station " + std::to_string(child->second.station) +
             " did not end after its hang-up; sending " +
             (signal_number == SIGTERM ? "SIGTERM" : "SIGKILL"));
    // The station leads a session and a process group of its own.
    kill(-pid, signal_number);
    kill(pid, signal_number);
    if (signal_number == SIGTERM) escalate(pid, serial, SIGKILL);
  });
}

void Server::wait_children() {
  children_signal_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    reap_children();
    wait_children();
  });
}

void Server::reap_children() {
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    auto child = children_.find(pid);
    if (child == children_.end()) continue;
    const int station = child->second.station;
    if (child->second.timer) child->second.timer->cancel();
    children_.erase(child);
    stations_.release(station);
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(status);
    log_line("station " + std::to_string(station) + " ended (" + how + ")");
  }
}

void Server::stop() {
  stopping_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  log_line("closing: every station is hung up");
  for (const auto& [pid, child] : children_) {
    kill(-pid, SIGHUP);
    kill(pid, SIGHUP);
  }
  wait_for_stations_then_exit(0);
}

void Server::wait_for_stations_then_exit(int tries) {
  reap_children();
  constexpr int kTries = 50;  // 5 seconds
  if (children_.empty() || tries >= kTries) {
    for (const auto& [pid, child] : children_) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    io_.stop();
    return;
  }
  stop_timer_.expires_after(std::chrono::milliseconds(100));
  stop_timer_.async_wait([this, tries](beast::error_code) { wait_for_stations_then_exit(tries + 1); });
}

std::string address_to_open(const std::string& listen, uint16_t port) {
  std::string host = listen;
  if (listen == "0.0.0.0" || listen == "::") host = "THIS-COMPUTER";
  else if (listen.find(':') != std::string::npos) host = "[" + listen + "]";
  return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

int run_web_server(ServerSettings settings) {
  // A browser that goes while its screen is being sent must not end the
  // server: the write fails and the station is hung up instead.
  signal(SIGPIPE, SIG_IGN);
  net::io_context io{1};
  Server server(io, std::move(settings));
  std::string error;
  if (!server.listen(&error)) {
    log_line(error);
    return 1;
  }
  const ServerSettings& running = server.settings();
  std::printf("qxweb: the payroll office of %s is at %s\n", running.launch.installation.c_str(),
              address_to_open(running.listen, running.port).c_str());
  if (running.password.empty()) {
    std::printf("qxweb: only this computer can open it (no password is asked for).\n");
  } else {
    std::printf("qxweb: a password is asked for before a station starts.\n");
  }
  std::fflush(stdout);
  server.start();
  io.run();
  return 0;
}
