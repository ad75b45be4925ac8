#include "key_storm.h"

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "forms/menus.h"
#include "pty_driver.h"
#include "station_fixture.h"
#include "system/station_config.h"

const StormProgram kStormPrograms[4] = {
    {'1', 22, "Employee History"},
    {'2', 25, "Tax Returns"},
    {'3', 26, "W-2's/1099's"},
    {'4', 50, "System Defaults"},
};

namespace {

constexpr const char* kPayrollMenu = "Select- Program 1 to 4";
constexpr const char* kProgramMenu = "Select- Quit,";
constexpr const char* kCalculatorTitle = "Calculator-";
constexpr int kPromptRow = 22;
constexpr const char* kNavigationPrompt = "Abort exit, Quit, Product menu, Module menu:";
constexpr int kStartLimitMs = 30000;
// The key decoder takes a lone Esc as the Esc key only when nothing follows
// it for 50 ms: the pause after one.
constexpr int kLoneEscPauseMs = 80;
// A screen that no recovery key changes is a program that no longer listens.
constexpr int kDeafKeys = 40;
// A station whose output has grown this large is ended and started again,
// so that the driver's copy of it stays small.
constexpr size_t kOutputLimit = 64u << 20;
// The keys of a failure are given up to this many, the last ones.
constexpr size_t kKeysShown = 600;
// And the station's last output, this many bytes.
constexpr size_t kOutputShown = 1500;

int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Key {
  std::string bytes;
  std::string name;
  int count = 1;      // keystrokes: a run of Enter is many
  bool lone = false;  // the program must see it alone (Esc)
};

Key named(const char* bytes, const char* name) { return Key{bytes, name}; }

// The keys of the station's key table, as its record in UTCONFIG.DAT says
// the terminal sends them: slot k is key table entry k.
enum Slot { kUp = 0, kDown, kLeft, kRight, kF1, kF8 = kF1 + 7, kDelete = 13, kBackspace, kEsc };

class StationKeys {
 public:
  void read(const DemoOffice& office) {
    for (int k = 0; k < kStationKeyCount; ++k) {
      sequences_[k] =
          office.station_text(station::kKeySequences + k * kStationTextWidth, kStationTextWidth);
    }
  }
  Key key(int slot) const {
    static const char* const kNames[kStationKeyCount] = {
        "Up", "Down", "Left", "Right", "F1", "F2",     "F3",        "F4",
        "F5", "F6",   "F7",   "F8",    "F9", "Delete", "Backspace", "Esc"};
    // The key decoder takes a lone Esc as the Esc key only when nothing
    // follows it for a moment.
    return Key{sequences_[slot], kNames[slot], 1, slot == kEsc};
  }

 private:
  std::string sequences_[kStationKeyCount];
};

class KeyStream {
 public:
  explicit KeyStream(uint64_t seed) : rng_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  Key next(const StationKeys& keys) {
    const int r = pick(0, 999);
    if (r < 240) return character(static_cast<char>(pick(32, 126)));
    if (r < 330) return character(static_cast<char>('0' + pick(0, 9)));
    if (r < 370) return character("YNyn"[pick(0, 3)]);
    if (r < 390) return answer("YN"[pick(0, 1)]);
    if (r < 420) return character(kMenuLetters[pick(0, kMenuLetterCount - 1)]);
    if (r < 450) return answer(kMenuLetters[pick(0, kMenuLetterCount - 1)]);
    if (r < 520) return named(xterm_keys::kEnter, "Enter");
    if (r < 555) return enter_run();
    if (r < 665) return keys.key(kUp + pick(0, 3));
    if (r < 765) return keys.key(kF1 + pick(0, 8));
    if (r < 825) return keys.key(pick(0, 1) == 0 ? kBackspace : kDelete);
    if (r < 865) {
      Key esc = keys.key(kEsc);
      // Now and then an Esc runs into the next key, as a typist's would.
      esc.lone = pick(0, 3) != 0;
      return esc;
    }
    if (r < 880) return named(xterm_keys::kCtrlZ, "Ctrl-Z");
    if (r < 910) return named(xterm_keys::kTab, "Tab");
    if (r < 925) return named(xterm_keys::kCtrlC, "Ctrl-C");
    return word();
  }

 private:
  // The first letters of the programs' menu items and of the output
  // destinations.
  static constexpr const char* kMenuLetters = "QACDVPTRWBSEFM1";
  static constexpr int kMenuLetterCount = 15;

  static Key character(char c) { return Key{std::string(1, c), std::string("'") + c + "'"}; }

  // A letter and Enter: an answer to a menu or a question.
  static Key answer(char c) {
    return Key{std::string(1, c) + "\r", std::string("\"") + c + "\"+Enter", 2};
  }

  // A run of Enter: mostly a few, now and then a long one.
  Key enter_run() {
    const int n = pick(0, 4) == 0 ? pick(20, 80) : pick(2, 12);
    return Key{std::string(static_cast<size_t>(n), '\r'), "Enter*" + std::to_string(n), n};
  }

  // A few characters typed as a field's text: a name, a number, a date.
  Key word() {
    const int kind = pick(0, 2);
    std::string text;
    if (kind == 0) {
      const int n = pick(1, 12);
      for (int i = 0; i < n; ++i) text += static_cast<char>(pick(32, 126));
    } else if (kind == 1) {
      const int n = pick(1, 9);
      for (int i = 0; i < n; ++i) text += static_cast<char>('0' + pick(0, 9));
      if (pick(0, 2) == 0) text += "." + std::to_string(pick(0, 99));
    } else {
      char date[16];
      std::snprintf(date, sizeof date, "%02d/%02d/%02d", pick(0, 13), pick(0, 32), pick(0, 99));
      text = date;
    }
    return Key{text, "\"" + text + "\"", static_cast<int>(text.size())};
  }

  std::mt19937_64 rng_;
};

// What /proc says of a process: its state letter, CPU time in clock ticks
// and the kernel function it waits in.
struct ProcessSample {
  bool present = false;
  char state = '?';
  long long ticks = 0;
  std::string wchan;
};

ProcessSample sample_process(pid_t pid) {
  ProcessSample s;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return s;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream fields(line.substr(close + 2));
  std::vector<std::string> f;
  std::string field;
  while (fields >> field) f.push_back(field);
  if (f.size() < 13) return s;
  s.present = true;
  s.state = f[0][0];
  s.ticks = std::stoll(f[11]) + std::stoll(f[12]);
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::getline(wchan, s.wchan);
  return s;
}

std::string describe_process(pid_t pid) {
  const ProcessSample a = sample_process(pid);
  if (!a.present) return "process gone";
  timespec pause{1, 0};
  nanosleep(&pause, nullptr);
  const ProcessSample b = sample_process(pid);
  std::ostringstream out;
  std::error_code error;
  const std::string exe =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error)
          .filename()
          .string();
  out << "process " << pid << " (" << exe << ") state " << b.state << " in "
      << (b.wchan.empty() ? "?" : b.wchan) << ", " << (b.ticks - a.ticks)
      << " CPU ticks in the last second";
  return out.str();
}

// Bytes as text: control bytes as \xNN.
std::string printable(const std::string& bytes, size_t last) {
  const size_t from = bytes.size() > last ? bytes.size() - last : 0;
  std::string out;
  for (size_t i = from; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool starts_with(const std::string& text, const std::string& part) {
  return text.compare(0, part.size(), part) == 0;
}

class Storm {
 public:
  Storm(DemoOffice& office, const KeyStormSettings& settings)
      : office_(office),
        settings_(settings),
        program_(kStormPrograms[settings.program]),
        keys_(settings.seed),
        log_dir_(office.directory() + "../storm-logs/") {
    std::filesystem::create_directories(log_dir_);
    char code[16];
    std::snprintf(code, sizeof code, "QXPR%02d:", program_.number);
    header_code_ = code;
  }

  KeyStormFigures run() {
    const int64_t end = now_ms() + static_cast<int64_t>(settings_.seconds) * 1000;
    bool up = start_station();
    while (now_ms() < end && failure_count() < settings_.failure_limit) {
      if (!up) {
        up = start_station();
        if (!up) break;
      }
      ++figures_.bursts;
      burst(end);
      if (!look_for_end()) {
        up = false;
        continue;
      }
      const Reached reached = recover(Goal::ProgramMenu);
      if (reached == Reached::Ended) {
        look_for_end();
        up = false;
        continue;
      }
      if (reached == Reached::Lost) {
        fail(StormFailure::Kind::Hang, describe_process(driver_->pid()));
        driver_.reset();  // kills the station
        up = false;
        continue;
      }
      look_for_reports();
      since_menu_.clear();
      if (driver_->output().size() > kOutputLimit) up = !leave_station(false);
    }
    if (up) leave_station(true);
    return figures_;
  }

 private:
  enum class Reached { Menu, Ended, Lost };
  enum class Goal { ProgramMenu, PayrollMenu };

  int failure_count() const { return static_cast<int>(figures_.failures.size()); }

  std::vector<std::string> station_environment() const {
    std::vector<std::string> env;
    for (int n = 0; n <= 7; ++n) {
      if (n == 1) continue;  // the office's own printer file
      env.push_back("QXPRINTER" + std::to_string(n) + "=" +
                    office_.file("printer" + std::to_string(n) + ".txt"));
    }
    env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:log_path=" + log_dir_ + "asan");
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=" + log_dir_ +
                  "ubsan");
    return env;
  }

  bool start_station() {
    driver_ = std::make_unique<PtyDriver>();
    screen_ = ScreenGrid();
    fed_ = 0;
    since_menu_.clear();
    if (!office_.start(*driver_, settings_.terminal, "QXPR0002.EXE", "QXPR0002.OVR",
                       station_environment())) {
      fail(StormFailure::Kind::StartFailed, "the station could not be started");
      return false;
    }
    if (!wait_for_row(*driver_, 22, kPayrollMenu, kStartLimitMs)) {
      fail(StormFailure::Kind::StartFailed, "no payroll menu");
      return false;
    }
    fill_ = office_.station_byte(station::kFillChar);
    station_keys_.read(office_);
    figures_.station = office_.station_text(station::kDescription, kStationTextWidth);
    first_entry_ = true;
    const Reached reached = recover(Goal::ProgramMenu);
    if (reached == Reached::Menu) {
      since_menu_.clear();
      return true;
    }
    if (reached == Reached::Ended) {
      look_for_end();
    } else {
      fail(StormFailure::Kind::StartFailed, "the program's menu did not come");
    }
    return false;
  }

  // Ends the station the orderly way: Quit, then Esc at the payroll menu.
  // True when it ended with status 0; a restart is counted unless it is the
  // end of the storm.
  bool leave_station(bool last) {
    const Reached reached = recover(Goal::PayrollMenu);
    if (reached == Reached::Lost) {
      fail(StormFailure::Kind::Hang, "leaving the station: " + describe_process(driver_->pid()));
      driver_.reset();
      return false;
    }
    if (reached == Reached::Menu) {
      read_output_for(*driver_, kLoneEscPauseMs);
      send(station_keys_.key(kEsc), true);
    }
    const int status = driver_->wait_exit(kStartLimitMs);
    look_for_reports();
    if (status != 0) {
      fail(status < 0 ? StormFailure::Kind::Hang : StormFailure::Kind::Crash,
           "leaving the station: " + (status < 0
                                          ? "still running, " + describe_process(driver_->pid())
                                          : exit_text(status)));
      return false;
    }
    if (!last) ++figures_.restarts;
    return true;
  }

  void send(const Key& key, bool recovery) {
    since_menu_.push_back(key.name);
    if (recovery) {
      figures_.recovery_keys += key.count;
    } else {
      figures_.storm_keys += key.count;
    }
    driver_->type(key.bytes);
    if (key.lone) read_output_for(*driver_, kLoneEscPauseMs);
  }

  // Reads output until none has come for quiet_ms, or limit_ms is up.
  void settle(int quiet_ms, int limit_ms) {
    const int64_t start = now_ms();
    size_t seen = driver_->output().size();
    int64_t last_change = start;
    while (now_ms() - start < limit_ms) {
      read_output_for(*driver_, quiet_ms < 5 ? quiet_ms : 5);
      const size_t size = driver_->output().size();
      if (size != seen) {
        seen = size;
        last_change = now_ms();
      } else if (now_ms() - last_change >= quiet_ms) {
        return;
      }
    }
  }

  bool ended() { return driver_->wait_exit(0) >= 0; }

  void burst(int64_t end) {
    // Bursts of 5 to about 400 keys, more short ones than long ones.
    const int length = static_cast<int>(5 * std::pow(80.0, keys_.pick(0, 1000) / 1000.0));
    const bool typist = keys_.pick(0, 9) < 7;
    for (int i = 0; i < length && now_ms() < end; ++i) {
      if (ended()) return;
      sync();
      const std::string prompt = screen_.row(kPromptRow);
      // At a menu most random keys only fill its answer: half the time a
      // clerk's choice of one of its items goes in instead.
      if (typist && starts_with(prompt, kProgramMenu) && at_menu_answer(prompt) &&
          keys_.pick(0, 1) == 0) {
        send(menu_choice(prompt), false);
      } else {
        send(keys_.next(station_keys_), false);
      }
      note_place();
      if (typist) {
        settle(8, 2000);
      } else if (i % 16 == 15) {
        settle(5, 2000);
      }
    }
  }

  // One of the items of the menu on the prompt row (Quit left out), as its
  // first letter and Enter.
  Key menu_choice(const std::string& prompt) {
    const size_t from = prompt.find(',');
    const size_t colon = prompt.find(':');
    std::vector<char> letters;
    for (size_t i = from; i != std::string::npos && i < colon; i = prompt.find(',', i + 1)) {
      if (i + 1 < colon) letters.push_back(prompt[i + 1]);
    }
    if (letters.empty()) return keys_.next(station_keys_);
    const char c =
        letters[static_cast<size_t>(keys_.pick(0, static_cast<int>(letters.size()) - 1))];
    return Key{std::string(1, c) + "\r", std::string("\"") + c + "\"+Enter", 2};
  }

  // Where the program waits: the cursor's place, and the question on the
  // prompt row.
  void note_place() {
    sync();
    figures_.places.insert(screen_.cursor_row() * 100 + screen_.cursor_column());
    note_prompt();
  }

  // The question on the prompt row: up to its first colon or closing
  // parenthesis, else its first words.
  // Words of one character are left out: what was typed into the answer.
  void note_prompt() {
    std::string row = screen_.row(kPromptRow);
    const size_t end = row.find_first_of(":)");
    if (end != std::string::npos) row.erase(end + 1);
    std::istringstream words(row);
    std::string word, prompt;
    while (words >> word) {
      if (word.size() < 2) continue;
      if (!prompt.empty()) prompt += ' ';
      prompt += word;
    }
    if (end == std::string::npos && prompt.size() > 24) prompt.erase(24);
    if (!prompt.empty()) figures_.prompts.insert(prompt);
  }

  // Sanitizer reports not seen before; each is a crash.
  void look_for_reports() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(log_dir_, error)) {
      const std::string path = entry.path().string();
      if (!reports_seen_.insert(path).second) continue;
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      fail(StormFailure::Kind::Crash,
           "sanitizer report " + path + ":\n" + text.str().substr(0, 6000));
    }
  }

  static std::string exit_text(int status) {
    if (status > 128 && status < 160) return "ended by signal " + std::to_string(status - 128);
    return "exit status " + std::to_string(status);
  }

  // After a station ends: a crash unless its status is 0. True while the
  // station still runs.
  bool look_for_end() {
    look_for_reports();
    const int status = driver_->wait_exit(0);
    if (status < 0) return true;
    if (status == 0) {
      ++figures_.restarts;
    } else {
      fail(StormFailure::Kind::Crash, exit_text(status));
    }
    return false;
  }

  // Sleeping with no CPU used over a short look: the program waits, for a
  // key most likely.
  bool waiting() {
    const ProcessSample a = sample_process(driver_->pid());
    read_output_for(*driver_, 60);
    const ProcessSample b = sample_process(driver_->pid());
    return a.present && b.present && b.state == 'S' && a.ticks == b.ticks;
  }

  // Keeps screen_ up with the station's output.
  void sync() {
    const std::string& out = driver_->output();
    if (out.size() > fed_) screen_.feed(std::string_view(out).substr(fed_));
    fed_ = out.size();
  }

  // The cursor waits at the start of a menu's empty answer: just after the
  // prompt's colon, with only fill characters after it.
  bool at_menu_answer(const std::string& prompt) const {
    const size_t colon = prompt.find(':');
    if (colon == std::string::npos || screen_.cursor_row() != kPromptRow) return false;
    if (screen_.cursor_column() != static_cast<int>(colon) + 1) return false;
    const std::string answer = prompt.substr(colon + 1, static_cast<size_t>(kMenuAnswerLength));
    return answer.find_first_not_of(fill_) == std::string::npos;
  }

  // The key that backs out of what the screen shows, towards the goal.
  Key recovery_key(Goal goal, const std::string& screen, const std::string& prompt,
                   bool payroll_menu, bool program_menu) {
    if (contains(screen, kNavigationPrompt)) return Key{"A", "'A'"};  // abort the exit
    if (contains(screen, kCalculatorTitle)) return station_keys_.key(kEsc);
    if (payroll_menu && goal == Goal::ProgramMenu) {
      if (!first_entry_) ++figures_.menu_returns;
      first_entry_ = false;
      return Key{std::string(1, program_.menu_key), std::string("'") + program_.menu_key + "'"};
    }
    // Another program's menu (reached by a jump), or the way out.
    if (program_menu) return Key{"Q\r", "\"Q\"+Enter", 2};
    if (starts_with(prompt, kProgramMenu) && screen_.cursor_row() == kPromptRow) {
      // F8 takes the answer typed so far back to the empty one it began with.
      return station_keys_.key(kF8);
    }
    if (contains(prompt, "(Y/N)")) return Key{"N\r", "\"N\"+Enter", 2};
    if (contains(prompt, "RTN") || contains(screen, "Touch any key")) {
      return named(xterm_keys::kEnter, "Enter");
    }
    return cycle_key();
  }

  // Up backs out of a field, Esc out of a window, Enter goes on past a
  // message or a screen of a report.
  Key cycle_key() {
    static const int kCycle[] = {kUp, kUp, kEsc, kUp, kUp, kEsc, -1};
    constexpr int kSteps = sizeof kCycle / sizeof kCycle[0];
    const int slot = kCycle[cycle_step_++ % kSteps];
    return slot < 0 ? named(xterm_keys::kEnter, "Enter") : station_keys_.key(slot);
  }

  // Brings the station to the program's menu, or to the payroll menu.
  Reached recover(Goal goal) {
    const int64_t deadline = now_ms() + settings_.recovery_limit_ms;
    std::string last_screen;
    int unchanged = 0;
    while (now_ms() < deadline) {
      if (ended()) return Reached::Ended;
      settle(150, 3000);
      if (ended()) return Reached::Ended;
      if (!waiting()) continue;  // it works: no keys now
      sync();
      const std::string screen = screen_.text() + std::to_string(screen_.cursor_row()) + ";" +
                                 std::to_string(screen_.cursor_column());
      const std::string prompt = screen_.row(kPromptRow);
      if (screen == last_screen) {
        if (++unchanged >= kDeafKeys) return Reached::Lost;
      } else {
        unchanged = 0;
        last_screen = screen;
      }
      const bool payroll_menu =
          contains(prompt, kPayrollMenu) && screen_.cursor_row() == kPromptRow;
      const bool program_menu = starts_with(prompt, kProgramMenu) && at_menu_answer(prompt);
      if (goal == Goal::PayrollMenu && payroll_menu) return Reached::Menu;
      if (goal == Goal::ProgramMenu && program_menu && contains(screen_.row(0), header_code_)) {
        return Reached::Menu;
      }
      // A key that changed nothing is not tried again at once.
      send(unchanged == 0 ? recovery_key(goal, screen, prompt, payroll_menu, program_menu)
                          : cycle_key(),
           true);
    }
    return Reached::Lost;
  }

  void fail(StormFailure::Kind kind, const std::string& detail) {
    StormFailure f;
    f.kind = kind;
    f.seed = settings_.seed;
    f.burst = figures_.bursts;
    const size_t first = since_menu_.size() > kKeysShown ? since_menu_.size() - kKeysShown : 0;
    if (first > 0) f.keys = "... ";
    for (size_t i = first; i < since_menu_.size(); ++i) {
      if (i > first) f.keys += ' ';
      f.keys += since_menu_[i];
    }
    f.screen = driver_ ? driver_->screen_text() : "";
    if (driver_) f.output_end = printable(driver_->output(), kOutputShown);
    f.detail = detail;
    figures_.failures.push_back(f);
  }

  DemoOffice& office_;
  KeyStormSettings settings_;
  StormProgram program_;
  KeyStream keys_;
  StationKeys station_keys_;
  std::string log_dir_;
  std::string header_code_;
  std::unique_ptr<PtyDriver> driver_;
  std::vector<std::string> since_menu_;
  std::set<std::string> reports_seen_;
  bool first_entry_ = true;
  int cycle_step_ = 0;
  ScreenGrid screen_;
  size_t fed_ = 0;
  char fill_ = '.';
  KeyStormFigures figures_;
};

}  // namespace

int KeyStormFigures::count(StormFailure::Kind kind) const {
  int n = 0;
  for (const StormFailure& f : failures) n += f.kind == kind ? 1 : 0;
  return n;
}

KeyStormFigures run_key_storm(DemoOffice& office, const KeyStormSettings& settings) {
  Storm storm(office, settings);
  return storm.run();
}

std::string describe(const StormFailure& failure) {
  static const char* const kKinds[] = {"crash", "hang", "start failed"};
  std::ostringstream out;
  out << kKinds[static_cast<int>(failure.kind)] << " (seed " << failure.seed << ", burst "
      << failure.burst << "): " << failure.detail << "\nkeys since the menu: " << failure.keys
      << "\nscreen:\n"
      << failure.screen << "last output: " << failure.output_end << "\n";
  return out.str();
}

std::string summary(const StormProgram& program, const KeyStormFigures& figures, int seconds) {
  std::ostringstream out;
  out << program.title << " on " << figures.station << ": " << seconds << " s, "
      << figures.storm_keys << " storm keys + " << figures.recovery_keys << " recovery keys in "
      << figures.bursts << " bursts, " << figures.menu_returns << " returns from the payroll menu, "
      << figures.restarts << " station restarts, " << figures.prompts.size() << " prompts and "
      << figures.places.size() << " cursor places seen, "
      << figures.count(StormFailure::Kind::Crash) << " crashes, "
      << figures.count(StormFailure::Kind::Hang) << " hangs";
  return out.str();
}
