// The screen over a slow link, and start-up, measured on the demo office
// (`qxkit demo`): the group executable runs each payroll program under a
// pseudo-terminal, on an xterm station (terminal 0) and on a station that
// writes a PC colour screen directly (terminal 28: the emulated cells are
// sent to the terminal). For each step, what the terminal was sent before
// the program waited for the next key:
//
//   first paint     the program's main screen, from the start
//   echo            one character typed into the menu's answer field
//   backspace       the character taken back again
//   help window     F1: the help window opens
//   window closed   a key closes it and the screen below is drawn again
//   report screen   Tax Returns: R at the menu, the report screen's fields
//   field echo      Tax Returns: one character typed into a screen field
//
// beside the minimum: the cells that changed on the screen, plus one cursor
// address for each run of them (a run goes on over a gap of unchanged cells
// shorter than an address, which is cheaper to write again than to jump).
// The writes are counted by a small library preloaded into the program
// (terminal_watch), which also tells when the program waits for a key.
//
// Then the start-up: the time from starting the executable until the first
// screen has arrived whole and the program waits for a key, median of 10
// runs per program (without the preloaded library), and as a ratio to
// starting /bin/true the same way in the same run.
//
// Environment: QX_BENCH_STARTUP_RUNS (default 10); QX_BENCH_BIN_DIR (the
// directory of the executables to measure, default this build's);
// QX_SCREEN_BENCH_SHOW (print the bytes of each step).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "system/station_config.h"

namespace {

// The executables measured: the build's own, or those of QX_BENCH_BIN_DIR
// (another build, to compare with).
const std::string kBin = [] {
  const char* other = std::getenv("QX_BENCH_BIN_DIR");
  return std::string(other != nullptr && *other != 0 ? other : QX_BIN_DIR) + "/";
}();
const std::string kWatchLibrary = QX_WATCH_LIBRARY;
constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kUsedRows = 24;  // the programs write rows 0 to 23
constexpr int kWatchFd = 9;    // the report descriptor in the program
constexpr int kStepLimitMs = 10000;

int64_t now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t environment_number(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::atoll(value) : fallback;
}

std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------- terminal

// Display attributes as one number: foreground and background colour (0
// the terminal's default, else 1 + colour), bold, underline, blink,
// reverse, invisible.
constexpr uint32_t kBold = 1u << 8, kUnderline = 1u << 9, kBlink = 1u << 10, kReverse = 1u << 11,
                   kInvisible = 1u << 12;

struct Cell {
  uint8_t ch = ' ';
  uint32_t attribute = 0;
  // What the eye sees of a blank: its background, and its foreground only
  // when reversed; underline shows too.
  uint32_t seen() const {
    if (ch != ' ') return attribute;
    return attribute & (0xF0u | kReverse | kUnderline | ((attribute & kReverse) ? 0x0Fu : 0u));
  }
  bool operator==(const Cell& other) const { return ch == other.ch && seen() == other.seen(); }
};

// An 80 x 25 xterm screen with its attributes: printable bytes, CR, LF, BS,
// BEL, autowrap, ESC [ r ; c H, ESC [ J and K, ESC [ ... m; other escapes are
// taken and ignored.
class Screen {
 public:
  void feed(std::string_view bytes) {
    for (const char c : bytes) put(static_cast<uint8_t>(c));
  }
  const Cell& at(int row, int column) const { return cells_[row][column]; }
  std::string row(int n) const {
    std::string text;
    for (const Cell& c : cells_[n]) text.push_back(static_cast<char>(c.ch));
    return text;
  }

 private:
  void blank(int row, int from, int to) {
    // Erasing fills with the background colour only.
    for (int c = from; c < to; ++c) cells_[row][c] = Cell{' ', attribute_ & 0xF0u};
  }
  void line_feed() {
    if (row_ < kRows - 1) {
      ++row_;
      return;
    }
    for (int r = 0; r + 1 < kRows; ++r) std::copy(cells_[r + 1], cells_[r + 1] + kColumns, cells_[r]);
    blank(kRows - 1, 0, kColumns);
  }
  void sgr(const std::vector<int>& p) {
    if (p.empty()) attribute_ = 0;
    for (const int n : p) {
      if (n == 0) attribute_ = 0;
      else if (n == 1) attribute_ |= kBold;
      else if (n == 4) attribute_ |= kUnderline;
      else if (n == 5) attribute_ |= kBlink;
      else if (n == 7) attribute_ |= kReverse;
      else if (n == 8) attribute_ |= kInvisible;
      else if (n == 22) attribute_ &= ~kBold;
      else if (n == 24) attribute_ &= ~kUnderline;
      else if (n == 25) attribute_ &= ~kBlink;
      else if (n == 27) attribute_ &= ~kReverse;
      else if (n >= 30 && n <= 37) attribute_ = (attribute_ & ~0x0Fu) | static_cast<uint32_t>(n - 30 + 1);
      else if (n == 39) attribute_ &= ~0x0Fu;
      else if (n >= 40 && n <= 47) attribute_ = (attribute_ & ~0xF0u) | static_cast<uint32_t>(n - 40 + 1) << 4;
      else if (n == 49) attribute_ &= ~0xF0u;
    }
  }
  void csi(char final) {
    std::vector<int> p;
    bool any = false;
    for (const char c : params_) {
      if (c >= '0' && c <= '9') {
        if (!any) p.push_back(0);
        any = true;
        p.back() = p.back() * 10 + (c - '0');
      } else if (c == ';') {
        if (!any) p.push_back(0);
        any = false;
      }
    }
    if (!params_.empty() && params_.back() == ';') p.push_back(0);
    auto param = [&](size_t i, int fallback) { return i < p.size() && p[i] > 0 ? p[i] : fallback; };
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    if (final != 'm') pending_wrap_ = false;
    switch (final) {
      case 'H':
      case 'f':
        row_ = clamp(param(0, 1) - 1, kRows - 1);
        column_ = clamp(param(1, 1) - 1, kColumns - 1);
        break;
      case 'J':
        if (!p.empty() && (p[0] == 2 || p[0] == 3)) {
          for (int r = 0; r < kRows; ++r) blank(r, 0, kColumns);
        } else if (p.empty() || p[0] == 0) {
          blank(row_, column_, kColumns);
          for (int r = row_ + 1; r < kRows; ++r) blank(r, 0, kColumns);
        }
        break;
      case 'K':
        if (!p.empty() && p[0] == 2) blank(row_, 0, kColumns);
        else if (p.empty() || p[0] == 0) blank(row_, column_, kColumns);
        else blank(row_, 0, column_ + 1);
        break;
      case 'm':
        sgr(p);
        break;
      default:
        break;
    }
  }
  void put(uint8_t byte) {
    if (state_ == State::Escape) {
      if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
      } else {
        state_ = byte == '(' || byte == ')' || byte == '#' ? State::EscapeArgument : State::Text;
      }
      return;
    }
    if (state_ == State::EscapeArgument) {
      state_ = State::Text;
      return;
    }
    if (state_ == State::Csi) {
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Text;
        csi(static_cast<char>(byte));
      } else {
        params_.push_back(static_cast<char>(byte));
      }
      return;
    }
    switch (byte) {
      case 0x1b:
        state_ = State::Escape;
        return;
      case '\r':
        column_ = 0;
        pending_wrap_ = false;
        return;
      case '\n':
        pending_wrap_ = false;
        line_feed();
        return;
      case '\b':
        if (pending_wrap_) pending_wrap_ = false;
        else if (column_ > 0) --column_;
        return;
      default:
        break;
    }
    if (byte < 32 || byte == 0x7F) return;
    if (pending_wrap_) {
      pending_wrap_ = false;
      column_ = 0;
      line_feed();
    }
    cells_[row_][column_] = Cell{byte, attribute_};
    if (column_ < kColumns - 1) ++column_;
    else pending_wrap_ = true;
  }

  Cell cells_[kRows][kColumns];
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  uint32_t attribute_ = 0;
  enum class State { Text, Escape, EscapeArgument, Csi } state_ = State::Text;
  std::string params_;
};

// The fewest bytes that turn before into after: every changed cell written,
// and a cursor address for each run of them.
int64_t minimum_bytes(const Screen& before, const Screen& after, int address_length) {
  int64_t total = 0;
  for (int r = 0; r < kUsedRows; ++r) {
    auto same = [&](int c) { return before.at(r, c) == after.at(r, c); };
    int c = 0;
    while (c < kColumns) {
      if (same(c)) {
        ++c;
        continue;
      }
      int last = c;
      int k = c;
      while (k < kColumns) {
        if (!same(k)) {
          last = k++;
          continue;
        }
        int gap_end = k;
        while (gap_end < kColumns && same(gap_end)) ++gap_end;
        if (gap_end < kColumns && gap_end - k < address_length) {
          k = gap_end;
          continue;
        }
        break;
      }
      total += address_length + (last - c + 1);
      c = last + 1;
    }
  }
  return total;
}

// ---------------------------------------------------------------- stations

struct Office {
  std::string directory;  // ends in '/'
};

// The length of a cursor address on the station of a terminal number:
// prefix, separator and suffix of its station record and two coordinates.
int address_length(const Office& office, int terminal) {
  const std::string all = file_contents(office.directory + "UTCONFIG.DAT");
  const size_t at = static_cast<size_t>(terminal + 1) * kStationRecordLength;
  if (all.size() < at + kStationRecordLength) return 8;
  const char* record = all.data() + at;
  auto text_length = [&](int offset) { return static_cast<int>(strnlen(record + offset, kStationTextWidth)); };
  const uint8_t form = static_cast<uint8_t>(record[station::kCoordinateForm]);
  const int digits = form == 1 ? 1 : form == 3 ? 3 : 2;
  return text_length(station::kCursorPrefix) + text_length(station::kCursorSeparator) +
         text_length(station::kCursorSuffix) + 2 * digits;
}

struct Step {
  int64_t bytes = 0;
  int writes = 0;
  bool complete = false;
};

// One program on a pseudo-terminal.
class Station {
 public:
  ~Station() { stop(); }

  bool start(const Office& office, int terminal, const std::string& program, bool watch) {
    int report[2] = {-1, -1};
    if (watch && pipe(report) != 0) return false;
    std::vector<std::string> env = {"TERM=xterm", "LANG=C",
                                    "AUSER=" + office.directory, "AFILES=" + office.directory,
                                    "APROGS=" + kBin, "TERMNO=" + std::to_string(terminal),
                                    "QXPRINTER1=" + office.directory + "printer1.txt"};
    for (const char* name : {"PATH", "HOME"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    if (watch) {
      env.push_back("LD_PRELOAD=" + kWatchLibrary);
      env.push_back("QX_WATCH_FD=" + std::to_string(kWatchFd));
    }
    const std::string executable = kBin + "QXPR0902.EXE";
    std::vector<char*> argv = {const_cast<char*>(executable.c_str()), const_cast<char*>(program.c_str()),
                               nullptr};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
      if (watch) {
        dup2(report[1], kWatchFd);
        close(report[0]);
        close(report[1]);
      }
      if (chdir(office.directory.c_str()) != 0) _exit(126);
      execve(executable.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    pid_ = pid;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (watch) {
      close(report[1]);
      watch_ = report[0];
    }
    return true;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (master_ >= 0) close(master_);
    if (watch_ >= 0) close(watch_);
    master_ = watch_ = -1;
  }

  // Reads what the program writes until it waits for a key, and then until
  // all of it has arrived.
  Step until_key_wait() {
    Step step;
    const int64_t deadline = now_us() + kStepLimitMs * 1000;
    bool waiting = false;
    while (!waiting && now_us() < deadline) {
      pollfd fds[2] = {{watch_, POLLIN, 0}, {master_, POLLIN, 0}};
      if (poll(fds, 2, 50) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) read_master();
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buffer[4096];
        const ssize_t n = read(watch_, buffer, sizeof buffer);
        if (n <= 0) break;
        log_.append(buffer, static_cast<size_t>(n));
      }
      size_t end;
      while (!waiting && (end = log_.find('\n')) != std::string::npos) {
        const std::string line = log_.substr(0, end);
        log_.erase(0, end + 1);
        if (line == "W") {
          waiting = true;
        } else if (line.size() > 2 && line[0] == 'w') {
          step.bytes += std::atoll(line.c_str() + 2);
          ++step.writes;
        }
      }
    }
    sent_ += step.bytes;
    step.complete = waiting && read_until(sent_, deadline);
    return step;
  }

  // Reads until count bytes have arrived in all; false at the deadline.
  bool read_until(int64_t count, int64_t deadline) {
    while (received_ < count) {
      const int64_t left = deadline - now_us();
      if (left <= 0) return false;
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left / 1000) + 1) <= 0) continue;
      if (!read_master()) return false;
    }
    return true;
  }

  void type(std::string_view keys) {
    size_t done = 0;
    while (done < keys.size()) {
      const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  const Screen& screen() const { return screen_; }
  // The bytes that arrived since the last call (with QX_SCREEN_BENCH_SHOW set).
  std::string take_shown() {
    std::string out;
    out.swap(shown_);
    return out;
  }

 private:
  bool read_master() {
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      received_ += n;
      if (show_) shown_.append(buffer, static_cast<size_t>(n));
      screen_.feed(std::string_view(buffer, static_cast<size_t>(n)));
      return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int watch_ = -1;
  std::string log_;
  int64_t sent_ = 0;
  int64_t received_ = 0;
  Screen screen_;
  bool show_ = std::getenv("QX_SCREEN_BENCH_SHOW") != nullptr;
  std::string shown_;
};

// The bytes as C escapes, for a reader.
void show_bytes(const std::string& bytes) {
  if (std::getenv("QX_SCREEN_BENCH_SHOW") == nullptr) return;
  std::string text;
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x1b) text += "\\e";
    else if (b >= 32 && b < 127) text.push_back(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      text += hex;
    }
  }
  std::printf("    %s\n", text.c_str());
}

// ---------------------------------------------------------------- the run

struct Program {
  const char* name;
  const char* overlay;
};

const Program kPrograms[] = {{"Employee History", "QXPR2202.OVR"},
                             {"Tax Returns", "QXPR2502.OVR"},
                             {"W-2's/1099's", "QXPR2602.OVR"},
                             {"System Defaults", "QXPR5002.OVR"}};

struct StationKind {
  const char* name;
  int terminal;
};

const StationKind kStations[] = {{"xterm", 0}, {"PC colour", 28}};

enum class Goal { Paint, Echo, None };

struct Result {
  std::string station, program, step;
  Step sent;
  int64_t minimum = 0;
  Goal goal = Goal::None;
};

std::vector<Result> g_results;

void record(const StationKind& kind, const Program& program, const char* step, const Step& sent,
            int64_t minimum, Goal goal) {
  Result r{kind.name, program.name, step, sent, minimum, goal};
  g_results.push_back(r);
  const double ratio = minimum > 0 ? static_cast<double>(sent.bytes) / static_cast<double>(minimum) : 0.0;
  std::printf("%-10s %-17s %-14s %7lld %8lld %6.2f %7d%s\n", kind.name, program.name, step,
              static_cast<long long>(sent.bytes), static_cast<long long>(minimum), ratio, sent.writes,
              sent.complete ? "" : "   (did not come to a key wait)");
}

// One step: the keys, each typed when the program waits for it, and what
// was sent until the wait after the last one.
void keystroke(Station& station, const StationKind& kind, const Program& program, const char* step,
               const std::vector<std::string>& keys, Goal goal, int address) {
  const Screen before = station.screen();
  Step sent;
  sent.complete = true;
  for (const std::string& key : keys) {
    station.type(key);
    const Step part = station.until_key_wait();
    sent.bytes += part.bytes;
    sent.writes += part.writes;
    sent.complete = sent.complete && part.complete;
  }
  int64_t minimum = minimum_bytes(before, station.screen(), address);
  // A character typed where the cursor stands needs no address.
  if (goal == Goal::Echo) minimum = 1;
  record(kind, program, step, sent, minimum, goal);
  show_bytes(station.take_shown());
}

void measure_screens(const Office& office) {
  std::printf("\nbytes sent to the terminal per step, against the minimum (the changed cells and one\n"
              "cursor address per run of them); writes: write calls on the terminal\n");
  std::printf("%-10s %-17s %-14s %7s %8s %6s %7s\n", "station", "program", "step", "bytes", "minimum",
              "ratio", "writes");
  for (const StationKind& kind : kStations) {
    const int address = address_length(office, kind.terminal);
    for (const Program& program : kPrograms) {
      Station station;
      if (!station.start(office, kind.terminal, program.overlay, true)) {
        std::printf("%-10s %-17s could not be started\n", kind.name, program.name);
        continue;
      }
      const Step paint = station.until_key_wait();
      record(kind, program, "first paint", paint, minimum_bytes(Screen(), station.screen(), address),
             Goal::Paint);
      show_bytes(station.take_shown());
      if (!paint.complete) continue;
      keystroke(station, kind, program, "echo", {"X"}, Goal::Echo, address);
      keystroke(station, kind, program, "echo", {"Y"}, Goal::Echo, address);
      keystroke(station, kind, program, "backspace", {"\x7f"}, Goal::None, address);
      keystroke(station, kind, program, "backspace", {"\x7f"}, Goal::None, address);
      keystroke(station, kind, program, "help window", {"\x1bOP"}, Goal::None, address);
      keystroke(station, kind, program, "window closed", {"\r"}, Goal::Paint, address);
      if (std::strcmp(program.overlay, "QXPR2502.OVR") == 0) {
        keystroke(station, kind, program, "report screen", {"R", "\r"}, Goal::None, address);
        keystroke(station, kind, program, "field echo", {"1"}, Goal::Echo, address);
      }
    }
  }

  double worst_paint = 0;
  const Result* worst_paint_at = nullptr;
  int64_t worst_echo = 0;
  const Result* worst_echo_at = nullptr;
  int most_writes = 0;
  for (const Result& r : g_results) {
    if (r.goal == Goal::Paint && r.minimum > 0) {
      const double ratio = static_cast<double>(r.sent.bytes) / static_cast<double>(r.minimum);
      if (ratio > worst_paint) {
        worst_paint = ratio;
        worst_paint_at = &r;
      }
    }
    if (r.goal == Goal::Echo && r.sent.bytes > worst_echo) {
      worst_echo = r.sent.bytes;
      worst_echo_at = &r;
    }
    if (r.goal != Goal::None) most_writes = std::max(most_writes, r.sent.writes);
  }
  std::printf("\nscreen goals: paints <= 1.30 x minimum, echo of one character <= 4 bytes, one write each\n");
  if (worst_paint_at != nullptr) {
    std::printf("  worst paint: %.2f x minimum (%s, %s, %s)%s\n", worst_paint, worst_paint_at->station.c_str(),
                worst_paint_at->program.c_str(), worst_paint_at->step.c_str(),
                worst_paint <= 1.3 ? "" : "   NOT MET");
  }
  if (worst_echo_at != nullptr) {
    std::printf("  largest echo: %lld bytes (%s, %s, %s)%s\n", static_cast<long long>(worst_echo),
                worst_echo_at->station.c_str(), worst_echo_at->program.c_str(),
                worst_echo_at->step.c_str(), worst_echo <= 4 ? "" : "   NOT MET");
  }
  std::printf("  most writes for one paint or echo: %d%s\n", most_writes, most_writes <= 1 ? "" : "   NOT MET");
}

// The time until the first screen, as many bytes as the watched run
// counted, has arrived; -1 when it did not.
double startup_ms(const Office& office, const Program& program, int terminal, int64_t paint_bytes) {
  Station station;
  const int64_t start = now_us();
  if (!station.start(office, terminal, program.overlay, false)) return -1;
  if (!station.read_until(paint_bytes, start + kStepLimitMs * 1000)) return -1;
  return static_cast<double>(now_us() - start) / 1000.0;
}

// The reference for the start-up: starting a program that does nothing
// (/bin/true) under a pseudo-terminal the same way, until it has ended.
double empty_start_ms() {
  int master = -1;
  const int64_t start = now_us();
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return -1;
  if (pid == 0) {
    execl("/bin/true", "true", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = static_cast<double>(now_us() - start) / 1000.0;
  close(master);
  return ms;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void measure_startup(const Office& office) {
  const int runs = static_cast<int>(environment_number("QX_BENCH_STARTUP_RUNS", 10));
  std::vector<double> empty;
  for (int i = 0; i < runs; ++i) {
    const double ms = empty_start_ms();
    if (ms >= 0) empty.push_back(ms);
  }
  const double reference = empty.empty() ? 0 : median_of(empty);
  std::printf("\nstart-up: from starting QXPR0902.EXE to the first screen drawn and waiting for a key\n"
              "(median and fastest of %d runs; goal under 10 ms; reference: /bin/true started the\n"
              "same way takes %.2f ms)\n", runs, reference);
  for (const StationKind& kind : kStations) {
    for (const Program& program : kPrograms) {
      int64_t paint_bytes = 0;
      for (const Result& r : g_results) {
        if (r.station == kind.name && r.program == program.name && r.step == "first paint" &&
            r.sent.complete) {
          paint_bytes = r.sent.bytes;
        }
      }
      if (paint_bytes == 0) continue;
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) {
        const double ms = startup_ms(office, program, kind.terminal, paint_bytes);
        if (ms >= 0) times.push_back(ms);
      }
      if (times.empty()) {
        std::printf("  %-10s %-17s no run came to its first screen\n", kind.name, program.name);
        continue;
      }
      std::sort(times.begin(), times.end());
      const double median = times[times.size() / 2];
      std::printf("  %-10s %-17s median %6.2f ms (%4.1f x the reference)   fastest %6.2f ms%s\n", kind.name,
                  program.name, median, reference > 0 ? median / reference : 0.0, times.front(),
                  median < 10.0 ? "" : "   NOT MET");
    }
  }
}

}  // namespace

int main() {
  char pattern[] = "/tmp/qxscreen.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("screen_bench: mkdtemp");
    return 2;
  }
  const std::string top = std::string(pattern) + "/";
  Office office{top + "office/"};
  const std::string command = "\"" + kBin + "qxkit\" demo \"" + office.directory + "\" >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::printf("screen_bench: `qxkit demo` could not make the demo office; nothing measured\n");
    std::filesystem::remove_all(top);
    return 0;
  }
  std::printf("demo office made by qxkit demo; stations: xterm (terminal 0), PC colour with the\n"
              "emulated direct screen (terminal 28)\n");
  measure_screens(office);
  measure_startup(office);
  std::filesystem::remove_all(top);
  return 0;
}
