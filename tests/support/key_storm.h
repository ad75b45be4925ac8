// Random keystrokes at a payroll program on a demo office, through the
// launcher under a pseudo-terminal, with a watchdog. The keys are sent as
// the station's terminal sends them: the sequences of its record in the
// office's UTCONFIG.DAT.
//
// The station is started at the payroll menu and the program chosen. Then,
// burst after burst, a seeded random stream of keys goes in (printable
// keys, digits, Y and N answers, menu letters, F1 to F9, the cursor keys,
// Backspace, Delete, Esc, Tab, Ctrl-Z, Ctrl-C, runs of Enter), some bursts
// typed as a clerk types (each key once the screen has answered the last),
// some typed ahead. After each burst the watchdog brings the program back
// to its menu with keys that back out of what is open (Up, Esc, Enter at a
// "continue" line, N at a question, A at the navigation prompt, the
// program's number at the payroll menu) within a time limit. It sends one
// only when the program waits for a key, and not while the program works.
//
// Failures, each with the seed, the burst, the keys typed since the
// program's menu was last shown and the screen:
// - a crash: the station ended with a status other than 0, or a sanitizer
//   wrote a report (into a directory beside the office);
// - a hang: the menu was not reached in time, with what the process was
//   doing (busy, or waiting in the kernel) and its CPU time meanwhile.
//
// A station that ends as it should (Esc at the payroll menu, Quit at the
// navigation prompt) is started again and the storm goes on; the restarts
// are counted. Every printer (QXPRINTER0 to 7) is a file of the office and
// a report sent to a file lands in the office, the station's current
// directory.
//
//   DemoOffice office;
//   KeyStormSettings settings;
//   settings.program = 0;          // Employee History
//   settings.seconds = 5;
//   const KeyStormFigures figures = run_key_storm(office, settings);
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "demo_office.h"

// A program of the payroll menu: its key there, its number (shown in the
// header as QXPRnn) and its title.
struct StormProgram {
  char menu_key;
  int number;
  const char* title;
};
extern const StormProgram kStormPrograms[4];

struct KeyStormSettings {
  int program = 0;  // index into kStormPrograms
  uint64_t seed = 1;
  int seconds = 5;    // of storm, the recoveries included
  int terminal = 20;  // TERMNO of the station, which gives its terminal kind
  // How long the watchdog may take to bring the program back to its menu.
  int recovery_limit_ms = 120000;
  // The storm ends early after this many failures.
  int failure_limit = 5;
};

struct StormFailure {
  enum class Kind { Crash, Hang, StartFailed } kind = Kind::Crash;
  uint64_t seed = 0;
  long burst = 0;
  std::string keys;  // since the program's menu was last shown
  std::string screen;
  std::string output_end;  // the last bytes the station wrote
  std::string detail;      // exit status, sanitizer report, process state
};

struct KeyStormFigures {
  std::string station;     // the description of its station record
  long storm_keys = 0;     // keys of the random stream
  long recovery_keys = 0;  // keys the watchdog sent
  long bursts = 0;
  long menu_returns = 0;  // the program left for the payroll menu and was chosen again
  long restarts = 0;      // the station ended as it should and was started again
  std::vector<StormFailure> failures;
  // The prompt-row questions seen during the bursts, a sign of how far the
  // keys got.
  std::set<std::string> prompts;
  std::set<int> places;  // cursor places where the program took keys, row * 100 + column

  int count(StormFailure::Kind kind) const;
};

KeyStormFigures run_key_storm(DemoOffice& office, const KeyStormSettings& settings);

// A failure as a readable paragraph, and the figures as one line.
std::string describe(const StormFailure& failure);
std::string summary(const StormProgram& program, const KeyStormFigures& figures, int seconds);
