// The start and end of a clerk's session at a menu of the demo office on a
// pseudo-terminal, for the end-to-end tests that drive the launcher.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "demo_office.h"
#include "pty_driver.h"
#include "station_fixture.h"

// Starts the station of the terminal number and waits until row 22 shows
// the menu's prompt. Call it in ASSERT_NO_FATAL_FAILURE.
inline void start_at_menu(DemoOffice& office, PtyDriver& driver, int terminal,
                          const std::string& prompt) {
  ASSERT_TRUE(office.start(driver, terminal));
  ASSERT_TRUE(wait_for_row(driver, 22, prompt)) << driver.screen_text();
}

// Esc at the menu: the program ends with 0.
inline void leave_menu(PtyDriver& driver) {
  driver.type(xterm_keys::kEsc);
  EXPECT_EQ(driver.wait_exit(), 0);
}
