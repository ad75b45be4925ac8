#include "program_headroom.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "control/dispatcher.h"
#include "control/navigation.h"
#include "control/startup.h"
#include "datafiles/record_file.h"
#include "forms/message_cache.h"
#include "forms/messages.h"
#include "system/region_locks.h"
#include "system/screen.h"
#include "system/station_config.h"
#include "system/terminal.h"

namespace {

constexpr int kPromptRow = 22;

constexpr const char* kUp = "\x1b[A";

// The label of the figures after a program's largest step.
constexpr const char* kReportLoaded = "report layout loaded";

// A walk that prints a report to a file: from the menu with menu_keys into
// the report's dialog, its fields as they stand up to the output question
// (the report layout is loaded then), the file (replaced when a walk
// before left one of that name), back at the menu, and Quit.
HeadroomWalk report_walk(const char* program, const char* title, const char* menu,
                         const std::string& menu_keys, const char* file) {
  return {program,
          title,
          {{"menu", menu, menu_keys},
           {kReportLoaded, kOutputPrompt, "F\r", kDialogFields},
           {nullptr, kFileNamePrompt, std::string(file) + "\r"},
           {nullptr, "File already exists", "Y\r", 0, true},
           {nullptr, menu, "Q\r"}}};
}

// The station's keyboard and screen during a walk. Keys reach only reads
// that wait (a look-ahead sees no type-ahead, so a message window does not
// throw the walk's keys away); each wait for a new key is one point of the
// walk, where the headroom is taken and the next keys are chosen from what
// the prompt line shows. A walk that does not fit the program leaves it the
// way the program itself would, through leave_program. The hook hears of
// a wait before the heap is looked at, so that what it times ends there.
class WalkingTerminal : public TerminalDevice {
 public:
  WalkingTerminal(const HeadroomWalk& walk, ProgramHeadroom* result, WalkHook* hook)
      : walk_(walk), result_(result), hook_(hook) {}

  void write(const char*, size_t) override {}

  int read_byte(int timeout_ms) override {
    if (timeout_ms == 0) {
      if (hook_ != nullptr) hook_->looked_ahead();
      return -1;
    }
    if (timeout_ms < 0 && next_ == keys_.size() && hook_ != nullptr) hook_->waiting();
    if (timeout_ms < 0) note_lowest();
    if (next_ == keys_.size()) {
      // The rest of a key sequence: none is coming.
      if (timeout_ms > 0) return -1;
      at_wait();
    }
    return static_cast<uint8_t>(keys_[next_++]);
  }

  bool walked() const { return step_ == walk_.steps.size(); }
  size_t step() const { return step_; }

 private:
  // Every wait counts for the lowest figures, also those the walk types
  // ahead for.
  void note_lowest() {
    const HeapHeadroom now = heap_headroom();
    if (!lowest_ || now.largest_block < lowest_->largest_block) lowest_ = now;
    result_->lowest = *lowest_;
  }

  void at_wait() {
    const HeapHeadroom now = heap_headroom();
    if (screen_method() == 0) fail("the station does not keep its screen in memory");
    if (walked()) fail("the walk is over, yet the program waits for a key");

    const std::string prompt = adapter_row_text(kPromptRow);
    const auto shown = [&prompt](const HeadroomStep& step) {
      return prompt.find(step.prompt) != std::string::npos;
    };
    while (walk_.steps[step_].optional && !shown(walk_.steps[step_]) &&
           step_ + 1 < walk_.steps.size()) {
      ++step_;
    }
    const HeadroomStep& step = walk_.steps[step_];
    keys_.clear();
    next_ = 0;
    if (shown(step)) {
      if (step.keys.empty()) fail("step " + std::to_string(step_ + 1) + " types no key");
      if (step.label != nullptr) result_->figures.push_back(HeadroomFigure{step.label, now});
      keys_ = step.keys;
      ++step_;
      enters_ = 0;
      if (hook_ != nullptr) hook_->typed(step_ - 1);
    } else if (enters_ < step.enters) {
      keys_ = "\r";
      ++enters_;
    } else {
      fail("step " + std::to_string(step_ + 1) + " waits for \"" + step.prompt + "\"");
    }
  }

  [[noreturn]] void fail(const std::string& what) {
    result_->error = what + "; the screen shows:\n" + adapter_screen_text();
    leave_program();
  }

  const HeadroomWalk& walk_;
  ProgramHeadroom* result_;
  WalkHook* hook_;
  size_t step_ = 0;
  int enters_ = 0;
  std::string keys_;
  size_t next_ = 0;
  std::optional<HeapHeadroom> lowest_;
};

// An environment variable as it was, and put back so.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// Nothing of a program or a station is left: the next program or test
// starts from a fresh process state.
void clear_station() {
  heap_reset();
  clear_lock_table();
  clear_open_file_table();
  clear_station_config();
  reset_screen_state();
  set_message_pending(false);
}

}  // namespace

std::string adapter_row_text(int n) {
  std::string text(kScreenColumns, ' ');
  for (int column = 0; column < kScreenColumns; ++column) {
    const auto c = static_cast<char>(adapter_cell(n, column) & 0xFF);
    if (c != 0) text[static_cast<size_t>(column)] = c;
  }
  return text;
}

std::string adapter_screen_text() {
  std::string text;
  for (int n = 0; n < kScreenRows; ++n) {
    std::string row = adapter_row_text(n);
    row.erase(row.find_last_not_of(' ') + 1);
    for (const char c : row) {
      char utf8[4];
      text.append(utf8, static_cast<size_t>(cp437_to_utf8(static_cast<uint8_t>(c), utf8)));
    }
    text += "\n";
  }
  return text;
}

HeapHeadroom ProgramHeadroom::at_menu() const {
  return figures.empty() ? HeapHeadroom{} : figures.front().headroom;
}

HeapHeadroom ProgramHeadroom::at(const std::string& label) const {
  for (const HeadroomFigure& figure : figures) {
    if (figure.label == label) return figure.headroom;
  }
  return HeapHeadroom{};
}

std::vector<HeadroomWalk> demo_headroom_walks() {
  const std::string up = kUp;
  return {
      // Employee History: every employee's entries.
      report_walk("QXPR2202.OVR", "Employee History", kHistoryMenu, "P\r", "HISTORY.TXT"),
      // Tax Returns: the first report, type 1, a wage limit no one reaches,
      // the two rates, no supplementary amounts, no shortfall, the
      // quarter, no allocation.
      report_walk("QXPR2502.OVR", "Tax Returns", kTaxReturnsMenu,
                  "R\r\r\r999999\r6.2\r1.45\rN\rN\rQ\rN\r", "RETURN.TXT"),
      // W-2's/1099's: the W-2 forms.
      report_walk("QXPR2602.OVR", "W-2's/1099's", kFormsMenu, "W\r", "FORMS.TXT"),
      // System Defaults: into the change dialog and the benefit lists and
      // back out of each without a change.
      {"QXPR5002.OVR",
       "System Defaults",
       {{"menu", kDefaultsMenu, "C\r"},
        {"change dialog", "Change Selected.", up},
        {nullptr, kDefaultsMenu, "B\r"},
        {"benefit lists", "", up},
        {nullptr, kDefaultsMenu, "Q\r"}}},
  };
}

ProgramHeadroom measure_headroom(const std::string& installation, const HeadroomWalk& walk,
                                 int16_t terminal, WalkHook* hook) {
  ProgramHeadroom result;
  result.program = walk.program;
  result.title = walk.title;

  SavedVariable auser("AUSER");
  SavedVariable afiles("AFILES");
  setenv("AUSER", installation.c_str(), 1);
  setenv("AFILES", installation.c_str(), 1);
  char* previous_directory = getcwd(nullptr, 0);
  if (chdir(installation.c_str()) != 0) {
    result.error = "cannot change to " + installation;
    std::free(previous_directory);
    return result;
  }

  // A station set up and checked, whose configuration the program's
  // initialisation reads from the installation, with the messages of the
  // installation.
  const bool saved_checked = system_check_done();
  const bool saved_set_up = station_is_set_up();
  const int16_t saved_os_type = os_type();
  const int16_t saved_terminal = terminal_number();
  set_startup_done(true, true);
  set_os_type(5);
  set_terminal_number(terminal);
  clear_station();
  message_cache() = MessageCache{};
  next_program_name()[0] = 0;

  WalkingTerminal device(walk, &result, hook);
  install_terminal_device(&device);
  int16_t status = -1;
  run_program(walk.program, &status);
  install_terminal_device(nullptr);

  if (result.error.empty()) {
    if (status != 0) {
      result.error = "the dispatcher did not run it (status " + std::to_string(status) + ")";
    } else if (!device.walked()) {
      result.error = "the program left before step " + std::to_string(device.step() + 1) +
                     "; the screen shows:\n" + adapter_screen_text();
    }
  }
  result.next_program = next_program_name();

  clear_station();
  message_cache() = MessageCache{};
  set_startup_done(saved_checked, saved_set_up);
  set_os_type(saved_os_type);
  set_terminal_number(saved_terminal);
  if (previous_directory != nullptr) {
    if (chdir(previous_directory) != 0) result.error += "\ncannot change back to the directory";
    std::free(previous_directory);
  }
  return result;
}
