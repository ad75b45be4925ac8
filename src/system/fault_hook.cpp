#include "system/fault_hook.h"

#include <csignal>
#include <unistd.h>

FaultHookState g_fault_hook;

namespace {

// Counts the call; true when the plan's action is due for it.
bool due(FaultPoint point) {
  FaultHookState& hook = g_fault_hook;
  if (hook.plan.point != point) return false;
  hook.calls += 1;
  if (hook.failing) return true;
  return hook.calls == hook.plan.at;
}

[[noreturn]] void die() {
  // No handler, no flushing, no unwinding: the station is gone as it is.
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

}  // namespace

void arm_fault_hook(const FaultPlan& plan) {
  g_fault_hook = FaultHookState{};
  g_fault_hook.plan = plan;
  g_fault_hook.armed = true;
}

void disarm_fault_hook() { g_fault_hook = FaultHookState{}; }

int64_t fault_hook_calls() { return g_fault_hook.calls; }

int fault_hook_on_write(uint16_t length, uint16_t* allowed) {
  *allowed = length;
  if (!due(FaultPoint::Write)) return 0;
  if (g_fault_hook.plan.action == FaultAction::Kill) die();
  *allowed = g_fault_hook.failing ? 0 : static_cast<uint16_t>(length / 2);
  if (g_fault_hook.plan.sticky) g_fault_hook.failing = true;
  return g_fault_hook.plan.error_number;
}

int fault_hook_on_lock() {
  if (!due(FaultPoint::Lock)) return 0;
  if (g_fault_hook.plan.action == FaultAction::Kill) die();
  if (g_fault_hook.plan.sticky) g_fault_hook.failing = true;
  return g_fault_hook.plan.error_number;
}
