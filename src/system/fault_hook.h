// A fault hook for crash and disk-full tests: armed, it kills the process,
// or makes the call fail, at the k-th write or lock the service table
// makes. The product never arms it; an unarmed hook costs every write and
// lock one test of a flag that is always false.
//
//   arm_fault_hook({FaultPoint::Write, 3, FaultAction::Kill});  // dies in the 3rd write
//   arm_fault_hook({FaultPoint::Write, 2, FaultAction::Fail, ENOSPC, true});
//
// Kill ends the process with SIGKILL before the k-th call moves a byte, as
// a station that is switched off would end. Fail makes the k-th write move
// the first half of its bytes and then fail with the error number, as a
// disk that fills up in the middle of a write does (a k-th lock fails at
// once); with sticky, every later call of the kind fails too, moving
// nothing: the disk stays full.
#pragma once

#include <cstdint>

enum class FaultPoint : uint8_t { Write, Lock };
enum class FaultAction : uint8_t { Kill, Fail };

struct FaultPlan {
  FaultPoint point = FaultPoint::Write;
  int64_t at = 1;  // the k-th call of the kind after arming, from 1
  FaultAction action = FaultAction::Kill;
  int error_number = 0;  // for Fail: ENOSPC, EACCES, ...
  bool sticky = false;
};

struct FaultHookState {
  bool armed = false;
  FaultPlan plan;
  int64_t calls = 0;    // calls of the plan's kind since arming
  bool failing = false; // a sticky failure has begun
};

// The hook's one instance. Only the inline test below reads it in the
// product's paths.
extern FaultHookState g_fault_hook;

inline bool fault_hook_armed() { return g_fault_hook.armed; }

void arm_fault_hook(const FaultPlan& plan);
void disarm_fault_hook();
// Calls of the armed kind counted so far (how many writes an operation
// made, with a plan whose point is never reached).
int64_t fault_hook_calls();

// For a write of length bytes: 0 to go on with *allowed bytes (all of them
// unless the hook fails this write), or the error number the write fails
// with after moving *allowed bytes. Does not return when it kills.
int fault_hook_on_write(uint16_t length, uint16_t* allowed);
// For a lock: 0 to go on, or the error number it fails with.
int fault_hook_on_lock();
