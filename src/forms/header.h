// The frame of every program screen: the header on rows 0 and 1 (edition,
// title, module and program, version, working date, company), the line on
// row 21 with "F1=Help", and the clearing of the screen or of one screen's
// area.
#pragma once

#include <cstdint>

// draw_header modes besides a screen number.
constexpr int16_t kHeaderFull = 0;       // clear the screen, draw the frame and header
constexpr int16_t kHeaderClearOnly = -1; // clear the screen only
constexpr int16_t kHeaderNoClear = -2;   // draw the frame and header over the screen

// Edition names of the suite's own utility modules; every other module
// shows the title its company record holds.
constexpr const char* kPremierEdition = "Tavrin+ Premier";  // module UTIL
constexpr const char* kBasicEdition = "Tavrin+ Basic";      // module QBXU

// Mode 0, -1 or -2 as above; any other mode is a screen number whose area
// (its header entry's rows and columns) is blanked, and nothing else is
// drawn; a screen without a header entry leaves the screen as it is. Mode
// 0 and -1 also release every pop-up window and start the full screen's
// save buffer afresh. Returns 0.
int16_t draw_header(int16_t mode);
