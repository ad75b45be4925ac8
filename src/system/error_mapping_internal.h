// The error mapping's state; only error_mapping.cpp uses it, and tests that
// set a DOS error number up.
#pragma once

struct ServiceErrorState {
  // The DOS error number of the last failed call. Nothing on this platform
  // sets one; the own lock routine clears it after a lock it granted.
  int dos_error = 0;
};

ServiceErrorState& service_error_state();
