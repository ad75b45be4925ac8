// How much of the heap each payroll program leaves free on an
// installation: the program runs in this process through the dispatcher,
// as the launcher would start it, on a station of the installation, and is
// walked through its dialog by typed keys. Whenever it waits for a key the
// heap's headroom is taken; the figures at the waits a walk names (its
// menu after the initialisation, the wait after its largest step) are kept.
//
//   for (const HeadroomWalk& walk : demo_headroom_walks()) {
//     const ProgramHeadroom figures = measure_headroom(installation, walk);
//     ... figures.at_menu().largest_block ...
//   }
//
// The station is a direct-video one: its screen is the emulated adapter in
// memory, so the walk reads the prompt line from there and needs no
// terminal; what the station sends goes nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/heap.h"

// Station 29 of the demo installation: the first of its PC colour stations.
constexpr int16_t kHeadroomTerminal = 28;

// The prompts the walks wait for: the programs' menus, the output
// question and its file name.
constexpr const char* kHistoryMenu = "Select- Quit,Add,Change,Delete,View,Print,Turn Sure";
constexpr const char* kTaxReturnsMenu = "Select- Quit,Report:";
constexpr const char* kFormsMenu = "Select- Quit,W-2's,1099's:";
constexpr const char* kDefaultsMenu = "Select- Quit,Decimals,Change,Benefits:";
constexpr const char* kOutputPrompt = "Select- Screen,Printer,Compressed,Aux Port,File,Mode";
constexpr const char* kFileNamePrompt = "File Name";

// Dialog fields a walk takes as they stand before the prompt it waits for.
constexpr int kDialogFields = 30;

// One step of a walk: at a wait whose prompt line (row 22) shows prompt
// (anywhere in the line; "" is any wait), keys are typed. Up to enters
// waits before it that show something else get an Enter each (the fields
// of a dialog taken as they stand). An optional step that does not match
// is passed over, and the wait goes to the step after it.
struct HeadroomStep {
  const char* label;   // names the figures taken at this wait; nullptr: not kept
  const char* prompt;
  std::string keys;  // at least one
  int enters = 0;
  bool optional = false;
};

struct HeadroomWalk {
  const char* program;  // the program name the dispatcher is given
  const char* title;
  // The first step is typed at the program's menu; the last leaves it.
  std::vector<HeadroomStep> steps;
};

struct HeadroomFigure {
  std::string label;
  HeapHeadroom headroom;
};

struct ProgramHeadroom {
  std::string program;
  std::string title;
  // In the order of the walk; the first is the menu after initialisation.
  std::vector<HeadroomFigure> figures;
  // The least headroom (by the largest block) at any wait of the walk.
  HeapHeadroom lowest;
  // Empty when the walk went as written and the program left to the
  // successor it names; otherwise what went wrong, with the screen.
  std::string error;
  std::string next_program;

  // The figures of the first step, and of the step labelled label
  // (HeapHeadroom{} when there is none).
  HeapHeadroom at_menu() const;
  HeapHeadroom at(const std::string& label) const;
};

// The walks through the four programs on the demo company: each stops at
// its menu and then after its largest step (a report with its layout
// loaded, at the output question; System Defaults' change and benefit
// dialogs), and leaves through Quit.
std::vector<HeadroomWalk> demo_headroom_walks();

// Row n of the emulated adapter, the character of every cell (a blank for
// a cell never written).
std::string adapter_row_text(int n);
// The emulated adapter's whole screen for a person to read: line characters
// and the like in UTF-8, trailing blanks cut, a newline after every row.
std::string adapter_screen_text();

// What a caller may add to a walk: it is told of every look at the
// keyboard that finds no key (a look-ahead, as the break-key check makes),
// of every wait for a new key before the walk reads the screen or takes
// the heap's figures, and of every step whose keys the walk types. The
// programs bench times a report with it, from the keys of its marked step
// to the next wait.
class WalkHook {
 public:
  virtual ~WalkHook() = default;
  virtual void looked_ahead() {}
  virtual void waiting() {}
  virtual void typed(size_t step) { (void)step; }
};

// Runs walk's program on the installation directory (absolute, ending in
// '/', used as AUSER, AFILES and current directory) at station terminal + 1,
// telling hook (when there is one) what the walk meets.
// The environment and the current directory are put back afterwards, the
// standard terminal device is installed again, and the heap, the open-file
// table and the station state are left empty.
ProgramHeadroom measure_headroom(const std::string& installation, const HeadroomWalk& walk,
                                 int16_t terminal = kHeadroomTerminal, WalkHook* hook = nullptr);
